// output_guard.h -- what keeps an output whole whatever ends the program:
// the temporary file an output is written to, its removal on a signal or a
// failure, the signals' dispositions, and the identity checks made before
// anything is read.  The system calls behind it are the platform layer's.
#ifndef FILTERHOST_OUTPUT_GUARD_H
#define FILTERHOST_OUTPUT_GUARD_H

#include <string>
#include <vector>

namespace filterhost {

// SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2,
// SIGXCPU, SIGVTALRM and SIGPROF remove every temporary file and folder that
// exists and end the program with status 128 + the signal's number, saying
// nothing; SIGXFSZ is ignored, so a write past a file-size limit fails as a
// write error.
void guardSignals();

// Removes every temporary file that exists (the program is about to end).
void removeTemporaryFiles();

// A unique new file "PATH.XXXXXX" beside the file it will replace; removed
// when the object goes unless it was committed.  Signals are held off while
// it is created, so no signal leaves it behind.
class TemporaryFile {
   public:
    explicit TemporaryFile(const std::string &beside);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // "" when the file was made, else the problem.
    const std::string &problem() const { return problem_; }
    const std::string &path() const { return path_; }
    int descriptor() const { return fd_; }
    // Flushes the file to the disk and closes it; "" or the problem.
    std::string finish();
    // Closes the file without flushing it (another writer opens it by name).
    void close();
    // Renames the file over `target`.  An existing regular file's permission
    // bits are kept; a new file gets 0666 less the umask.  "" or the problem
    // (the temporary file is then removed).
    std::string commitOver(const std::string &target);

   private:
    std::string path_;
    std::string problem_;
    int fd_ = -1;
    int slot_ = -1;
};

// A new private folder (mode 0700) "filterhost-XXXXXX" in the system's
// temporary folder ($TMPDIR, else /tmp; $TEMP, else $TMP on Windows),
// removed with the files in it when the object goes, on a failure or on a
// signal, like a temporary file.
class TemporaryFolder {
   public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::string &problem() const { return problem_; }
    const std::string &path() const { return path_; }

   private:
    std::string path_;
    std::string problem_;
    int slot_ = -1;
};

// The file an output names: a symbolic link is followed to the file it
// names (also when that file does not exist yet), so that writing the file
// leaves the link a link.  Other paths are returned as they are.
std::string resolveOutputPath(const std::string &output);

// Why an output (or a file written beside it) is refused before anything
// is read, or "": a backslash in its name or in the target of a link on the
// way (where a backslash is no separator), a link that is not followed
// (platform::linkRefusal).  Said as "PATH: REASON".
std::string outputRefusal(const std::string &output);

// The inputs of the command, so that no file written beside an output
// replaces one of them.
void rememberInputs(const std::vector<std::string> &inputs);
// One more file read (a material library, an image a model names).
void rememberInput(const std::string &path);
bool isInput(const std::string &path);

// True when both paths name the same existing file (device and inode, links
// followed).
bool sameFile(const std::string &a, const std::string &b);

// True when the path names something other than a regular file or a
// missing file (a device, a pipe, a folder): written in place.
bool isSpecialFile(const std::string &path);

}  // namespace filterhost

#endif  // FILTERHOST_OUTPUT_GUARD_H
