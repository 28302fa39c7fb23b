# Cross-builds for Windows with Debian's mingw-w64, for the processor that
# the including toolchain file names. Test executables run through Wine.
set(CMAKE_SYSTEM_NAME Windows)

set(_mingw_prefix ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
# The posix thread model: the win32 one has no std::mutex, which GoogleTest
# needs. Its winpthread links in statically like the rest of the runtime.
set(CMAKE_C_COMPILER ${_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages also from where the user points (CMAKE_PREFIX_PATH), as an
# installed MouseOver for Windows is.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The .exe must run on its own: no mingw runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(MOUSEOVER_WINE wine)
if(MOUSEOVER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MOUSEOVER_WINE})
endif()

# Debian's GoogleTest libraries are built for the host only, so the tests get
# one built from its source package for the target.
set(CMAKE_PROJECT_MouseOver_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/mingw-googletest.cmake)
