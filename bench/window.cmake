# The app with its window on a display: start to the Inbox's cards, idle CPU, clicks to frames.
if(TARGET QuorvaneApp AND TARGET bench_app)
  add_executable(bench_window ${CMAKE_CURRENT_SOURCE_DIR}/WindowBench.cpp)
  target_link_libraries(bench_window PRIVATE PersistenceKit QuorvaneCore Qt6::Gui Qt6::Quick)
  target_compile_definitions(bench_window PRIVATE QUORVANE_BENCH_APP_PATH="$<TARGET_FILE:bench_app>")
  add_dependencies(bench_window bench_app)
  set_target_properties(bench_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
