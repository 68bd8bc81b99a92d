// module.cpp -- the loadable filter: the two symbols the host looks up.
#include "host/plugin.h"

#include "commands.h"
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

PLUGIN_EXPORT int32_t toolSHL(int32_t selector, void **stateSlot, HostArgList *args) {
    return c4dplug::toolSHL(selector, stateSlot, args);
}
