# The movie players' frames pass through a C++ video sink (shared/VideoColourSink).
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
target_link_libraries(${QUORVANE_TARGET} PUBLIC Qt6::Multimedia)
