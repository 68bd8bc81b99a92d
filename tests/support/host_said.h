// host_said.h -- what the host's diagnostic service should have been handed:
// the lines a test names when the host offers the service, none under a
// strict host (standin::setStrictHost), which offers no optional service.
#ifndef TESTS_SUPPORT_HOST_SAID_H
#define TESTS_SUPPORT_HOST_SAID_H

#include <string>
#include <vector>

#include "host/standin.h"

inline std::vector<std::string> hostShouldHear(std::vector<std::string> lines) {
    return standin::strictHost() ? std::vector<std::string>{} : lines;
}

// Whether the host offers its optional services (a test of what they do
// is skipped under a strict host).
inline bool hostOffersServices() { return !standin::strictHost(); }

// The host strict, or not, for the life of the guard; then as it was.
class StrictHostFor {
   public:
    explicit StrictHostFor(bool strict) : before_(standin::strictHost()) {
        standin::setStrictHost(strict);
    }
    ~StrictHostFor() { standin::setStrictHost(before_); }
    StrictHostFor(const StrictHostFor &) = delete;
    StrictHostFor &operator=(const StrictHostFor &) = delete;

   private:
    bool before_;
};

#endif  // TESTS_SUPPORT_HOST_SAID_H
