# The views and the UI state hold no SQL: they ask the services for what they show.
add_test(NAME QuorvaneAppNoSqlInViews
         COMMAND ${CMAKE_COMMAND} -DAPP_DIR=${CMAKE_SOURCE_DIR}/src/QuorvaneApp
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/state/no-sql-in-views.cmake)
