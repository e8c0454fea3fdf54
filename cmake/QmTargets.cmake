# Shared settings for every target of our own.

# qm_links_widgets(OUT TARGET...): OUT is TRUE when one of the targets links
# Qt Widgets, directly or through what it links.
function(qm_links_widgets out)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending item)
    # $<LINK_ONLY:x> and the like name x.
    string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item STREQUAL "Qt6::Widgets")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# qm_widgets_free(TARGET DEPS...): a target that links no Qt Widgets cannot
# include a Widgets header either. The Qt include root is on every Qt target's
# path, so <QtWidgets/QWidget> would resolve without the link; every Widgets
# header includes <QtWidgets/qtwidgetsglobal.h>, which this folder shadows with
# an error for the target's own sources.
set(QM_WIDGETS_FREE_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/widgets_free)
function(qm_widgets_free target)
  qm_links_widgets(widgets ${ARGN})
  if(NOT widgets)
    target_include_directories(${target} BEFORE PRIVATE ${QM_WIDGETS_FREE_INCLUDE})
  endif()
endfunction()

function(qm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers
    # g++ takes each source of a unity batch for a header, so every type of a
    # .cpp (a coroutine frame, a closure, a private class) holding a type of
    # that file's anonymous namespace is reported; no header opens one.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# qm_library(NAME SOURCES... [DEPS ...]): one facility library with a public
# header folder include/ (headers under include/qm/), no application code. It
# links only the libraries declared before it (qm_check_deps below).
function(qm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  qm_check_deps(library ${name} ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY QM_LIBRARIES ${name})
  add_library(qm_${name} STATIC ${ARG_SOURCES})
  add_library(qm::${name} ALIAS qm_${name})
  target_include_directories(qm_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(qm_${name} PUBLIC ${ARG_DEPS})
  qm_warnings(qm_${name})
  qm_widgets_free(qm_${name} ${ARG_DEPS})
endfunction()

# qm_test(NAME SOURCES... [DEPS ...] [SHARDS n] [SERIAL] [ELSEWHERE ...]): one GoogleTest executable
# registered with CTest. A test whose dependencies link Qt Widgets gets the shared main that starts a
# QApplication on the offscreen platform (qm::testmain); any other test the one that starts a
# QCoreApplication (qm::coretestmain), so a model that comes to use a widget fails to link its tests.
# Every .cpp and .h beside the CMakeLists.txt must be listed, as a layer's are:
# a test file that is not would never run, so it stops the configure step.
# ELSEWHERE names the files of the folder that another target builds.
# The program runs as n processes that split its cases (GoogleTest's shards; one
# unless given): the cases of a process share its start-up (the application
# object, the fonts), which under the sanitizers costs more than most cases do.
# SERIAL tests run while no other test does: for tests that bound real time, such
# as the journey through the root view.
function(qm_test name)
  cmake_parse_arguments(ARG "SERIAL" "SHARDS" "SOURCES;DEPS;ELSEWHERE" ${ARGN})
  if(NOT QM_BUILD_TESTS)
    return()
  endif()
  file(GLOB present CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(missing)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST ARG_SOURCES AND NOT file IN_LIST ARG_ELSEWHERE)
      list(APPEND missing "  ${file}")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n" missing)
    message(FATAL_ERROR "Not listed in the sources of the test ${name}:\n${missing}\n"
      "List each file in ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt.")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # One batch for the whole program: a test's private helper that shares a
  # name with another file's shows at once, not when the batches shift.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
  qm_links_widgets(widgets ${ARG_DEPS})
  if(widgets)
    set(main qm::testmain)
  else()
    set(main qm::coretestmain)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${main} GTest::gtest GTest::gmock)
  qm_warnings(${name})
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  set(shards 1)
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    if(shards GREATER 1)
      set(test ${name}.${shard})
    endif()
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
      TIMEOUT 1200 RUN_SERIAL ${serial})
  endforeach()
endfunction()

# qm_layer(NAME PREFIX <path> SOURCES... DEPS... [ELSEWHERE...]): one layer or feature of the
# application as a static library qm::NAME built from the listed files of the
# folder it is declared in.
#
# The layers stand in the order they are declared, lowest first (the order
# of src/CMakeLists.txt, and of QM_FEATURES among the features): a layer
# links only layers declared before it, and the facility libraries. A
# dependency on any other layer, or on one not declared yet, stops the
# configure step with the names of both.
#
# Its headers are included as "<PREFIX>/...", e.g. "features/solo/...". The
# target sees only its own folder and the folders of the targets it links:
# each layer publishes an include root of its own holding one link to its
# folder, so an include against the direction of the dependencies does not
# compile.
#
# Every .cpp and .h below the folder must be listed: a file that is not fails
# the configure step with its name and the CMakeLists.txt to list it in.
# ELSEWHERE names the files of the folder that another target of the same
# CMakeLists.txt builds.
function(qm_layer name)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;DEPS;ELSEWHERE" ${ARGN})
  qm_check_deps(layer ${name} ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY QM_LAYERS ${name})
  add_library(qm_${name} STATIC ${ARG_SOURCES})
  add_library(qm::${name} ALIAS qm_${name})

  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${ARG_PREFIX} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${ARG_PREFIX} SYMBOLIC)
  target_include_directories(qm_${name} PUBLIC ${root})
  target_link_libraries(qm_${name} PUBLIC ${ARG_DEPS})
  qm_warnings(qm_${name})
  qm_widgets_free(qm_${name} ${ARG_DEPS})

  file(GLOB_RECURSE present CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(missing)
  foreach(file IN LISTS present)
    # A subfolder with a CMakeLists.txt of its own is a target of its own.
    get_filename_component(folder ${file} DIRECTORY)
    if(folder AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      continue()
    endif()
    if(NOT file IN_LIST ARG_SOURCES AND NOT file IN_LIST ARG_ELSEWHERE)
      list(APPEND missing "  ${ARG_PREFIX}/${file}")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n" missing)
    message(FATAL_ERROR "Not listed in the sources of qm::${name}:\n${missing}\n"
      "List each file in ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt.")
  endif()
endfunction()

# Stops the configure step when KIND (a layer or a library) NAME would link one
# of our targets that is not below it. Facility libraries stand in the order
# libs/CMakeLists.txt declares them and link only those before them; layers
# link the libraries and the layers declared before them.
function(qm_check_deps kind name)
  get_property(libraries GLOBAL PROPERTY QM_LIBRARIES)
  get_property(layers GLOBAL PROPERTY QM_LAYERS)
  if(name IN_LIST libraries OR name IN_LIST layers)
    message(FATAL_ERROR "qm::${name} is declared twice: a target has one place in the order.")
  endif()
  if(kind STREQUAL "layer")
    set(below ${libraries} ${layers})
    list(JOIN layers ", " order)
    if(NOT layers)
      set(order "none yet")
    endif()
    set(rule "a layer links only the facility libraries and the layers declared before it (lowest first: ${order})")
  else()
    set(below ${libraries})
    list(JOIN libraries ", " order)
    if(NOT libraries)
      set(order "none yet")
    endif()
    set(rule "a facility library knows nothing of the application and links only the libraries declared before it (lowest first: ${order})")
  endif()
  foreach(dep IN LISTS ARGN)
    if(NOT dep MATCHES "^qm(::|_)(.+)$")
      continue()
    endif()
    if(NOT CMAKE_MATCH_2 IN_LIST below)
      message(FATAL_ERROR "qm::${name} depends on ${dep}, which is not below it: ${rule}. "
        "Move what both need into a lower target, or turn the dependency around.")
    endif()
  endforeach()
endfunction()
