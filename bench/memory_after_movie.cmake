# Memory after a movie: the real quorvane program plays a 1080p recording in its viewer on an X
# display, round after round; resident before, peak, and half a minute after each close.
if(TARGET quorvane)
  add_executable(bench_memory_after_movie ${CMAKE_CURRENT_LIST_DIR}/MemoryAfterMovieBench.cpp)
  target_link_libraries(bench_memory_after_movie PRIVATE PersistenceKit QuorvaneCore
                                                         SQLite::SQLite3 Qt6::Gui)
  target_compile_definitions(bench_memory_after_movie
                             PRIVATE QUORVANE_APP_PATH="$<TARGET_FILE:quorvane>")
  add_dependencies(bench_memory_after_movie quorvane)
  set_target_properties(bench_memory_after_movie PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                            ${CMAKE_BINARY_DIR}/bench)
endif()
