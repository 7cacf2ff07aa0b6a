# Two starts of the real quorvane program on one library: with another temp folder, and after
# the first one's socket was removed.
if(TARGET quorvane)
  add_executable(QuorvaneAppSecondInstanceTests ${CMAKE_CURRENT_SOURCE_DIR}/e2e/SecondInstance.cpp)
  target_compile_options(QuorvaneAppSecondInstanceTests PRIVATE -Wall -Wextra -Wpedantic)
  target_link_libraries(QuorvaneAppSecondInstanceTests PRIVATE QuorvaneTestSupport Qt6::Core)
  target_compile_definitions(QuorvaneAppSecondInstanceTests PRIVATE
    QUORVANE_APP_BINARY="$<TARGET_FILE:quorvane>")
  add_dependencies(QuorvaneAppSecondInstanceTests quorvane)
  gtest_discover_tests(QuorvaneAppSecondInstanceTests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 PROCESSORS 2
    DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
endif()
