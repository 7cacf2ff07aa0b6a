# The docked panel on a large library: docking to its first frame and a filter chip switch.
if(TARGET QuorvaneApp)
  add_executable(bench_panel ${CMAKE_CURRENT_SOURCE_DIR}/PanelBench.cpp)
  target_link_libraries(bench_panel PRIVATE QuorvaneApp)
  set_target_properties(bench_panel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
