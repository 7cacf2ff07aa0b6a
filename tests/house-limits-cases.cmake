# cmake -DCHECK=<house-limits.cmake> -DWORK_DIR=<scratch> -P house-limits-cases.cmake
# Runs the house limits check on small trees: each case says whether the check must pass and,
# when it must fail, what it must name.
cmake_minimum_required(VERSION 3.21)

set(failures "")

# Writes `text` as <tree>/Kit/<file>, runs the check on <tree> and compares.
function(run_case name file text expect_pass expect_text)
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/Kit/${file} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(expect_pass AND NOT result EQUAL 0)
    list(APPEND failures "${name}: failed, should pass:\n${said}")
  elseif(NOT expect_pass AND result EQUAL 0)
    list(APPEND failures "${name}: passed, should fail")
  elseif(NOT expect_pass AND NOT said MATCHES "${expect_text}")
    list(APPEND failures "${name}: did not say '${expect_text}':\n${said}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# `count` one-line member declarations, in the form given (with @ for the index).
function(members form count out)
  set(text "")
  foreach(i RANGE 1 ${count})
    string(REPLACE "@" "${i}" line "${form}")
    string(APPEND text "  ${line}\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Forty methods of every kind pass: plain, inline bodies, Q_INVOKABLE, slots, signals, operators,
# a constructor and a destructor.
members("void plain@(int a, const QString &b = QStringLiteral(\"x;{}\"));" 30 plain)
set(forty "#pragma once\n// A comment with a class Fake { void f(); } in it.\nclass Forty : public QObject {\n  Q_OBJECT\n  Q_PROPERTY(int value READ value NOTIFY valueChanged)\n  QML_ELEMENT\n\npublic:\n  explicit Forty(QObject *parent = nullptr);\n  ~Forty() override;\n  Forty(const Forty &) = delete;\n  Forty &operator=(const Forty &) = delete;\n  int value() const { return value_; }\n  Q_INVOKABLE void press();\n  bool operator==(const Forty &other) const;\n  static std::optional<QString> text(const QList<std::pair<int, int>> &pairs);\n${plain}  std::function<void(int)> onDone;\n  QList<int> numbers{1, 2};\n  int value_ = f(3);\n  friend bool check(const Forty &);\n  using Base = QObject;\n\npublic slots:\n  void slotA();\n  void slotB() {\n    auto lambda = [](int x) { return x * 2; };\n    lambda(1);\n  }\n\nsignals:\n  void valueChanged();\n  void pressed(int times);\n};\n")
run_case(forty Forty.h "${forty}" TRUE "")

# One more is one too many, a signal as well as any method.
string(REPLACE "  void pressed(int times);\n" "  void pressed(int times);\n  void released();\n" fortyOne "${forty}")
run_case(fortyOne FortyOne.h "${fortyOne}" FALSE "Kit/FortyOne.h: Forty declares 41 methods")

# A nested class counts for itself, not for the class around it; a class in a .cpp counts too.
members("int get@() const;" 25 half)
run_case(nested Nested.cpp "namespace {\nstruct Outer {\n${half}  struct Inner {\n${half}${half}  };\n};\n} // namespace\n" FALSE "Outer::Inner declares 50 methods")
run_case(nestedOuter Nested.cpp "struct Outer {\n${half}  struct Inner {\n${half}  };\n${half}};\n" FALSE "Outer declares 50 methods")

# The allow-list lets a named class stay over.
set(allowedTree ${WORK_DIR}/allowed)
file(REMOVE_RECURSE ${allowedTree})
file(WRITE ${allowedTree}/Kit/FortyOne.h "${fortyOne}")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${allowedTree} -DALLOW=Forty -P ${CHECK}
                RESULT_VARIABLE allowed_result OUTPUT_VARIABLE allowed_out ERROR_VARIABLE allowed_err)
if(NOT allowed_result EQUAL 0 OR NOT "${allowed_out}${allowed_err}" MATCHES "allowed for now")
  list(APPEND failures "allowed: should pass and say so:\n${allowed_out}${allowed_err}")
endif()

# Any file longer than 700 lines, code or not.
string(REPEAT "x\n" 700 seven_hundred)
run_case(lines700 Long.qml "${seven_hundred}" TRUE "")
run_case(lines701 Long.qml "${seven_hundred}y\n" FALSE "Kit/Long.qml: 701 lines")

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  list(JOIN failures "\n" shown)
  message(FATAL_ERROR "${shown}")
endif()
