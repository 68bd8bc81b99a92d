// module_posix.cpp -- plug-in libraries through dlopen; their resources are
// the entries of the table the library exports as "hostResourceTable".
#include "platform/module.h"

#include <dlfcn.h>

#include "host/plugin.h"

namespace standin::platform {

namespace {
constexpr uint32_t kMaxResources = 4096;
}  // namespace

bool isModuleName(const std::string &fileName) {
    static const std::string suffix = ".so";
    // The size test comes first because the subtraction below would wrap for a name shorter than
    // the suffix. "a.so" is compared from index 1 and matches; "a.so.1" and "a.SO" do not.
    return fileName.size() >= suffix.size() &&
           fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void *openModule(const std::string &path, std::string &reason) {
    // RTLD_NOW makes an unresolved symbol fail here, where a reason can be given, instead of in
    // the middle of a command. RTLD_LOCAL keeps one plug-in's exports from satisfying another's
    // symbols.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // dlerror clears its message once read, so a second call would return null; the pointer is
        // kept for both the test and the copy.
        const char *text = dlerror();
        reason = text != nullptr ? text : "cannot be loaded";
    }
    return module;
}

void *moduleSymbol(void *module, const char *name) { return dlsym(module, name); }

void closeModule(void *module) { dlclose(module); }

std::optional<std::string> moduleResource(void *module, const std::string &type,
                                          const std::string &name, int32_t language) {
    const auto *table = static_cast<const HostResourceTable *>(dlsym(module, HOST_RESOURCE_SYMBOL));
    if (table == nullptr || table->magic != HOST_RESOURCE_MAGIC || table->entries == nullptr ||
        table->count > kMaxResources)
        return std::nullopt;
    for (uint32_t i = 0; i < table->count; ++i) {
        const HostResource &entry = table->entries[i];
        if (entry.type == nullptr || entry.name == nullptr) continue;
        if (entry.language != language || type != entry.type || name != entry.name) continue;
        if (entry.bytes == nullptr)
            return entry.size == 0 ? std::optional<std::string>("") : std::nullopt;
        return std::string(reinterpret_cast<const char *>(entry.bytes), entry.size);
    }
    return std::nullopt;
}

}  // namespace standin::platform
