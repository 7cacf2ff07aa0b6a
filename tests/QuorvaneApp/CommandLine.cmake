# The real program's --help, --version and an unknown option, from the outside.
if(TARGET quorvane)
  add_test(NAME QuorvaneAppCommandLine
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/startup/command-line.sh
                   $<TARGET_FILE:quorvane> ${PROJECT_VERSION})
  set_tests_properties(QuorvaneAppCommandLine PROPERTIES TIMEOUT 120)
endif()
