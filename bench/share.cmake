# Sharing: how long the share picker takes to open for a selection in a large library.
if(TARGET QuorvaneApp)
  add_executable(bench_share ${CMAKE_CURRENT_SOURCE_DIR}/ShareBench.cpp)
  target_link_libraries(bench_share PRIVATE QuorvaneApp)
  set_target_properties(bench_share PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
