pkg_check_modules(QV_FRONTMOST_XCB REQUIRED IMPORTED_TARGET xcb xcb-icccm)
target_link_libraries(${QUORVANE_TARGET} PUBLIC PkgConfig::QV_FRONTMOST_XCB)
# sway's IPC socket (QLocalSocket).
target_link_libraries(${QUORVANE_TARGET} PUBLIC Qt6::Network)
