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

# Recording on Wayland: a headless mutter with PipeWire, pipewire-pulse and a scripted screen-cast
# portal in front of mutter's own screen cast; the pictures drawn by Wayland clients.
quorvane_test(CaptureKitWaylandRecorderTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wayland/PortalRecorderSession.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/recorder/MediaProbe.cpp
  LIBS CaptureKit
  ENVIRONMENT "QT_QPA_PLATFORM=wayland"
  WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wayland --
          ${CMAKE_SOURCE_DIR}/tests/support/fake-screencast-portal --
          sh ${CMAKE_CURRENT_SOURCE_DIR}/recorder/pulse-env)
target_link_libraries(CaptureKitWaylandRecorderTests PRIVATE PkgConfig::CAPTUREKIT_TEST_FFMPEG)
