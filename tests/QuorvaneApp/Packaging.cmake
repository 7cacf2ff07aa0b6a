# The install tree and the Debian package, checked with the desktop's own validators.
if(TARGET quorvane)
  add_test(NAME QuorvaneAppInstall
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/install-and-validate.sh
                   ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  add_test(NAME QuorvaneAppDebianPackage
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/package-and-lint.sh
                   ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(QuorvaneAppInstall QuorvaneAppDebianPackage PROPERTIES TIMEOUT 300)
  # Both read the one install tree; cpack stages its own copy.
  set_tests_properties(QuorvaneAppDebianPackage PROPERTIES PROCESSORS 2)
endif()
