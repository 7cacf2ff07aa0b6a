# Screen recording: frame rate reached, start and stop latency, data rate, on a private Xvfb.
add_executable(bench_recorder ${CMAKE_CURRENT_LIST_DIR}/RecorderBench.cpp)
# It reads the recorded files with FFmpeg directly.
pkg_check_modules(BENCH_RECORDER_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
target_link_libraries(bench_recorder PRIVATE CaptureKit Qt6::Gui Qt6::Test
  PkgConfig::BENCH_RECORDER_FFMPEG)
target_compile_definitions(bench_recorder PRIVATE
  QUORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
set_target_properties(bench_recorder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
