# The GoogleTest executable of each layer, registered by the layer itself:
#
#   nirvok_add_tests(<target> SOURCES <file>... LIBS <library>...
#                    [MAIN <file>] [ENVIRONMENT <VAR=value>] [DISCOVERY_TIMEOUT <seconds>]
#                    [ROOT <test>...] [MOUNT <test>...] [TIMING <test>...]
#                    [WINE_MEANINGLESS <test> <reason> [<test> <reason>]...])
#
# MAIN: the executable's own main() in place of GoogleTest's. ROOT, MOUNT and
# TIMING name tests as ctest lists them (Suite.Name; '*' for any text, as for
# the values of a parameterised suite):
#   ROOT    skips unless run as root                     label root
#   MOUNT   mounts a scratch file system or attaches a   labels root, mount; lock mount
#           loop device, which needs root
#   TIMING  a signal, a timer or a short deadline races  label timing; lock timing
#           the work it checks
#   WINE_MEANINGLESS  what Wine does not do as Windows   label wine-meaningless; not
#           does (symbolic links, cluster sizes, streams   run under Wine, its reason
#           ...): each test is followed by the reason      listed by tools/windows
# The locks run such tests one at a time: loop devices are few and shared by
# the whole machine, scratch volumes are filled in its memory, and clocked
# work goes wrong when another such test slows it down.
#
# gtest_discover_tests() learns the names by running the executable: in a
# native build when it is built; in a cross build only when ctest runs, as a
# Windows executable runs only under Wine and Wine only inside the
# confinement tools/windows makes for the tests, never in the build. Its
# PROPERTIES go to all of its tests; so a CTest script read after the
# discovered list (TEST_INCLUDE_FILES, as CMake's GoogleTest module offers)
# sets the labels and locks by name, and adds a failing test for a listed
# name that matches none, so that a renamed test cannot quietly lose its lock.
include(GoogleTest)
# The WINE_MEANINGLESS tests of a Windows build and their reasons, for
# tools/windows to print.
if(CMAKE_CROSSCOMPILING AND WIN32)
  file(WRITE "${PROJECT_BINARY_DIR}/wine-meaningless.txt" "")
endif()

function(nirvok_add_tests target)
  cmake_parse_arguments(T "" "MAIN;ENVIRONMENT;DISCOVERY_TIMEOUT"
                        "SOURCES;LIBS;ROOT;MOUNT;TIMING;WINE_MEANINGLESS" ${ARGN})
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
  if(CMAKE_CROSSCOMPILING)
    set(mode PRE_TEST)
  else()
    set(mode POST_BUILD)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE ${mode} DISCOVERY_TIMEOUT ${T_DISCOVERY_TIMEOUT}
                       PROPERTIES ${properties})

  # WINE_MEANINGLESS comes as test and reason by turns; the reasons are kept
  # in a list tools/windows prints, the names go on as a kind.
  set(T_WINE)
  list(LENGTH T_WINE_MEANINGLESS count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "nirvok_add_tests(${target}): WINE_MEANINGLESS wants a reason after each test")
  endif()
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET T_WINE_MEANINGLESS ${i} name)
      list(GET T_WINE_MEANINGLESS ${j} reason)
      list(APPEND T_WINE "${name}")
      set_property(GLOBAL APPEND_STRING PROPERTY NIRVOK_WINE_MEANINGLESS "${name}: ${reason}\n")
    endforeach()
  endif()
  # Only a cross build runs under Wine: elsewhere these tests are ordinary.
  if(CMAKE_CROSSCOMPILING AND WIN32)
    get_property(reasons GLOBAL PROPERTY NIRVOK_WINE_MEANINGLESS)
    file(WRITE "${PROJECT_BINARY_DIR}/wine-meaningless.txt" "${reasons}")
  else()
    set(T_WINE)
  endif()

  if(NOT (T_ROOT OR T_MOUNT OR T_TIMING OR T_WINE))
    return()
  endif()
  set(call "nirvok_apply_test_kinds(${target} \"\${${target}_TESTS}\" [==[${CMAKE_COMMAND}]==]")
  foreach(kind ROOT MOUNT TIMING WINE)
    if(T_${kind})
      string(APPEND call "\n  ${kind}")
    endif()
    foreach(name IN LISTS T_${kind})
      # Kept to what GoogleTest allows in a name, so that it reads as a regex
      # once '.' is escaped and '*' widened.
      if(NOT name MATCHES "^[A-Za-z0-9_/.*]+$")
        message(FATAL_ERROR "nirvok_add_tests(${target}): '${name}' is no test name")
      endif()
      string(APPEND call " ${name}")
    endforeach()
  endforeach()
  file(RELATIVE_PATH caller "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_LIST_FILE}")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_kinds.cmake")
  file(WRITE "${script}"
    "# Labels and locks of ${target}, from nirvok_add_tests() in ${caller}.\n"
    "if(DEFINED ${target}_TESTS)\n"
    "  include([==[${PROJECT_SOURCE_DIR}/cmake/NirvokTestKinds.cmake]==])\n"
    "  ${call})\n"
    "endif()\n")
  # After gtest_discover_tests()'s own file, which defines ${target}_TESTS.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
