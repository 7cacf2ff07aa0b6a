# A movie's hover preview drawn by the hardware scene graph (Mesa's llvmpipe under Xvfb), its
# colours against what ffmpeg decodes, and a movie playing on in the viewer; the pictures go to
# <build>/screens/preview.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppMoviePreviewColoursSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/preview/MoviePreviewColoursSession.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --)
  target_include_directories(QuorvaneAppMoviePreviewColoursSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppMoviePreviewColoursSession PRIVATE
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/preview")
endif()
