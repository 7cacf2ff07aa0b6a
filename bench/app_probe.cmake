# What the benchmarks that run the real program load into it (AppProbe.cpp says how).
if(TARGET quorvane)
  add_library(quorvane_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/AppProbe.cpp)
  target_link_libraries(quorvane_probe PRIVATE Qt6::Quick Qt6::Test)
  set_target_properties(quorvane_probe PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
                                                             ${CMAKE_BINARY_DIR}/bench)
endif()
