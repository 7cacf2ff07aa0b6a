# Captures through the real app program: single captures to item and to searchable text, and a
# burst to items with the app's peak memory.
if(TARGET quorvane)
  add_executable(bench_capture_app ${CMAKE_CURRENT_LIST_DIR}/CaptureAppBench.cpp)
  target_link_libraries(bench_capture_app PRIVATE PersistenceKit QuorvaneCore SQLite::SQLite3
                                                  Qt6::Gui)
  target_compile_definitions(bench_capture_app PRIVATE QUORVANE_APP_PATH="$<TARGET_FILE:quorvane>")
  add_dependencies(bench_capture_app quorvane)
  set_target_properties(bench_capture_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                     ${CMAKE_BINARY_DIR}/bench)
endif()
