# The floating windows: hover preview of a large PNG (first view and cached), the viewer window
# with its image, and the tray popover over a large library.
if(TARGET QuorvaneApp)
  add_executable(bench_floating ${CMAKE_CURRENT_SOURCE_DIR}/FloatingWindowsBench.cpp)
  target_link_libraries(bench_floating PRIVATE QuorvaneApp)
  set_target_properties(bench_floating PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
