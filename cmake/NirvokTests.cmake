# The GoogleTest executable of each layer, registered by the layer itself:
#
#   nirvok_add_tests(<target> SOURCES <file>... LIBS <library>...
#                    [MAIN <file>] [ENVIRONMENT <VAR=value>] [DISCOVERY_TIMEOUT <seconds>])
#
# MAIN: the executable's own main() in place of GoogleTest's.
include(GoogleTest)

function(nirvok_add_tests target)
  cmake_parse_arguments(T "" "MAIN;ENVIRONMENT;DISCOVERY_TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "nirvok_add_tests(${target}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${target} ${T_SOURCES} ${T_MAIN})
  target_link_libraries(${target} PRIVATE ${T_LIBS} nirvok_testsupport GTest::gtest nirvok_warnings)
  if(NOT T_MAIN)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  if(NOT T_DISCOVERY_TIMEOUT)
    set(T_DISCOVERY_TIMEOUT 30)
  endif()
  set(properties TIMEOUT 600)
  if(T_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT ${T_DISCOVERY_TIMEOUT} PROPERTIES ${properties})
endfunction()
