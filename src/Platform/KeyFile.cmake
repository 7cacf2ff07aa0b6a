# KeyFile reads desktop entries and configuration files with GLib's GKeyFile.
pkg_check_modules(QV_KEYFILE_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
target_link_libraries(${QUORVANE_TARGET} PRIVATE PkgConfig::QV_KEYFILE_GLIB)
