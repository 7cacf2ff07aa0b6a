# Screen recorder: real captures under a private Xvfb with openbox and a PulseAudio null sink.
file(GLOB recorder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/recorder/*.cpp)
quorvane_test(CaptureKitRecorderTests
  SOURCES ${recorder_sources}
  LIBS CaptureKit
  WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --pulse --
          sh ${CMAKE_CURRENT_SOURCE_DIR}/recorder/pulse-env)
# The probe reads the recorded files with FFmpeg directly.
pkg_check_modules(CAPTUREKIT_TEST_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil
  libswscale)
target_link_libraries(CaptureKitRecorderTests PRIVATE PkgConfig::CAPTUREKIT_TEST_FFMPEG)
