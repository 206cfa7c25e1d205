# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
#
# The "posix" thread model: its libstdc++ has std::thread, std::mutex and
# std::condition_variable (GCC 12's "win32" model has none of them), at the
# price of winpthreads, which is linked in statically like libgcc and
# libstdc++: every .exe runs alone on a machine with nothing installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZET_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZET_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZET_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZET_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZET_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 API level (GetLocaleInfoEx, LCMapStringEx and the like are Vista+).
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# -O2 as the Linux build has it, and stripped programs.
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Cross-built tests run under Wine (see scripts/build-windows.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
