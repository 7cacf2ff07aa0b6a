# A 1080p movie's frames through the colour sink: CPU per frame, decode only beside the sink's
# ways (colours for a video output, pictures for the software renderer).
if(TARGET QuorvaneApp)
  add_executable(bench_movie_frames ${CMAKE_CURRENT_SOURCE_DIR}/MovieFramesBench.cpp)
  target_link_libraries(bench_movie_frames PRIVATE QuorvaneApp)
  set_target_properties(bench_movie_frames PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                     ${CMAKE_CURRENT_BINARY_DIR})
endif()
