# Peak and idle memory of thumbnailing very large pictures in parallel, under the decode budget.
if(TARGET LibraryKit)
  add_executable(bench_decode_memory ${CMAKE_CURRENT_SOURCE_DIR}/DecodeMemoryBench.cpp)
  target_link_libraries(bench_decode_memory PRIVATE LibraryKit Qt6::Gui Qt6::Concurrent)
  set_target_properties(bench_decode_memory PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                      ${CMAKE_CURRENT_BINARY_DIR})
endif()
