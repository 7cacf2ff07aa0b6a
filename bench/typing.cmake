# Search as a user types it in the real main window: last key to the final results drawn.
if(TARGET QuorvaneApp)
  add_executable(bench_typing ${CMAKE_CURRENT_LIST_DIR}/TypingBench.cpp)
  target_link_libraries(bench_typing PRIVATE QuorvaneApp Qt6::Test)
  set_target_properties(bench_typing PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
