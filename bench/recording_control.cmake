# Recording from the app: Start (to the pill shown and the first frame written) and Stop (to the
# movie in place) through the recording controller and its windows on a 1920x1080 display and
# two cores, beside the ffmpeg command's own start and stop on the same display.
if(TARGET QuorvaneApp)
  add_executable(bench_recording_control ${CMAKE_CURRENT_LIST_DIR}/RecordingControlBench.cpp)
  target_link_libraries(bench_recording_control PRIVATE QuorvaneApp Qt6::Test)
  target_compile_definitions(bench_recording_control PRIVATE
    QUORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(bench_recording_control PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
