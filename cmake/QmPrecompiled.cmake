# Precompiled headers (clang builds): the standard library, Qt, QCoro, JSON and
# GoogleTest headers nearly every batch includes are parsed, and their common
# templates instantiated, once a build instead of once a batch, which about
# halves the time of a batch at -O0.
#
# Three headers, each for the targets whose definitions it was built with: core
# (QtCore), widgets (and QtGui, QtWidgets) and tests (and GoogleTest). clang
# takes a precompiled header only with the compile flags it was built with, so
# each is built with the flags every target gets (the build type's, the
# directory's options such as the sanitizers, the language level), and every
# target that takes one is compiled as position-independent code, as the
# libraries are, programs included.
#
# The headers list only what lies outside the checkout: our own headers are
# read by each target from its own include folders, as the layering asks.
#
# A target that uses one is hashed by ccache only with the sloppiness
# pch_defines,time_macros (nothing here uses __DATE__ or __TIME__), set for
# ccache launchers in the top-level CMakeLists.txt.

set(QM_PCH_CORE_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <exception> <functional>
  <map> <memory> <optional> <set> <string> <string_view> <utility> <vector>
  <nlohmann/json.hpp>
  <QByteArray> <QDebug> <QHash> <QList> <QObject> <QPointer> <QSet> <QString>
  <QStringList> <QTimer> <QCoroTask>)
set(QM_PCH_WIDGETS_HEADERS ${QM_PCH_CORE_HEADERS}
  <QAbstractButton> <QAccessible> <QApplication> <QColor> <QEvent> <QFontMetricsF>
  <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QPainter>
  <QPainterPath> <QPlainTextEdit> <QScrollArea> <QScrollBar> <QVBoxLayout> <QWidget>)
set(QM_PCH_TESTS_HEADERS ${QM_PCH_WIDGETS_HEADERS} <gmock/gmock.h> <gtest/gtest.h>)

# qm_precompiled_header(NAME HEADERS <list> LIBRARIES <targets>): the header
# ${QM_PCH_DIR}/NAME.pch, built by the target qm_pch_NAME with the include
# folders, definitions and options LIBRARIES give their users.
function(qm_precompiled_header name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBRARIES" ${ARGN})
  # Never built: its properties are the flags of a user of LIBRARIES.
  set(flags qm_pch_${name}_flags)
  set(stub ${QM_PCH_DIR}/${name}_flags.cpp)
  file(WRITE ${stub} "")
  add_library(${flags} OBJECT EXCLUDE_FROM_ALL ${stub})
  set_target_properties(${flags} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${flags} PRIVATE ${ARG_LIBRARIES})

  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(base UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  set(includes)
  foreach(header IN LISTS ARG_HEADERS)
    string(REGEX REPLACE "^<(.*)>$" "\\1" header "${header}")
    list(APPEND includes -include ${header})
  endforeach()
  set(pch ${QM_PCH_DIR}/${name}.pch)
  set(property "$<TARGET_PROPERTY:${flags},COMPILE_DEFINITIONS>")
  set(definitions "$<$<BOOL:${property}>:-D$<JOIN:${property},$<SEMICOLON>-D>>")
  # The compiler's own folders stay out, as in every compile: given again,
  # they would change the order its headers find one another in.
  set(implicit)
  foreach(folder IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" folder "${folder}")
    list(APPEND implicit "${folder}")
  endforeach()
  list(JOIN implicit "|" implicit)
  set(property "$<TARGET_PROPERTY:${flags},INCLUDE_DIRECTORIES>")
  set(property "$<REMOVE_DUPLICATES:$<FILTER:${property},EXCLUDE,^(${implicit})$>>")
  set(folders "$<$<BOOL:${property}>:-isystem$<SEMICOLON>$<JOIN:${property},$<SEMICOLON>-isystem$<SEMICOLON>>>")
  add_custom_command(OUTPUT ${pch}
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/precompile.sh ${pch} ${CMAKE_CXX_COMPILER}
      ${definitions} ${folders} ${base} ${CMAKE_CXX${CMAKE_CXX_STANDARD}_STANDARD_COMPILE_OPTION}
      ${CMAKE_CXX_COMPILE_OPTIONS_PIC}
      ${CMAKE_CXX_COMPILE_OPTIONS_VISIBILITY}${CMAKE_CXX_VISIBILITY_PRESET}
      ${CMAKE_CXX_COMPILE_OPTIONS_VISIBILITY_INLINES_HIDDEN}
      "$<TARGET_PROPERTY:${flags},COMPILE_OPTIONS>"
      -fpch-instantiate-templates ${includes}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/precompile.sh
    DEPFILE ${pch}.d
    COMMENT "Precompiling the ${name} headers"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(qm_pch_${name} DEPENDS ${pch})
endfunction()

# The libraries a target links and those they pass on to their users, each
# once, into the variable OUT.
function(qm_link_closure target out)
  set(seen)
  get_target_property(pending ${target} LINK_LIBRARIES)
  while(pending)
    list(POP_FRONT pending library)
    if(NOT TARGET ${library} OR library IN_LIST seen)
      continue()
    endif()
    get_target_property(aliased ${library} ALIASED_TARGET)
    if(aliased)
      set(library ${aliased})
    endif()
    list(APPEND seen ${library})
    get_target_property(passed ${library} INTERFACE_LINK_LIBRARIES)
    if(passed)
      # $<LINK_ONLY:...> (a private dependency of a static library) carries
      # no definitions, other expressions are not followed.
      list(FILTER passed EXCLUDE REGEX "^\\$<")
      list(APPEND pending ${passed})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Gives each target of ours below DIRECTORY the precompiled header that fits
# the libraries it uses, if any.
function(qm_use_precompiled_headers directory)
  get_directory_property(targets DIRECTORY ${directory} BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
        OR target MATCHES "^qm_pch_")
      continue()
    endif()
    qm_link_closure(${target} closure)
    set(name)
    if("GTest::gtest" IN_LIST closure AND "Qt6::Widgets" IN_LIST closure)
      set(name tests)
    elseif("Qt6::Widgets" IN_LIST closure)
      set(name widgets)
    elseif("Qt6::Core" IN_LIST closure)
      set(name core)
    endif()
    if(name)
      target_compile_options(${target} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIC}
        "SHELL:-Xclang -include-pch -Xclang ${QM_PCH_DIR}/${name}.pch"
        # The header among the dependencies: a new one rebuilds the target.
        "SHELL:-Xclang -module-file-deps")
      add_dependencies(${target} qm_pch_${name})
    endif()
  endforeach()
  get_directory_property(folders DIRECTORY ${directory} SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    qm_use_precompiled_headers(${folder})
  endforeach()
endfunction()
