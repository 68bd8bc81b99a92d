# Cross-compiling for 32-bit Windows with mingw-w64 (i686, posix threads:
# GoogleTest needs std::mutex).  The prefix FILTERHOST_WINDOWS_DEPS holds the
# libraries cross-built from source (libjpeg, GoogleTest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(FILTERHOST_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${FILTERHOST_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FILTERHOST_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${FILTERHOST_MINGW}-windres)
set(CMAKE_DLLTOOL ${FILTERHOST_MINGW}-dlltool)

# SSE2 arithmetic, as on x86-64, so results have the same bits on both builds.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/${FILTERHOST_MINGW})
if(DEFINED ENV{FILTERHOST_WINDOWS_DEPS})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{FILTERHOST_WINDOWS_DEPS})
  # pkg-config sees only the cross-built packages (stb).
  set(ENV{PKG_CONFIG_LIBDIR} $ENV{FILTERHOST_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
