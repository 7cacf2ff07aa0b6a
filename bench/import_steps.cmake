# Where an import's CPU time goes, step by step, on real-looking screens, beside libpng.
if(TARGET LibraryKit)
  find_package(PNG REQUIRED)
  add_executable(bench_import_steps ${CMAKE_CURRENT_SOURCE_DIR}/ImportStepsBench.cpp)
  target_link_libraries(bench_import_steps PRIVATE LibraryKit PersistenceKit Qt6::Gui
                                                   Qt6::Concurrent SQLite::SQLite3 PNG::PNG)
  set_target_properties(bench_import_steps PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                      ${CMAKE_CURRENT_BINARY_DIR})
endif()
