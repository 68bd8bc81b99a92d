// resource_table.cpp -- the module's resource table, which stands in for a
// resource section where the system has none (the host looks it up by the
// name "hostResourceTable").  The Windows DLL carries registration.rc
// instead.
#include "host/plugin.h"

#include "registration.h"

namespace {

const HostResource kResources[] = {
    {c4dplug::kRegistrationType, c4dplug::kRegistrationName, c4dplug::kRegistrationLanguage,
     reinterpret_cast<const unsigned char *>(c4dplug::kRegistrationText),
     static_cast<uint32_t>(c4dplug::kRegistrationSize)},
};

} // namespace

PLUGIN_EXPORT const HostResourceTable hostResourceTable = {
    HOST_RESOURCE_MAGIC, sizeof kResources / sizeof kResources[0], kResources};
