# A burst through the real app program, with its window on an X display and offscreen, into a
# large library it filled; RGB and RGBA pages; beside a plain libpng decode of the same pages;
# and memory after a large burst.
if(TARGET quorvane)
  find_package(PNG REQUIRED)
  add_executable(bench_burst_app ${CMAKE_CURRENT_LIST_DIR}/BurstAppBench.cpp)
  target_link_libraries(bench_burst_app PRIVATE PersistenceKit QuorvaneCore SQLite::SQLite3
                                                Qt6::Gui Qt6::Quick Qt6::Concurrent PNG::PNG)
  target_compile_definitions(
    bench_burst_app PRIVATE QUORVANE_APP_PATH="$<TARGET_FILE:quorvane>"
                            QUORVANE_PROBE_PATH="$<TARGET_FILE:quorvane_probe>")
  add_dependencies(bench_burst_app quorvane quorvane_probe)
  set_target_properties(bench_burst_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                   ${CMAKE_BINARY_DIR}/bench)
endif()
