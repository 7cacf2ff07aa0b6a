# Frames of a screen cast (the desktop portal's streams on Wayland) read from PipeWire.
pkg_check_modules(QV_PIPEWIRE REQUIRED IMPORTED_TARGET libpipewire-0.3)
target_link_libraries(${QUORVANE_TARGET} PUBLIC PkgConfig::QV_PIPEWIRE)
