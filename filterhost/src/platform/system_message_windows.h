// system_message_windows.h -- the text Windows gives for an error code
// (platform_windows.cpp), for the files of the Windows platform layer.
#ifndef FILTERHOST_PLATFORM_SYSTEM_MESSAGE_WINDOWS_H
#define FILTERHOST_PLATFORM_SYSTEM_MESSAGE_WINDOWS_H

#include <windows.h>

#include <string>

namespace filterhost::platform {

// The system's text for an error code, without its line end or full stop.
std::string systemMessage(DWORD code);

}  // namespace filterhost::platform

#endif  // FILTERHOST_PLATFORM_SYSTEM_MESSAGE_WINDOWS_H
