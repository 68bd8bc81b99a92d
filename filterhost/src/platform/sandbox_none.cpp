// sandbox_none.cpp -- isolated work where the system offers no child process
// of the kind sandbox_linux.cpp makes: the work runs in the program itself,
// without limits (memory running out is then the program's own failure).
#include "sandbox.h"

namespace filterhost::sandbox {

bool isolates() { return false; }

Bytes run(const std::string &, const std::string &, Access,
          const std::function<void(Result &result)> &work, uint64_t) {
    HeldResult result;
    work(result);
    return result.take();
}

}  // namespace filterhost::sandbox
