# A burst through the real app program with its window on an X display and offscreen, RGB and
# RGBA pages, and memory after a large burst.
if(TARGET quorvane)
  add_executable(bench_burst_app ${CMAKE_CURRENT_LIST_DIR}/BurstAppBench.cpp)
  target_link_libraries(bench_burst_app PRIVATE PersistenceKit QuorvaneCore SQLite::SQLite3
                                                Qt6::Gui Qt6::Concurrent)
  target_compile_definitions(bench_burst_app PRIVATE QUORVANE_APP_PATH="$<TARGET_FILE:quorvane>")
  add_dependencies(bench_burst_app quorvane)
  set_target_properties(bench_burst_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                   ${CMAKE_BINARY_DIR}/bench)
endif()
