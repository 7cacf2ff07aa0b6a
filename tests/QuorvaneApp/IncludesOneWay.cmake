# The app's folders include one way: the services know nothing of the UI state or the views, and
# the UI state nothing of the views.
add_test(NAME QuorvaneAppIncludesOneWay
         COMMAND ${CMAKE_COMMAND} -DAPP_DIR=${CMAKE_SOURCE_DIR}/src/QuorvaneApp
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/state/includes-one-way.cmake)
