// interchange_support.h -- what the Assimp reading and writing share: the
// progress bar, the file systems handed to the library, the library
// material of a scene.
#ifndef FILTERHOST_INTERCHANGE_SUPPORT_H
#define FILTERHOST_INTERCHANGE_SUPPORT_H

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include <assimp/IOSystem.hpp>
#include <assimp/ProgressHandler.hpp>

#include "rtlib/rtlib.h"
#include "shape_surface.h"

namespace filterhost {

// Progress of a long read or write, drawn like the host's wait dialog
// ("MESSAGE [####......] 40/100") on standard error when it is a terminal
// and the run is not quiet, redrawn at most ten times a second.  The library owns the handler it is given.
class ProgressBar : public Assimp::ProgressHandler {
   public:
    ProgressBar(std::string message, bool quiet);
    ~ProgressBar() override;
    bool Update(float percentage) override;

   private:
    std::string message_;
    bool draws_;
    bool drawn_ = false;
    int shown_ = -1;
    std::chrono::steady_clock::time_point lastDrawn_;
};

// The ordinary file system, except that `alias` opens `path`: a file read
// with a forced format is handed to the library under a name that ends in
// that format's extension.
class AliasFileSystem : public Assimp::IOSystem {
   public:
    AliasFileSystem(std::string alias, std::string path);
    bool Exists(const char *file) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream *Open(const char *file, const char *mode) override;
    void Close(Assimp::IOStream *stream) override;

   private:
    std::string resolve(const char *file) const;
    std::string alias_, path_;
};

// Collects every file the library writes, in memory, by name.
class CaptureFileSystem : public Assimp::IOSystem {
   public:
    bool Exists(const char *file) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream *Open(const char *file, const char *mode) override;
    void Close(Assimp::IOStream *stream) override;
    std::map<std::string, std::string> &files() { return files_; }

   private:
    std::map<std::string, std::string> files_;
};

// The scene context of the host's current window (never null while the
// host is loaded).
rt_scene *librarySceneOrFail();

// Lower case.
std::string lowered(std::string text);

}  // namespace filterhost

#endif  // FILTERHOST_INTERCHANGE_SUPPORT_H
