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

# qm_test(NAME SOURCES... [DEPS ...]): one GoogleTest executable registered with CTest.
# The shared main (qm::testmain) starts a QApplication on the offscreen platform.
function(qm_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT QM_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qm::testmain GTest::gtest GTest::gmock)
  qm_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
