# cmake -DCHECK=<includes-one-way.cmake> -DWORK_DIR=<folder> -P includes-one-way-cases.cmake
# Runs the include check on small source trees, one per case, and fails when it passes a tree it
# should refuse, refuses one it should pass, or does not name what is wrong.
cmake_minimum_required(VERSION 3.21)

if(NOT CHECK OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECK and WORK_DIR must be given")
endif()

# A tree that runs one way: two views over shared/ and state/, and the app above them.
set(base_files
  QuorvaneCore/CMakeLists.txt "quorvane_module(QuorvaneCore DEPS)"
  QuorvaneUI/CMakeLists.txt "quorvane_module(QuorvaneUI DEPS QuorvaneCore)"
  QuorvaneUI/Pill.qml "import QtQuick\nItem {}"
  QuorvaneApp/CMakeLists.txt
    "set(app_kits QuorvaneCore)\nset(service_deps QuorvaneCore)\ntarget_link_libraries(QuorvaneApp PUBLIC QuorvaneUI)"
  QuorvaneApp/app/Main.qml "import Quorvane.App\nItem {\n  BrowsingView {}\n  PanelView {}\n}"
  QuorvaneApp/app/AppSingletons.h
    "#include \"QuorvaneApp/state/AppModel.h\"\nstruct AppModelSingleton {\n  Q_GADGET\n  QML_FOREIGN(quorvane::AppModel)\n  QML_NAMED_ELEMENT(AppModel)\n  QML_SINGLETON\n}"
  QuorvaneApp/state/AppModel.h "class AppModel : public QObject {\n  Q_OBJECT\n}"
  QuorvaneApp/services/Hub.h "class Hub {\n}"
  QuorvaneApp/shared/Card.qml "import Quorvane.UI\nPill {}"
  QuorvaneApp/shared/ClickTimer.h
    "#include \"QuorvaneApp/state/AppModel.h\"\nclass ClickTimer : public QObject {\n  Q_OBJECT\n  QML_ELEMENT\n  enum class Kind { a, b }\n}"
  QuorvaneApp/browsing/BrowsingView.qml
    "import Quorvane.App\nCard {\n  visible: AppModel.ready\n  ClickTimer {}\n}"
  QuorvaneApp/browsing/BrowsingModel.h "#include \"QuorvaneApp/shared/ClickTimer.h\"\nclass BrowsingModel {\n}"
  QuorvaneApp/panel/PanelView.qml "import Quorvane.App\nCard {}"
  QuorvaneApp/panel/PanelModel.h
    "class PanelModel : public QObject {\n  Q_OBJECT\n  QML_NAMED_ELEMENT(PanelRows)\n  struct Row {\n  }\n}")

set(failures "")
set(count 0)

# check_case(<name> PASS|FAIL FILES <path> <text> ... [EXPECT <regex> ...])
# The case's files are written over the base tree; FAIL expects every regex in the output.
function(check_case name outcome)
  cmake_parse_arguments(PARSE_ARGV 2 case "" "" "FILES;EXPECT")
  set(root ${WORK_DIR}/${count})
  file(REMOVE_RECURSE ${root})
  set(files ${base_files} ${case_FILES})
  list(LENGTH files n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET files ${i} path)
    list(GET files ${j} text)
    string(REPLACE "\\n" "\n" text "${text}")
    file(WRITE ${root}/src/${path} "${text}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root}/src -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
  if(outcome STREQUAL "PASS" AND NOT result EQUAL 0)
    list(APPEND failures "${name}: refused a tree that runs one way:\n${out}")
  elseif(outcome STREQUAL "FAIL")
    if(result EQUAL 0)
      list(APPEND failures "${name}: passed")
    endif()
    foreach(regex IN LISTS case_EXPECT)
      if(NOT flat MATCHES "${regex}")
        list(APPEND failures "${name}: the output does not say '${regex}':\n${out}")
      endif()
    endforeach()
  endif()
  math(EXPR count "${count} + 1")
  set(count ${count} PARENT_SCOPE)
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

check_case("one way" PASS)

check_case("names in comments, texts, after a dot or of an inline component are no uses" PASS
  FILES QuorvaneApp/browsing/BrowsingView.qml
    "import Quorvane.App\n// PanelView\n/* PanelRows\n PanelView */\nCard {\n  property string t: \"PanelView\"\n  property string u: 'PanelRows'\n  visible: parent.PanelView\n  component PanelView: Card {}\n  PanelView {}\n}")

check_case("a view uses another view's QML file" FAIL FILES
  QuorvaneApp/browsing/BrowsingView.qml "import Quorvane.App\nCard {\n  PanelView {}\n}"
  EXPECT "QuorvaneApp/browsing/BrowsingView.qml uses PanelView of QuorvaneApp/panel/PanelView.qml")

check_case("a view uses another view's registered C++ class" FAIL FILES
  QuorvaneApp/browsing/BrowsingView.qml "import Quorvane.App\nCard {\n  property PanelRows rows\n}"
  EXPECT "QuorvaneApp/browsing/BrowsingView.qml uses PanelRows of QuorvaneApp/panel/PanelModel.h")

check_case("shared/ uses a view" FAIL FILES
  QuorvaneApp/shared/Card.qml "import Quorvane.App\nItem {\n  BrowsingView {}\n}"
  EXPECT "QuorvaneApp/shared/Card.qml uses BrowsingView of QuorvaneApp/browsing/BrowsingView.qml")

check_case("two views use each other in QML" FAIL FILES
  QuorvaneApp/browsing/BrowsingView.qml "import Quorvane.App\nCard {\n  PanelView {}\n}"
  QuorvaneApp/panel/PanelView.qml "import Quorvane.App\nCard {\n  BrowsingView {}\n}"
  EXPECT "cycle: [^:]*browsing/ -> panel/" "cycle: [^:]*panel/ -> browsing/")

check_case("a cycle through an include and a QML use" FAIL FILES
  QuorvaneApp/browsing/BrowsingModel.h "#include \"QuorvaneApp/panel/PanelModel.h\"\nclass BrowsingModel {\n}"
  QuorvaneApp/panel/PanelView.qml "import Quorvane.App\nCard {\n  BrowsingView {}\n}"
  EXPECT "QuorvaneApp/browsing/BrowsingModel.h: #include \"QuorvaneApp/panel/PanelModel.h\""
         "panel/PanelView.qml uses BrowsingView" "cycle: [^:]*browsing/ -> panel/")

check_case("a view uses the app's QML file" FAIL FILES
  QuorvaneApp/panel/PanelView.qml "import Quorvane.App\nMain {}"
  EXPECT "QuorvaneApp/panel/PanelView.qml uses Main of QuorvaneApp/app/Main.qml")

check_case("a view imports another folder by path" FAIL FILES
  QuorvaneApp/browsing/BrowsingView.qml "import Quorvane.App\nimport \"../panel\"\nCard {}"
  EXPECT "QuorvaneApp/browsing/BrowsingView.qml: import \"../panel\" \\(the folder panel/\\)")

check_case("a module below the app imports it" FAIL FILES
  QuorvaneUI/Pill.qml "import QtQuick\nimport Quorvane.App\nItem {}"
  EXPECT "QuorvaneUI/Pill.qml imports Quorvane.App")

check_case("a folder without a rule" FAIL FILES
  QuorvaneApp/gallery/GalleryView.qml "import Quorvane.App\nCard {}"
  EXPECT "QuorvaneApp/gallery: no rule for this folder")

if(failures)
  list(JOIN failures "\n\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${count} trees checked")
