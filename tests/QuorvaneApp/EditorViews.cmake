# Fields and sheets in which the user types something the store keeps, opened offscreen on a
# real library whose store is made to refuse writes; the test also writes PNGs of the Markdown
# sheet after a refused save to <build>/screens/editors. No keyring is reached (the AI tab asks
# a bus that does not exist).
quorvane_test(QuorvaneAppEditorViews
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/inspector/MarkdownEditorViews.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/settings/AIModelFieldViews.cpp
  LIBS QuorvaneApp
  ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/quorvane-bus")
target_include_directories(QuorvaneAppEditorViews PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(QuorvaneAppEditorViews PRIVATE
  QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/editors")
