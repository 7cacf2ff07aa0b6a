# Storage & Cleanup screen on a 100 000-item library: first report and responsiveness.
if(TARGET QuorvaneApp)
  add_executable(bench_storage ${CMAKE_CURRENT_SOURCE_DIR}/StorageBench.cpp)
  target_link_libraries(bench_storage PRIVATE QuorvaneApp)
  set_target_properties(bench_storage PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
