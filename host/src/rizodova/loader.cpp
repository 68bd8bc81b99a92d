// loader.cpp -- loading filter plug-ins, reading their resources and running
// one command through toolSHL.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hostinternal.h"
#include "platform/module.h"
#include "rizodova/running.h"

namespace standin {

namespace {

// The key under which a plug-in stores its registration text. The message for a missing resource
// in loadFilter spells out the same three values and has to change with them.
constexpr const char *kRegistrationType = "PELO";
constexpr const char *kRegistrationName = "MESSAGES";
constexpr int32_t kRegistrationLanguage = 1036;

}  // namespace

std::optional<std::string> readResource(void *library, const std::string &type,
                                        const std::string &name, int32_t language) {
    if (library == nullptr) return std::nullopt;
    return platform::moduleResource(library, type, name, language);
}

std::unique_ptr<Filter> loadFilter(const std::string &path, std::string &error) {
    std::string reason;
    void *library = platform::openModule(path, reason);
    if (library == nullptr) {
        error = path + ": not a plug-in (" + reason + ")";
        return nullptr;
    }
    auto filter = std::make_unique<Filter>();
    filter->path = path;
    filter->library = library;
    filter->entry = reinterpret_cast<ToolSHLFn>(platform::moduleSymbol(library, HOST_ENTRY_SYMBOL));
    if (filter->entry == nullptr) {
        error = path + ": not a plug-in (no " HOST_ENTRY_SYMBOL " entry)";
        unloadFilter(*filter);
        return nullptr;
    }
    std::optional<std::string> resource =
        readResource(library, kRegistrationType, kRegistrationName, kRegistrationLanguage);
    if (!resource) {
        error = path + ": no registration resource (PELO/MESSAGES/1036)";
        unloadFilter(*filter);
        return nullptr;
    }
    std::optional<Registration> registration = parseRegistration(*resource);
    if (!registration) {
        error =
            path + ": bad registration: " + resource->substr(0, resource->find_first_of("\r\n"));
        unloadFilter(*filter);
        return nullptr;
    }
    filter->resource = std::move(*resource);
    filter->registration = std::move(*registration);
    return filter;
}

// Plug-ins that fail to load are left out; their messages are gathered in
// `error`, one a line.
std::vector<std::unique_ptr<Filter>> loadFilters(const std::string &directory, std::string &error) {
    std::vector<std::unique_ptr<Filter>> filters;
    error.clear();
    DIR *folder = opendir(directory.c_str());
    if (folder == nullptr) {
        error = directory + ": cannot open the plug-in directory (" + std::strerror(errno) + ")";
        // An unreadable directory gives an empty list with `error` set; a directory without
        // plug-ins gives an empty list with `error` empty.
        return filters;
    }
    std::vector<std::string> names;
    while (const dirent *entry = readdir(folder))
        if (platform::isModuleName(entry->d_name)) names.emplace_back(entry->d_name);
    closedir(folder);
    // readdir promises no order. Sorting makes the order of the filters, and of the gathered
    // messages, the same on every run.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::string failure;
        std::unique_ptr<Filter> filter = loadFilter(directory + "/" + name, failure);
        if (filter)
            filters.push_back(std::move(filter));
        else
            error += (error.empty() ? "" : "\n") + failure;
    }
    return filters;
}

// Clearing both pointers makes a second call harmless and makes runCommand answer -1 instead of
// jumping into unloaded code.
void unloadFilter(Filter &filter) {
    if (filter.library != nullptr) platform::closeModule(filter.library);
    filter.library = nullptr;
    filter.entry = nullptr;
}

// -1 when the filter has no entry (not loaded).
int32_t runCommand(Filter &filter, const std::vector<Argument> &arguments) {
    if (filter.entry == nullptr) return -1;
    HostArgList *list = newArgList(arguments);
    std::optional<Registration> previous;
    if (const Registration *active = internal::runningRegistration()) previous = *active;
    setActiveRegistration(filter.registration);
    internal::strictBetweenCalls();
    beginOutput();
    const int32_t result = filter.entry(HOST_SELECTOR_OPEN, &filter.stateSlot, list);
    internal::strictBetweenCalls();
    filter.entry(HOST_SELECTOR_EXIT, &filter.stateSlot, nullptr);
    internal::strictBetweenCalls();
    setActiveRegistration(previous);
    freeArgList(list);
    return result;
}

}  // namespace standin
