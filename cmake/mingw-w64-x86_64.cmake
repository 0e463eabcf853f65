# Cross-build for 64-bit Windows with Debian's MinGW-w64 (packages
# g++-mingw-w64-x86-64-posix and binutils-mingw-w64-x86-64):
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
# The posix-thread flavour of the compiler is the one whose C++ library has
# std::thread, std::mutex and the rest; the win32 flavour lacks them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESP_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESP_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESP_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KESP_MINGW_TRIPLET}-windres)

# Every program is linked statically, tests included: it then needs no DLL beside
# it (libstdc++-6, libgcc_s_seh-1, libwinpthread-1), only those of Windows itself,
# and runs as it is from a zip or under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Headers and libraries come from the MinGW-w64 tree only; programs (cmake's own
# helpers, python) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KESP_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run on this machine under Wine (test discovery, tests);
# build and test inside tools/with-wine, which sets up the prefix and the server.
# Debian's wine64 package keeps its 64-bit loader off the PATH.
find_program(KESP_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KESP_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KESP_WINE64})
endif()
