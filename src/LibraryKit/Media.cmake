# Media libraries used by the library files: exiv2 for EXIF, libheif for HEIC, and FFmpeg for
# movies. FFmpeg is opened when first used (MediaLibraries), so only its headers are used here.
pkg_check_modules(LIBRARYKIT_MEDIA REQUIRED IMPORTED_TARGET exiv2 libheif)
pkg_check_modules(LIBRARYKIT_FFMPEG REQUIRED libavformat libavcodec libavutil libswscale libswresample)
target_include_directories(${QUORVANE_TARGET} PUBLIC ${LIBRARYKIT_FFMPEG_INCLUDE_DIRS})
target_link_libraries(${QUORVANE_TARGET} PUBLIC PkgConfig::LIBRARYKIT_MEDIA ${CMAKE_DL_LIBS})
