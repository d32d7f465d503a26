# Cross-build of the Windows x86-64 programs with Debian's mingw-w64 compilers (the posix-thread
# ones, whose C++ runtime has std::thread and friends). The programs link everything in, so that
# they need no DLL beyond those of Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ulk_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ulk_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ulk_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${ulk_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ulk_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# printf and friends as C99 has them (%zu, %lld), from MinGW's own library rather than msvcrt.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")

# -static-libstdc++ and -static-libgcc still leave libwinpthread-1.dll behind; -static takes
# the thread library in as well. Tests and tools get the same, so that wine runs them as they are.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Programs built here run under wine when a build or ctest has to start one (test discovery,
# the test runs). The wine prefix lives in the build tree, so a fresh tree gets a fresh one; a
# UTF-8 locale lets wine write every file name the tests use, whatever the caller's locale.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(ULK_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
    find_program(ULK_WINE NAMES wine64 wine)
    find_program(ULK_ENV env)
    if(ULK_WINE AND ULK_ENV)
        set(CMAKE_CROSSCOMPILING_EMULATOR
            ${ULK_ENV} WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
            WINEDLLOVERRIDES=mscoree,mshtml= LANG=C.UTF-8 LC_ALL=C.UTF-8 ${ULK_WINE})
    endif()
endif()
