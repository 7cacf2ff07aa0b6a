# quorvane_module(NAME [DEPS targets...])
# One library per module folder, static (shared with QUORVANE_SHARED_LIBS). Sources are globbed
# so that several people can add files to one module without editing a shared list; link needs
# that belong to one part of a module go into a small *.cmake fragment beside its sources,
# included here.
function(quorvane_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} ${QUORVANE_LIBRARY_TYPE} ${sources})
  set_property(GLOBAL APPEND PROPERTY QUORVANE_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  file(GLOB fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(fragment IN LISTS fragments)
    set(QUORVANE_TARGET ${name})
    include(${fragment})
  endforeach()
endfunction()

# quorvane_test(NAME SOURCES... LIBS targets... [ENVIRONMENT k=v...] [WRAPPER command...])
# One GoogleTest executable; every TEST becomes one ctest entry.
function(quorvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT;WRAPPER;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic)
  target_link_libraries(${name} PRIVATE QuorvaneTestSupport ${ARG_LIBS})
  set(env "QT_QPA_PLATFORM=offscreen" ${ARG_ENVIRONMENT})
  if(ARG_WRAPPER)
    # Suites that need a session (X server, D-Bus) run whole under a wrapper script.
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
    if(ARG_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
  else()
    gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900 DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
