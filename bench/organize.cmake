# The organising screens on a large library: first frame of each screen and a chip switch.
if(TARGET QuorvaneApp)
  add_executable(bench_organize ${CMAKE_CURRENT_SOURCE_DIR}/OrganizeBench.cpp)
  target_link_libraries(bench_organize PRIVATE QuorvaneApp)
  set_target_properties(bench_organize PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
