# Cross build of the macOS launcher for Apple Silicon (arm64, macOS 11 or
# later) with Zig 0.11, which scripts/deps.sh installs into build/tools. Zig
# carries the libc headers and libSystem's text stub of the macOS SDK; the
# frameworks come from the text stubs of mac/sdk_stubs. Zig builds libc++ from
# the sources that match its headers and links it in, so the program needs no
# C++ library of the system and imports only C symbols from libSystem.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
get_filename_component(ZIG_MACOS_TOOLS ${CMAKE_CURRENT_LIST_DIR}/zig-macos ABSOLUTE)
if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/../build/tools/zig-0.11.0/zig)
    message(FATAL_ERROR "Zig 0.11 is missing from build/tools: run scripts/deps.sh")
endif()
set(CMAKE_C_COMPILER ${ZIG_MACOS_TOOLS}/cc)
set(CMAKE_CXX_COMPILER ${ZIG_MACOS_TOOLS}/c++)
set(CMAKE_AR ${ZIG_MACOS_TOOLS}/ar)
set(CMAKE_RANLIB ${ZIG_MACOS_TOOLS}/ranlib)
# The target comes with -target; no SDK folder, no -arch or -isysroot from CMake.
set(CMAKE_OSX_SYSROOT "")
set(CMAKE_OSX_ARCHITECTURES "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
