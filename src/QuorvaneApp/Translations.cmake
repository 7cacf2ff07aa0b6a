# Translations: the template of every text (translations/quorvane.ts in the build folder, made
# by lupdate from the sources), the translators' files translations/quorvane_<language>.ts
# compiled beside the binary and installed, and where the app looks for them.
include(GNUInstallDirs)
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

set(QUORVANE_TRANSLATIONS_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/quorvane/translations)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/app/AppTranslations.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS
  QUORVANE_INSTALLED_TRANSLATIONS="${CMAKE_INSTALL_PREFIX}/${QUORVANE_TRANSLATIONS_INSTALL_DIR}")

file(GLOB_RECURSE translatable CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.qml)
set(template_dir ${CMAKE_BINARY_DIR}/translations)
list(JOIN translatable "\n" translatable_lines)
file(WRITE ${template_dir}/sources.lst "${translatable_lines}\n")
add_custom_command(OUTPUT ${template_dir}/quorvane.ts
  COMMAND Qt6::lupdate -silent -locations none -no-obsolete -source-language en
          -I ${CMAKE_SOURCE_DIR}/src
          @${template_dir}/sources.lst -ts ${template_dir}/quorvane.ts
  DEPENDS ${translatable} Qt6::lupdate
  COMMENT "Collecting the texts to translate"
  VERBATIM)
add_custom_target(quorvane_translation_template ALL DEPENDS ${template_dir}/quorvane.ts)

file(GLOB translations CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/translations/quorvane_*.ts)
if(translations)
  set_source_files_properties(${translations} PROPERTIES
    OUTPUT_LOCATION ${CMAKE_CURRENT_BINARY_DIR}/translations)
  qt_add_lrelease(${QUORVANE_TARGET} TS_FILES ${translations} QM_FILES_OUTPUT_VARIABLE qm_files)
  install(FILES ${qm_files} DESTINATION ${QUORVANE_TRANSLATIONS_INSTALL_DIR})
endif()
