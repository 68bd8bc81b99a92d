// memory.h -- what the machine says about its memory: the part of the
// host's memory limit that differs between systems.  CMake builds one of
// memory_posix.cpp and memory_windows.cpp.
#ifndef HOST_PLATFORM_MEMORY_H
#define HOST_PLATFORM_MEMORY_H

#include <cstddef>

namespace standin::platform {

// Bytes of memory available to programs now without swapping (on Windows
// also within the process's address space); 0 when the system does not say.
unsigned long long availableMemory();

// The size the system's allocator gives a block of its own (at least the
// size asked for); 0 for null.
std::size_t blockSize(void *block);

}  // namespace standin::platform

#endif
