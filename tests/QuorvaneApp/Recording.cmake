# The recording windows drawn offscreen over a scripted engine; PNGs of the options panel, the
# region picker and the stop pill go to <build>/screens/recording for a person to look at.
quorvane_test(QuorvaneAppRecordingViews
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recording/RecordingViews.cpp
  LIBS QuorvaneApp)
target_include_directories(QuorvaneAppRecordingViews PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(QuorvaneAppRecordingViews PRIVATE
  QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/recording")

# Under a private X session with openbox and PulseAudio: Esc and a drag in the real region
# picker with xdotool, and one real two-second recording from the top bar's Record button to
# an imported movie.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppRecordingSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recording/RecordingSession.cpp
      ${CMAKE_SOURCE_DIR}/tests/support/WindowDriver.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --pulse --
            sh ${CMAKE_SOURCE_DIR}/tests/CaptureKit/recorder/pulse-env)
  target_include_directories(QuorvaneAppRecordingSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppRecordingSession PRIVATE
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/recording")
endif()
