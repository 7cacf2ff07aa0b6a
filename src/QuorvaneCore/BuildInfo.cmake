#Only the one file that states the version is rebuilt when it changes.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR} /
                            BuildInfo.cpp PROPERTIES COMPILE_DEFINITIONS
                            "QUORVANE_VERSION=\"${PROJECT_VERSION}\"")
