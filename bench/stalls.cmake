# The real app's main thread while it is busy (texts being read, a burst of screens) in a large
# library it filled: the longest an input waited, and a user's own changes to their frames.
if(TARGET quorvane)
  add_executable(bench_stalls ${CMAKE_CURRENT_LIST_DIR}/StallsBench.cpp)
  target_link_libraries(bench_stalls PRIVATE PersistenceKit QuorvaneCore SQLite::SQLite3 Qt6::Gui
                                             Qt6::Quick Qt6::Concurrent)
  target_compile_definitions(
    bench_stalls PRIVATE QUORVANE_APP_PATH="$<TARGET_FILE:quorvane>"
                         QUORVANE_PROBE_PATH="$<TARGET_FILE:quorvane_probe>")
  add_dependencies(bench_stalls quorvane quorvane_probe)
  set_target_properties(bench_stalls PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
