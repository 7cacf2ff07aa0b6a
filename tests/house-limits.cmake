# cmake -DSOURCE_DIR=<src> -P house-limits.cmake
# Fails naming every file under src/ longer than 700 lines and every class, struct or union
# whose body declares more than 40 methods.
# A method here is any member function the body declares: constructors, destructors,
# operators, Q_INVOKABLE functions, slots and signals (a signal is a function the class offers
# like any other), each overload once. Not counted: functions declared `= delete` (they take
# something away), friends (not members), and nested classes' methods (counted for the nested
# class). Out-of-line definitions add nothing: the body is what a reader has to take in.
# ALLOW (below) names the classes that may stay over the limit for now, each with its reason.
cmake_minimum_required(VERSION 3.21)
cmake_policy(SET CMP0057 NEW)

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY ${SOURCE_DIR})
  message(FATAL_ERROR "SOURCE_DIR must name the src folder (got '${SOURCE_DIR}')")
endif()
set(max_lines 700)
set(max_methods 40)
if(NOT DEFINED ALLOW)
  # Class names (as written in their bodies) that may declare more than max_methods for now,
  # each as "Name=reason".
  set(ALLOW
      "AppModel=split on branch s23houseb"
      "ImportCoordinator=split on branch s23houseb"
      "ItemListModel=split on branch s23houseb"
      "Theme=split on branch s23houseb"
      "AISettingsModel=split on branch s23houseb"
      "ViewerModel=split on branch s23houseb"
      "HoverPreviewController=split on branch s23houseb")
endif()
set(allowed_names "")
foreach(entry IN LISTS ALLOW)
  string(REGEX REPLACE "=.*" "" allowed_name "${entry}")
  set(allowed_reason "")
  if(entry MATCHES "=(.*)")
    set(allowed_reason "${CMAKE_MATCH_1}")
  endif()
  list(APPEND allowed_names "${allowed_name}")
  set(reason_of_${allowed_name} "${allowed_reason}")
endforeach()

set(problems "")

# One file's text with comments, string and character literals and preprocessor lines taken
# out, `;` turned to "`" and square brackets to angle ones (CMake lists split on the first and
# group on the second; neither makes a declaration look like a function).
function(code_of file out)
  file(READ ${file} text)
  string(REGEX REPLACE
         "R\"\\(([^)]|\\)[^\"])*\\)\"|\"([^\"\\\\\n]|\\\\.)*\"|'(\\\\.|[^'\\\\\n])'|//[^\n]*|/\\*([^*]|\\*+[^*/])*\\*+/"
         " " text "${text}")
  string(REGEX REPLACE "(^|\n)[ \t]*#([^\n]*\\\\\n)*[^\n]*" "\n" text "${text}")
  string(REPLACE ";" "`" text "${text}")
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Whether a piece of a class body (the text up to a `;` or a `{`) declares a member function.
function(declares_method piece out)
  set(result FALSE)
  set(text " ${piece}")
  # Qt's and QML's macros, with their arguments, and access labels say nothing about functions.
  string(REGEX REPLACE "([^A-Za-z0-9_])[A-Z][A-Z0-9_]+[ \t\r\n]*\\(([^()]|\\([^()]*\\))*\\)" "\\1 "
                       text "${text}")
  string(REGEX REPLACE "([^A-Za-z0-9_:])(public|protected|private|signals|slots|Q_SIGNALS|Q_SLOTS)[ \t\r\n]*:([^:]|$)"
                       "\\1 \\3" text "${text}")
  string(STRIP "${text}" text)
  string(REGEX REPLACE "operator[ \t\r\n]*\\([ \t\r\n]*\\)" "operatorCall" text "${text}")
  string(REGEX REPLACE "operator[ \t\r\n]*[^A-Za-z0-9_( \t\r\n][^(]*" "operatorSign" text "${text}")
  # Template arguments, innermost first (they may hold function types).
  set(before "")
  while(NOT before STREQUAL text)
    set(before "${text}")
    string(REGEX REPLACE "<[^<>]*>" "" text "${text}")
  endwhile()
  if(text MATCHES "^(friend|using|typedef|static_assert)([^A-Za-z0-9_]|$)"
     OR text MATCHES "^[,:]"
     OR text MATCHES "=[ \t\r\n]*delete[ \t\r\n]*$")
    set(result FALSE)
  elseif(text MATCHES "^[^=(]*[A-Za-z0-9_~][ \t\r\n]*\\(")
    set(result TRUE)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
list(SORT files)
set(over_allowed "")
foreach(relative IN LISTS files)
  set(file ${SOURCE_DIR}/${relative})
  file(READ ${file} whole)
  string(LENGTH "${whole}" length)
  string(REPLACE "\n" "" joined "${whole}")
  string(LENGTH "${joined}" joined_length)
  math(EXPR lines "${length} - ${joined_length}")
  if(lines GREATER max_lines)
    list(APPEND problems "${relative}: ${lines} lines (at most ${max_lines})")
  endif()
  if(NOT relative MATCHES "\\.(h|hpp|cpp|cc|c)$")
    continue()
  endif()

  code_of(${file} code)
  string(REGEX MATCHALL "[^{}`]*[{}`]" pieces "${code}")
  # The scopes open at this point: "class:<name>", or "other" (namespaces, function bodies,
  # enumerations, initialisers).
  set(scopes "")
  foreach(piece IN LISTS pieces)
    string(LENGTH "${piece}" piece_length)
    math(EXPR last "${piece_length} - 1")
    string(SUBSTRING "${piece}" ${last} 1 delimiter)
    string(SUBSTRING "${piece}" 0 ${last} head)
    string(STRIP "${head}" head)
    list(LENGTH scopes depth)
    set(in_class "")
    if(depth GREATER 0)
      list(GET scopes -1 top)
      if(top MATCHES "^class:(.*)")
        set(in_class "${CMAKE_MATCH_1}")
      endif()
    endif()
    if(delimiter STREQUAL "}")
      if(depth GREATER 0)
        list(POP_BACK scopes)
      endif()
      continue()
    endif()
    if(delimiter STREQUAL "{"
       AND head MATCHES "(^|[^A-Za-z0-9_])(class|struct|union)[ \t\r\n]+([A-Za-z_][A-Za-z0-9_]*)[^(]*$"
       AND NOT head MATCHES "(^|[^A-Za-z0-9_])enum[ \t\r\n]")
      # The class's own name is the last one after class/struct/union (a template's parameters
      # come first).
      string(REGEX MATCHALL "(class|struct|union)[ \t\r\n]+[A-Za-z_][A-Za-z0-9_]*" named "${head}")
      list(GET named -1 name)
      string(REGEX REPLACE "^[a-z]+[ \t\r\n]+" "" name "${name}")
      if(in_class)
        set(name "${in_class}::${name}")
      endif()
      list(APPEND scopes "class:${name}")
      set(count_${name} 0)
      set(file_of_${name} ${relative})
      list(APPEND classes_${relative} ${name})
      continue()
    endif()
    if(in_class AND NOT head STREQUAL "")
      declares_method("${head}" is_method)
      if(is_method)
        math(EXPR count_${in_class} "${count_${in_class}} + 1")
      endif()
    endif()
    if(delimiter STREQUAL "{")
      list(APPEND scopes other)
    endif()
  endforeach()
  foreach(name IN LISTS classes_${relative})
    if(count_${name} GREATER max_methods)
      if(name IN_LIST allowed_names)
        list(APPEND over_allowed
             "${relative}: ${name} declares ${count_${name}} methods (allowed for now: ${reason_of_${name}})")
      else()
        list(APPEND problems "${relative}: ${name} declares ${count_${name}} methods (at most ${max_methods})")
      endif()
    endif()
    if(LIST_COUNTS)
      message(STATUS "${count_${name}} ${name} ${relative}")
    endif()
  endforeach()
endforeach()

foreach(line IN LISTS over_allowed)
  message(STATUS "${line}")
endforeach()
if(problems)
  list(JOIN problems "\n  " shown)
  message(FATAL_ERROR "Over the house limits:\n  ${shown}")
endif()
