# Screen recording: x11grab and the PulseAudio input through libavdevice, H.264 + AAC into .mov.
# FFmpeg's libraries are opened on first use (LibraryKit's MediaLibraries, and libavdevice when a
# recording first opens its devices), so only their headers are used here; the package names
# them among its dependencies.
pkg_check_modules(QV_RECORDER_AVDEVICE REQUIRED libavdevice)
pkg_check_modules(QV_RECORDER_XCB REQUIRED IMPORTED_TARGET xcb xcb-ewmh xcb-icccm)
target_include_directories(${QUORVANE_TARGET} PUBLIC ${QV_RECORDER_AVDEVICE_INCLUDE_DIRS})
target_link_libraries(${QUORVANE_TARGET} PUBLIC PkgConfig::QV_RECORDER_XCB ${CMAKE_DL_LIBS})
