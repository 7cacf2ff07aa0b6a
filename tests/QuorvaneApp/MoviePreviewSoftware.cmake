# The same movie preview and viewer drawn by Qt Quick's software renderer, which draws nothing
# of a VideoOutput: the frames are drawn as pictures there, in the same colours.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppMoviePreviewSoftwareSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/preview/MoviePreviewColoursSession.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --)
  target_include_directories(QuorvaneAppMoviePreviewSoftwareSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppMoviePreviewSoftwareSession PRIVATE
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/preview-software")
endif()
