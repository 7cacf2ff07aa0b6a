# Screen recording: x11grab and the PulseAudio input through libavdevice, H.264 + AAC into .mov.
# libavdevice is loaded when a recording first opens its devices, so only its headers are used
# here; the package names it among its dependencies.
pkg_check_modules(QV_RECORDER_AV REQUIRED IMPORTED_TARGET
  libavformat libavcodec libswscale libswresample libavutil)
pkg_check_modules(QV_RECORDER_AVDEVICE REQUIRED libavdevice)
pkg_check_modules(QV_RECORDER_XCB REQUIRED IMPORTED_TARGET xcb xcb-ewmh xcb-icccm)
target_include_directories(${QUORVANE_TARGET} PUBLIC ${QV_RECORDER_AVDEVICE_INCLUDE_DIRS})
target_link_libraries(${QUORVANE_TARGET} PUBLIC PkgConfig::QV_RECORDER_AV PkgConfig::QV_RECORDER_XCB
  ${CMAKE_DL_LIBS})
