# What `cmake --install` puts on a system and how CPack turns it into a Debian package:
# the program, its desktop entry, theme icons, AppStream metadata and man page.
include(GNUInstallDirs)

set(QUORVANE_APP_ID com.quorvane.app)
set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
# The date of this version's release, for the metadata, the man page and the changelog.
set(QUORVANE_RELEASE_DATE 2026-12-14)
set(QUORVANE_RELEASE_DATE_RFC2822 "Mon, 14 Dec 2026 12:00:00 +0000")

configure_file(${packaging_dir}/${QUORVANE_APP_ID}.metainfo.xml.in
               ${packaging_out}/${QUORVANE_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging_dir}/quorvane.1.in ${packaging_out}/quorvane.1 @ONLY)

# Debian wants the man page and the changelog compressed without a time stamp.
find_program(GZIP_PROGRAM gzip REQUIRED)
file(WRITE ${packaging_out}/changelog
  "quorvane (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}.\n\n"
  " -- The Quorvane developers <maintainers@quorvane.com>  "
  "${QUORVANE_RELEASE_DATE_RFC2822}\n")
add_custom_command(
  OUTPUT ${packaging_out}/quorvane.1.gz ${packaging_out}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nkf ${packaging_out}/quorvane.1
  COMMAND ${GZIP_PROGRAM} -9nkf ${packaging_out}/changelog
  DEPENDS ${packaging_out}/quorvane.1 ${packaging_out}/changelog
  VERBATIM)

# The theme icons are drawn from the logo's own geometry at build time.
add_executable(quorvane-icons ${CMAKE_SOURCE_DIR}/tools/icons/main.cpp)
target_link_libraries(quorvane-icons PRIVATE QuorvaneUI Qt6::Gui)
set(icon_sizes 16 22 24 32 48 64 128 256)
set(icon_outputs ${packaging_out}/icons/scalable/apps/${QUORVANE_APP_ID}.svg)
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_outputs ${packaging_out}/icons/${size}x${size}/apps/${QUORVANE_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:quorvane-icons>
          ${packaging_out}/icons
  DEPENDS quorvane-icons
  VERBATIM)
add_custom_target(quorvane-install-data ALL
  DEPENDS ${icon_outputs} ${packaging_out}/quorvane.1.gz ${packaging_out}/changelog.gz)

install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(QUORVANE_SHARED_LIBS)
  # The test build's program needs its modules beside it, in the package's private folder.
  get_property(quorvane_libraries GLOBAL PROPERTY QUORVANE_LIBRARIES)
  set(quorvane_private_libdir ${CMAKE_INSTALL_LIBDIR}/quorvane)
  install(TARGETS ${quorvane_libraries} LIBRARY DESTINATION ${quorvane_private_libdir})
  set_target_properties(quorvane PROPERTIES INSTALL_RPATH "$ORIGIN/../${quorvane_private_libdir}")
  set_target_properties(${quorvane_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()
install(FILES ${packaging_dir}/${QUORVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_out}/${QUORVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${packaging_out}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${packaging_out}/quorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_dir}/copyright ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane)

set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "searchable library of screenshots and screen recordings")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane watches the folders where screenshots and screen recordings\n"
    "land, imports each new file into a library kept on this machine,\n"
    "recognises the text in it and makes every capture searchable.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "The Quorvane developers <maintainers@quorvane.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvane.com")
# Shared libraries are found by dpkg-shlibdeps; QML modules, data and FFmpeg's libraries
# (opened when a movie or a recording first needs them) are loaded at run time and no library
# scan sees them. Qt's Wayland platform plugin is one of those: without it the app cannot start
# where no X server is reachable.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, \
qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-window, \
qml6-module-qtmultimedia, tesseract-ocr-eng, gstreamer1.0-plugins-good, libavformat59, \
libavcodec59, libavutil57, libswscale6, libswresample4, libavdevice59, qt6-wayland")
# Recording on Wayland asks the desktop portal (its backend comes with the desktop).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libqt6svg6, qt6-image-formats-plugins, gstreamer1.0-libav, xdg-utils, fonts-inter, \
xdg-desktop-portal")
include(CPack)
