# Start-up with a large library: cold start to the first drawn frame and idle resident memory.
if(TARGET QuorvaneApp)
  add_executable(bench_app ${CMAKE_CURRENT_SOURCE_DIR}/AppBench.cpp)
  target_link_libraries(bench_app PRIVATE QuorvaneApp Qt6::Test)
  set_target_properties(bench_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
