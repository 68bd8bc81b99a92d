// plugin_entry.cpp -- what the module exports to the host: its entry and
// its resource table.  Everything else of the filter stays hidden.
#include "host/plugin.h"
#include "shell/registration.h"
#include "shell/run_command.h"

namespace {

const HostResource kResources[] = {
    {kRegistrationType, kRegistrationName, kRegistrationLanguage,
     reinterpret_cast<const unsigned char *>(kRegistrationText),
     static_cast<uint32_t>(kRegistrationTextSize)},
};

} // namespace

PLUGIN_EXPORT const HostResourceTable hostResourceTable = {
    HOST_RESOURCE_MAGIC, sizeof(kResources) / sizeof(kResources[0]), kResources};

// 'OPEN' runs one command, 'EXIT' releases the record in the slot; any other
// selector does nothing.
PLUGIN_EXPORT int32_t toolSHL(int32_t selector, void **stateSlot, HostArgList *args)
{
    return runSelector(selector, stateSlot, args);
}
