// interchange_formats.cpp -- the formats Assimp reads and writes, its
// progress shown like the host's wait dialog, and the file systems handed
// to it.
#include "interchange.h"
#include "interchange_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <unistd.h>

#include <assimp/DefaultIOSystem.h>
#include <assimp/Exporter.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/Importer.hpp>
#include <assimp/importerdesc.h>
#include <assimp/version.h>

#include "filtershell/material_library.h"
#include "session.h"

namespace filterhost {
namespace {

// "*.3ds;*.obj" -> {".3ds", ".obj"}
std::set<std::string> readExtensions() {
    Assimp::Importer importer;
    std::string list;
    importer.GetExtensionList(list);
    std::set<std::string> extensions;
    size_t start = 0;
    // For "*.3ds;*.obj" the first pass finds end 5, takes "*.3ds" and resumes at 6; the second
    // finds no further ';', so end becomes the length 11 and start 12 ends the loop.
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        // Dropping the '*' leaves the dotted, lower-case form used as the key everywhere here. A
        // bare "*." is skipped, and the set absorbs repeats.
        if (item.rfind("*.", 0) == 0 && item.size() > 2) extensions.insert(lowered(item.substr(1)));
        start = end + 1;
    }
    return extensions;
}

// The description of the importer that reads an extension.
std::string importerName(const std::string &extension) {
    Assimp::Importer importer;
    const size_t index = importer.GetImporterIndex(extension.c_str());
    // Assimp returns size_t(-1) when no importer handles the extension.
    if (index == size_t(-1)) return "";
    const aiImporterDesc *description = importer.GetImporterInfo(index);
    return description && description->mName ? description->mName : "";
}

// Written formats whose exporter fails a round trip of the test models are
// not offered: the pbrt-v4 exporter crashes on them.  ".json" is the scene
// document's extension, never the library's JSON dump.
bool offeredForWriting(const std::string &extension) {
    return extension != ".pbrt" && extension != ".json";
}

const std::vector<InterchangeFormat> &formats() {
    // Built once, on the first call. The map joins the reading and writing sides of an extension
    // into one entry and leaves the result sorted by extension.
    static const std::vector<InterchangeFormat> list = [] {
        std::map<std::string, InterchangeFormat> byExtension;
        for (const std::string &extension : readExtensions()) {
            InterchangeFormat &format = byExtension[extension];
            format.extension = extension;
            format.description = importerName(extension);
            format.reads = true;
        }
        Assimp::Exporter exporter;
        for (size_t i = 0; i < exporter.GetExportFormatCount(); ++i) {
            const aiExportFormatDesc *description = exporter.GetExportFormatDescription(i);
            if (!description || !description->fileExtension) continue;
            // Assimp gives export extensions without a dot; it is added so that the key meets the
            // one from readExtensions().
            const std::string extension =
                std::string(".").append(lowered(description->fileExtension));
            if (!offeredForWriting(extension)) continue;
            InterchangeFormat &format = byExtension[extension];
            format.extension = extension;
            // Several exporters can share an extension. The first one replaces the importer's
            // description, and later ones are used only while the description is still empty.
            if (!format.writes || format.description.empty())
                format.description = description->description ? description->description : "";
            format.writes = true;
        }
        std::vector<InterchangeFormat> result;
        for (auto &[extension, format] : byExtension) result.push_back(format);
        return result;
    }();
    return list;
}

// The extensions read and written, without the descriptions that only
// `filters` shows: one importer and one exporter made, where the list of
// formats makes an importer for every extension.
struct Extensions {
    std::set<std::string> reads, writes;
};

const Extensions &extensions() {
    static const Extensions found = [] {
        Extensions extensions;
        extensions.reads = readExtensions();
        Assimp::Exporter exporter;
        for (size_t i = 0; i < exporter.GetExportFormatCount(); ++i) {
            const aiExportFormatDesc *description = exporter.GetExportFormatDescription(i);
            if (!description || !description->fileExtension) continue;
            const std::string extension =
                std::string(".").append(lowered(description->fileExtension));
            // The same filter as in formats(), so that interchangeWrites() and the listed formats
            // agree.
            if (offeredForWriting(extension)) extensions.writes.insert(extension);
        }
        return extensions;
    }();
    return found;
}

// The largest file written (through memory): 4 GiB.
constexpr size_t kMostCaptured = size_t{1} << 32;

// A file written in memory; on close its bytes go to the capturing system.
class CaptureStream : public Assimp::IOStream {
   public:
    // Only a reference is kept, so the string must outlive the stream.
    CaptureStream(std::string &target) : target_(target) {}
    size_t Read(void *, size_t, size_t) override { return 0; }
    size_t Write(const void *buffer, size_t size, size_t count) override {
        // Dividing avoids an overflow in size * count: with size 4, the largest count accepted is
        // 2^30.
        if (size == 0 || count > kMostCaptured / size) return 0;
        const size_t bytes = size * count;
        // The subtraction cannot wrap, because bytes is already known to be at most kMostCaptured.
        if (bytes == 0 || at_ > kMostCaptured - bytes) return 0;
        // Grows only when the write passes the end, so rewriting an earlier part keeps what
        // follows. With 10 bytes held, a seek to 16 and a write of 4 give 20 bytes, of which 10 to
        // 15 are zero.
        if (target_.size() < at_ + bytes) target_.resize(at_ + bytes);
        std::memcpy(target_.data() + at_, buffer, bytes);
        at_ += bytes;
        // Counts items, not bytes, as fwrite does.
        return count;
    }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        // Past the end is allowed: a write there fills the gap with zeros.
        size_t base = origin == aiOrigin_SET ? 0 : origin == aiOrigin_CUR ? at_ : target_.size();
        // Tested before adding, so the sum cannot wrap; a refused seek leaves the position where
        // it was.
        if (offset > kMostCaptured || base > kMostCaptured - offset) return aiReturn_FAILURE;
        at_ = base + offset;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return at_; }
    size_t FileSize() const override { return target_.size(); }
    void Flush() override {}

   private:
    std::string &target_;
    size_t at_ = 0;
};

}  // namespace

// ---- the formats ------------------------------------------------------------

std::string interchangeUnavailable() { return ""; }

std::string interchangeVersion() {
    return std::to_string(aiGetVersionMajor()) + "." + std::to_string(aiGetVersionMinor()) + "." +
           std::to_string(aiGetVersionPatch());
}

std::vector<InterchangeFormat> interchangeFormats() { return formats(); }

// The extension needs its leading dot; case does not matter. Asks extensions() rather than
// formats() to avoid making an importer per extension.
bool interchangeReads(const std::string &extension) {
    return extensions().reads.count(lowered(extension)) > 0;
}

bool interchangeWrites(const std::string &extension) {
    return extensions().writes.count(lowered(extension)) > 0;
}

std::string lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can become.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

rt_scene *librarySceneOrFail() {
    rt_scene *scene = filtershell::currentMaterialLibrary();
    if (!scene) fail("the host has no material library");
    return scene;
}

// ---- progress -------------------------------------------------------------------

namespace {
constexpr int kBarWidth = 30;
}

// Draws only when stderr is a terminal, so redirected output gets no carriage returns or partial
// bars.
ProgressBar::ProgressBar(std::string message, bool quiet)
    : message_(std::move(message)), draws_(!quiet && isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    // A bar that was never drawn leaves no output at all. Otherwise it is brought to 100 and its
    // line ended, so later messages start on a fresh one.
    if (drawn_) {
        Update(1.0f);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

bool ProgressBar::Update(float percentage) {
    if (!draws_) return true;
    // The negated test also sends NaN to 0, since every ordered comparison with NaN is false and
    // converting NaN to int is undefined.
    const float clamped = !(percentage >= 0.0f) ? 0.0f : percentage > 1.0f ? 1.0f : percentage;
    const int step = int(clamped * 100.0f);
    // Redrawn at most ten times a second, and always at the end.
    const auto now = std::chrono::steady_clock::now();
    // An unchanged step is never redrawn. The time limit spares the first drawing and step 100, so
    // the final state is not lost to it.
    if (step == shown_ ||
        (step < 100 && drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100)))
        return true;
    shown_ = step;
    lastDrawn_ = now;
    char bar[kBarWidth + 1];
    // Rounds down: step 50 fills 15 of 30 cells and step 99 fills 29, so the bar is full only at
    // 100.
    const int filled = step * kBarWidth / 100;
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r%s [%s] %d/100", message_.c_str(), bar, step);
    std::fflush(stderr);
    drawn_ = true;
    return true;
}

// ---- file systems -----------------------------------------------------------------

AliasFileSystem::AliasFileSystem(std::string alias, std::string path)
    : alias_(std::move(alias)), path_(std::move(path)) {}

// Only an exact match of the alias is redirected to path_; other names pass through unchanged, and
// null becomes an empty name.
std::string AliasFileSystem::resolve(const char *file) const {
    return file && alias_ == file ? path_ : std::string(file ? file : "");
}

bool AliasFileSystem::Exists(const char *file) const {
    return ::access(resolve(file).c_str(), F_OK) == 0;
}

Assimp::IOStream *AliasFileSystem::Open(const char *file, const char *mode) {
    // The local system serves only to open the file; the returned stream does not depend on it and
    // is released through Close().
    Assimp::DefaultIOSystem system;
    return system.Open(resolve(file).c_str(), mode);
}

void AliasFileSystem::Close(Assimp::IOStream *stream) { delete stream; }

// A file counts as existing from the moment it is opened, even before anything is written.
bool CaptureFileSystem::Exists(const char *file) const { return file && files_.count(file) > 0; }

Assimp::IOStream *CaptureFileSystem::Open(const char *file, const char *mode) {
    // Any mode containing 'r' is refused, "r+" included: captured files can be written but not
    // read back through this system.
    if (!file || !mode || std::strchr(mode, 'r')) return nullptr;
    // The entry is made on opening, so a file never written to still appears as an empty one, and
    // opening a name again discards its earlier bytes.
    std::string &target = files_[file];
    target.clear();
    return new CaptureStream(target);
}

// Nothing is copied here: CaptureStream writes straight into the string held in files_, which
// stays after the stream is deleted.
void CaptureFileSystem::Close(Assimp::IOStream *stream) { delete stream; }

}  // namespace filterhost
