// resource_table.cpp -- the module's resource table, which stands in for a
// resource section where the system has none (the host looks it up by the
// name "hostResourceTable").  The Windows DLL carries registration.rc
// instead.
#include "host/plugin.h"
#include "shell/registration.h"

namespace {

const HostResource kResources[] = {
    {kRegistrationType, kRegistrationName, kRegistrationLanguage,
     reinterpret_cast<const unsigned char *>(kRegistrationText),
     static_cast<uint32_t>(kRegistrationTextSize)},
};

} // namespace

PLUGIN_EXPORT const HostResourceTable hostResourceTable = {
    HOST_RESOURCE_MAGIC, sizeof(kResources) / sizeof(kResources[0]), kResources};
