// module_windows.cpp -- plug-in DLLs through LoadLibrary; their resources
// are read from the DLL's resource section (FindResourceEx, LoadResource,
// SizeofResource).  A resource's language is its LANGID (1036 is French,
// France).
#include "platform/module.h"

#include <windows.h>

namespace standin::platform {

namespace {

// The system's text for an error code, without its line end.
std::string systemMessage(DWORD code) {
    char *text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string message =
        length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

}  // namespace

bool isModuleName(const std::string &fileName) {
    static const char suffix[] = ".dll";
    // sizeof counts the terminating zero, so 5 - 1 gives the 4 characters to compare.
    const std::size_t length = sizeof suffix - 1;
    if (fileName.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = fileName[fileName.size() - length + i];
        // Only A to Z are folded, independent of the locale: "VOR.DLL" and "vor.Dll" both match.
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != suffix[i]) return false;
    }
    return true;
}

void *openModule(const std::string &path, std::string &reason) {
    // No error dialog for a library that cannot be loaded.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Given an absolute path, the altered search looks for the DLL's own dependencies in the DLL's
    // folder instead of the program's.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Read at once, because the SetErrorMode call that follows, or any later system call, may
    // replace the thread's last error.
    const DWORD error = GetLastError();
    SetErrorMode(previous);
    if (module == nullptr) reason = systemMessage(error);
    return reinterpret_cast<void *>(module);
}

void *moduleSymbol(void *module, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void closeModule(void *module) { FreeLibrary(static_cast<HMODULE>(module)); }

std::optional<std::string> moduleResource(void *module, const std::string &type,
                                          const std::string &name, int32_t language) {
    // A LANGID has 16 bits. Without this test the cast below would wrap, and 66572 (65536 + 1036)
    // would find the resource for 1036.
    if (language < 0 || language > 0xffff) return std::nullopt;
    HMODULE library = static_cast<HMODULE>(module);
    HRSRC found = FindResourceExA(library, type.c_str(), name.c_str(), static_cast<WORD>(language));
    if (found == nullptr) return std::nullopt;
    const DWORD size = SizeofResource(library, found);
    HGLOBAL loaded = LoadResource(library, found);
    // The pointer leads into the loaded module and needs no release, but it is valid only while
    // the library stays loaded; the return below therefore copies the bytes.
    const void *bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return size == 0 ? std::optional<std::string>("") : std::nullopt;
    return std::string(static_cast<const char *>(bytes), size);
}

}  // namespace standin::platform
