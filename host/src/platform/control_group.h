// control_group.h -- the memory a Linux control group still lets the
// process take, for the host's memory limit.  Plain file reading, so it
// builds (and finds nothing) on every system.
#ifndef HOST_PLATFORM_CONTROL_GROUP_H
#define HOST_PLATFORM_CONTROL_GROUP_H

#include <optional>
#include <string>

namespace standin::platform {

// The least headroom of the process's memory groups: for cgroup v2 (the
// "0::PATH" line) memory.max less memory.current of its group and of each
// group above it, under ROOT and ROOT/unified; for v1 (a line naming the
// memory controller) memory.limit_in_bytes less memory.usage_in_bytes
// likewise, under ROOT/memory.  `root` is where the groups are mounted
// ("/sys/fs/cgroup"), `membership` the text of /proc/self/cgroup.  nullopt
// when no group limits it ("max", an unlimited value or no files).
std::optional<unsigned long long> controlGroupHeadroom(const std::string &root,
                                                       const std::string &membership);

}  // namespace standin::platform

#endif
