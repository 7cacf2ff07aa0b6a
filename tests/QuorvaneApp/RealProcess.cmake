# The real quorvane program, headless (offscreen, private HOME and XDG folders, no AI): files
# written into its watched folders, quit by SIGTERM and started again, checked from the outside.
if(TARGET quorvane)
  add_executable(QuorvaneAppRealProcessTests ${CMAKE_CURRENT_SOURCE_DIR}/e2e/RealProcess.cpp
                                            ${CMAKE_CURRENT_SOURCE_DIR}/e2e/TwoOpenWriters.cpp
                                            ${CMAKE_CURRENT_SOURCE_DIR}/e2e/TextReadingStops.cpp)
  target_compile_options(QuorvaneAppRealProcessTests PRIVATE -Wall -Wextra -Wpedantic)
  # LibraryKit for libheif: the test makes its own HEIC picture.
  target_link_libraries(QuorvaneAppRealProcessTests PRIVATE QuorvaneTestSupport PersistenceKit
                                                            LibraryKit Qt6::Gui)
  target_compile_definitions(QuorvaneAppRealProcessTests PRIVATE
    QUORVANE_APP_BINARY="$<TARGET_FILE:quorvane>"
    QUORVANE_E2E_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/realprocess")
  # The program under test is built first.
  add_dependencies(QuorvaneAppRealProcessTests quorvane)
  # Each case starts the program at least once under the sanitizers; the load case imports
  # and reads 300 screenshots.
  gtest_discover_tests(QuorvaneAppRealProcessTests
    TEST_FILTER "-*ThreeHundred*:*Killed*:*FullDisk*:*FirstRun*"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 PROCESSORS 2
    DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  gtest_discover_tests(QuorvaneAppRealProcessTests
    TEST_FILTER "*ThreeHundred*:*Killed*:*FullDisk*-*FirstRun*"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900 PROCESSORS 3
    DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  # The first-run tour driven with keys (xdotool) on a private X display with openbox.
  add_test(NAME KilledProcess.KilledDuringTheFirstRunImportFinishesAtTheNextStart
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --wm --
                   $<TARGET_FILE:QuorvaneAppRealProcessTests>
                   --gtest_filter=KilledProcess.KilledDuringTheFirstRunImportFinishesAtTheNextStart)
  set_tests_properties(KilledProcess.KilledDuringTheFirstRunImportFinishesAtTheNextStart
    PROPERTIES TIMEOUT 900 PROCESSORS 3)
endif()
