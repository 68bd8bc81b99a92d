// messages.cpp -- errors, alerts, the wait dialog and the host's own texts.
//
// The stand-in shows no modal alerts: it records every alert and error
// number for the caller (filterhost, tests) to report.  The wait dialog is a
// progress bar on standard error, drawn only when that is a terminal and the
// host is not quiet; every call is recorded either way.
#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "hostinternal.h"

namespace standin::internal {

namespace {

std::vector<int32_t> gAlerts;
std::vector<int32_t> gErrors;
std::vector<WaitEvent> gWaitEvents;
std::vector<std::string> gDiagnostics;
std::vector<ImageProblem> gImageProblems;
std::string gTempMessage;
std::string gWaitMessage;
int32_t gWaitCount = 0;  // steps of the next dialog
bool gQuiet = false;
bool gBarDrawn = false;
bool gSalvageRequested = false;

constexpr int kBarWidth = 30;

bool drawsProgress() { return !gQuiet && isatty(STDERR_FILENO) == 1; }

// The bar is redrawn at most this often (and always for the last step), so
// a long run of small steps costs the terminal next to nothing.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
std::chrono::steady_clock::time_point gLastDrawn;

void drawBar(int32_t step, bool always) {
    if (!drawsProgress()) return;
    const auto now = std::chrono::steady_clock::now();
    if (!always && gBarDrawn && now - gLastDrawn < kRedrawInterval &&
        !(gWaitCount > 0 && step >= gWaitCount))
        return;
    gLastDrawn = now;
    const int32_t count = gWaitCount > 0 ? gWaitCount : 0;
    int filled = 0;
    if (count > 0) {
        const long long done = step < 0 ? 0 : (step >= count ? count : step);
        filled = static_cast<int>(done * kBarWidth / count);
    }
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r%s [%s] %d/%d", gWaitMessage.c_str(), bar, static_cast<int>(step),
                 static_cast<int>(count));
    std::fflush(stderr);
    gBarDrawn = true;
}

// Records never let an exception out to the C caller: a record that cannot
// be stored for want of memory is dropped.
template <typename Record>
void keep(std::vector<Record> &records, Record record) {
    try {
        records.push_back(std::move(record));
    } catch (...) {
    }
}

int32_t alertImpl(int32_t message) {
    keep(gAlerts, message);
    return 1;
}

void initWaitImpl(const char *message) {
    try {
        gWaitMessage = message == nullptr ? "" : message;
    } catch (...) {
        gWaitMessage.clear();
    }
    keep(gWaitEvents, WaitEvent{WaitEvent::Init, gWaitMessage, 0, gWaitCount});
    if (drawsProgress()) {
        std::fprintf(stderr, "%s", gWaitMessage.c_str());
        std::fflush(stderr);
        gBarDrawn = true;
        gLastDrawn = std::chrono::steady_clock::now();
    }
}

void doWaitImpl(int32_t step) {
    keep(gWaitEvents, WaitEvent{WaitEvent::Step, "", step, gWaitCount});
    drawBar(step, false);
}

void closeWaitImpl() {
    keep(gWaitEvents, WaitEvent{WaitEvent::Close, "", 0, gWaitCount});
    if (gBarDrawn) {
        drawBar(gWaitCount, true);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    gBarDrawn = false;
}

struct MessageEntry {
    int32_t number;
    const char *text;
};

// The host's own message table (alert and error numbers the filters use).
constexpr MessageEntry kMessages[] = {
    {5635, "The file could not be written."},
    {13827, "The filter did not understand the command."},
};

}  // namespace

void setWaitCount(int32_t count) { gWaitCount = count; }

void recordImageProblem(const char *image, const std::string &path) {
    try {
        keep(gImageProblems, ImageProblem{image == nullptr ? "" : image, path});
    } catch (...) {
    }
}

void resetMessages() {
    gAlerts.clear();
    gErrors.clear();
    gWaitEvents.clear();
    gDiagnostics.clear();
    gImageProblems.clear();
    gTempMessage.clear();
    gWaitMessage.clear();
    gWaitCount = 0;
    gBarDrawn = false;
    gSalvageRequested = false;
}

}  // namespace standin::internal

using namespace standin::internal;

extern "C" {

int32_t (*_ARUN_alrtAlert)(int32_t) = alertImpl;
void (*_ARUN_InitWait)(const char *) = initWaitImpl;
void (*_ARUN_DoWait)(int32_t) = doWaitImpl;
void (*_ARUN_CloseWait)(void) = closeWaitImpl;

void errSetError(int32_t error) { keep(gErrors, error); }

void StandinDiagnostic(const char *text) {
    if (text == nullptr) return;
    try {
        keep(gDiagnostics, std::string(text));
    } catch (...) {
    }
}

int32_t StandinSalvageRequested(void) { return gSalvageRequested ? 1 : 0; }

// A strict host offers none of them.
const HostServices *HostGetServices(void) {
    static const HostServices services{sizeof(HostServices), StandinDiagnostic,
                                       StandinSalvageRequested};
    return strict() ? nullptr : &services;
}

// The host keeps one message for the dialog; the text stays valid until the
// next call or reset().
const char *msgAddTempMessage(const char *text) {
    try {
        gTempMessage = text == nullptr ? "" : text;
    } catch (...) {
        gTempMessage.clear();
    }
    return gTempMessage.c_str();
}

}  // extern "C"

namespace standin {

std::vector<int32_t> alerts() { return gAlerts; }
std::vector<int32_t> errors() { return gErrors; }
std::vector<WaitEvent> waitEvents() { return gWaitEvents; }
std::vector<std::string> diagnostics() { return gDiagnostics; }
std::vector<ImageProblem> imageProblems() { return gImageProblems; }
void setQuiet(bool quiet) { gQuiet = quiet; }
void setSalvageRequested(bool salvage) { gSalvageRequested = salvage; }

std::string messageText(int32_t number) {
    for (const MessageEntry &entry : kMessages)
        if (entry.number == number) return entry.text;
    return "Unknown message " + std::to_string(number) + ".";
}

}  // namespace standin
