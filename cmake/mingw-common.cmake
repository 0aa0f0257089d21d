# Shared part of both MinGW-w64 toolchain files: posix compilers, static runtime.
set(CMAKE_C_COMPILER ${OCUVANT_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OCUVANT_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OCUVANT_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${OCUVANT_TRIPLE}-dlltool)
set(CMAKE_FIND_ROOT_PATH /usr/${OCUVANT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# No MinGW runtime DLL may be needed beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Test programs run under Wine.
find_program(OCUVANT_WINE wine)
if(OCUVANT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OCUVANT_WINE})
endif()
