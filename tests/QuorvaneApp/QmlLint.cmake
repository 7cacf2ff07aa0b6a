# qmllint over the app's QML module, as the QML compiler sees it: types, properties, ids.
if(TARGET QuorvaneApp_qmllint)
  add_test(NAME QuorvaneAppQmlLint
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target QuorvaneApp_qmllint)
  set_tests_properties(QuorvaneAppQmlLint PROPERTIES TIMEOUT 300)
endif()
