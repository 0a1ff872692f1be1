# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, which std::thread and std::mutex need), run under Wine: tests
# registered with gtest_discover_tests() are listed and run through it.
# tools/windows configures, builds and tests with it:
#
#   cmake -G Ninja -S . -B build/windows \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake \
#     -DNIRVOK_MINGW_PREFIX=~/.cache/nirvok/mingw-w64
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)
# The runtime libraries go into each program: nothing is needed beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# NIRVOK_MINGW_PREFIX: where libraries built for MinGW are installed
# (GoogleTest; tools/windows makes it), searched beside MinGW's own.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw} ${NIRVOK_MINGW_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NIRVOK_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Windows programs run through tests/windows/wine, which starts Wine only
# inside the confinement tools/windows makes: Wine run as root elsewhere
# reaches every path and mount of the machine.
get_filename_component(nirvok_source "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${nirvok_source}/tests/windows/wine)
