# The design components drawn by Qt Quick's software renderer (the one used where OpenGL is only
# a CPU rasteriser) in a window on a real X display: what a clipping view hides stays hidden.
quorvane_test(QuorvaneUISoftwareClipSession
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SoftwareClipSession.cpp
  LIBS QuorvaneUI
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0"
  WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --)
