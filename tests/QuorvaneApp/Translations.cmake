# A German translation made for the tests only (a few texts), compiled at build time, and the
# sources and the template for the checks that every shown text is translatable.
if(TARGET QuorvaneAppTests)
  find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
  set(test_ts ${CMAKE_CURRENT_SOURCE_DIR}/app/translations/quorvane_de.ts)
  set_source_files_properties(${test_ts} PROPERTIES
    OUTPUT_LOCATION ${CMAKE_CURRENT_BINARY_DIR}/test-translations)
  qt_add_lrelease(QuorvaneAppTests TS_FILES ${test_ts} NO_GLOBAL_TARGET)
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/app/AppTranslationsTest.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS
    QUORVANE_TEST_TRANSLATIONS="${CMAKE_CURRENT_BINARY_DIR}/test-translations"
    QUORVANE_BUILD_TRANSLATIONS="${CMAKE_BINARY_DIR}/src/QuorvaneApp/translations")
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/app/TranslatableTextsTest.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS QUORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUORVANE_TRANSLATION_TEMPLATE="${CMAKE_BINARY_DIR}/translations/quorvane.ts")
  # The template of every text is read by the tests.
  if(TARGET quorvane_translation_template)
    add_dependencies(QuorvaneAppTests quorvane_translation_template)
  endif()
endif()
