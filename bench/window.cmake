# The real app with its window on a display: start to the Inbox's cards (on the seeded library and
# on one the app filled), idle CPU, clicks to frames.
if(TARGET quorvane)
  add_executable(bench_window ${CMAKE_CURRENT_SOURCE_DIR}/WindowBench.cpp)
  target_link_libraries(bench_window PRIVATE PersistenceKit QuorvaneCore SQLite::SQLite3 Qt6::Gui
                                             Qt6::Quick Qt6::Concurrent)
  target_compile_definitions(
    bench_window PRIVATE QUORVANE_APP_PATH="$<TARGET_FILE:quorvane>"
                         QUORVANE_PROBE_PATH="$<TARGET_FILE:quorvane_probe>")
  add_dependencies(bench_window quorvane quorvane_probe)
  set_target_properties(bench_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
