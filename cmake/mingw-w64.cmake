# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain.
# Test programs run under wine (the emulator CTest and add_test use).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QM_MINGW_TRIPLE x86_64-w64-mingw32)
# The win32 thread model needs no winpthread DLL beside the programs.
find_program(QM_MINGW_CXX NAMES ${QM_MINGW_TRIPLE}-g++-win32 ${QM_MINGW_TRIPLE}-g++ REQUIRED)
find_program(QM_MINGW_CC NAMES ${QM_MINGW_TRIPLE}-gcc-win32 ${QM_MINGW_TRIPLE}-gcc REQUIRED)
find_program(QM_MINGW_RC NAMES ${QM_MINGW_TRIPLE}-windres REQUIRED)
set(CMAKE_C_COMPILER ${QM_MINGW_CC})
set(CMAKE_CXX_COMPILER ${QM_MINGW_CXX})
set(CMAKE_RC_COMPILER ${QM_MINGW_RC})

set(CMAKE_FIND_ROOT_PATH /usr/${QM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QM_WINE NAMES wine wine64)
if(QM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QM_WINE})
endif()
