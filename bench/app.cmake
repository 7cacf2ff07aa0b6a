# Start-up with a large library: cold start of the real program to its first drawn frame and
# idle resident memory, beside an empty Qt Quick window.
if(TARGET quorvane)
  add_executable(bench_app ${CMAKE_CURRENT_SOURCE_DIR}/AppBench.cpp)
  target_link_libraries(bench_app PRIVATE PersistenceKit QuorvaneCore SQLite::SQLite3 Qt6::Quick)
  target_compile_definitions(
    bench_app PRIVATE QUORVANE_APP_PATH="$<TARGET_FILE:quorvane>"
                      QUORVANE_PROBE_PATH="$<TARGET_FILE:quorvane_probe>")
  add_dependencies(bench_app quorvane quorvane_probe)
  set_target_properties(bench_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
