# The recording windows drawn offscreen over a scripted engine; PNGs of the options panel, the
# region picker and the stop pill go to <build>/screens/recording for a person to look at.
quorvane_test(QuorvaneAppRecordingViews
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recording/RecordingViews.cpp
  LIBS QuorvaneApp)
target_include_directories(QuorvaneAppRecordingViews PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(QuorvaneAppRecordingViews PRIVATE
  QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/recording")
