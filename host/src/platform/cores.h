// cores.h -- the processors the host may run its building threads on: the
// part of the thread default that differs between systems.  CMake builds
// one of cores_posix.cpp and cores_windows.cpp.
#ifndef HOST_PLATFORM_CORES_H
#define HOST_PLATFORM_CORES_H

namespace standin::platform {

// Processors this process may run on (its affinity mask); at least 1.
unsigned usableCores();

// Of those, the ones not busy with other work now (the usable ones less the
// system's other runnable threads, when the system says); at least 1.
unsigned freeCores();

}  // namespace standin::platform

#endif
