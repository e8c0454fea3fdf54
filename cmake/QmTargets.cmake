# Shared settings for every target of our own.

function(qm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# qm_library(NAME SOURCES... [DEPS ...]): one facility library with a public
# header folder include/ (headers under include/qm/), no application code.
function(qm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(qm_${name} STATIC ${ARG_SOURCES})
  add_library(qm::${name} ALIAS qm_${name})
  target_include_directories(qm_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(qm_${name} PUBLIC ${ARG_DEPS})
  qm_warnings(qm_${name})
endfunction()

# qm_test(NAME SOURCES... [DEPS ...] [SERIAL]): one GoogleTest executable registered with
# CTest. The shared main (qm::testmain) starts a QApplication on the offscreen platform.
# SERIAL tests run while no other test does: for tests that bound real time, such
# as the journey through the root view.
function(qm_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;DEPS" ${ARGN})
  if(NOT QM_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # One batch for the whole program: a test's private helper that shares a
  # name with another file's shows at once, not when the batches shift.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qm::testmain GTest::gtest GTest::gmock)
  qm_warnings(${name})
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  # Listing the cases when ctest starts, not after each link: the build never
  # runs a test program.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 RUN_SERIAL ${serial})
endfunction()

# qm_layer(NAME PREFIX <path> SOURCES... DEPS... [ELSEWHERE...]): one layer or feature of the
# application as a static library qm::NAME built from the listed files of the
# folder it is declared in.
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
  add_library(qm_${name} STATIC ${ARG_SOURCES})
  add_library(qm::${name} ALIAS qm_${name})

  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${ARG_PREFIX} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${ARG_PREFIX} SYMBOLIC)
  target_include_directories(qm_${name} PUBLIC ${root})
  target_link_libraries(qm_${name} PUBLIC ${ARG_DEPS})
  qm_warnings(qm_${name})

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
