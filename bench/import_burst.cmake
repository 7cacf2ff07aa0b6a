# A burst of screenshots and the first-run import, through the import coordinator.
if(TARGET QuorvaneAppServices)
  add_executable(bench_import_burst ${CMAKE_CURRENT_SOURCE_DIR}/ImportBurstBench.cpp)
  target_link_libraries(bench_import_burst PRIVATE QuorvaneAppServices Qt6::Gui Qt6::Concurrent)
  set_target_properties(bench_import_burst PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                      ${CMAKE_CURRENT_BINARY_DIR})
endif()
