// protocol.cpp -- the argument protocol: a command is a list of (keyword,
// type, value) entries; protoMatch hands the caller fresh copies of values.
#include <cstring>

#include "hostinternal.h"
#include "rizodova/running.h"

// Looks up typed values in an argument list on behalf of a filter. newArgList builds the list,
// protoGetResult gives a view of it, and protoMatch searches through that view and copies out the
// value found. The view lives inside the list, so freeArgList ends both.
struct HostProtoResult {
    const HostArgList *list;
};

struct HostArgList {
    std::vector<standin::Argument> arguments;
    HostProtoResult parsed{nullptr};
};

namespace standin::internal {

namespace {

int gProtoReturns = 0;

HostProtoResult *protoGetResultImpl(HostArgList *args) {
    if (args == nullptr) return nullptr;
    // Set on each call, so asking again for the same list returns the same record.
    args->parsed.list = args;
    return &args->parsed;
}

// Stores a copy of the value in `out`; false when no copy could be made.
bool deliver(const Argument &argument, void *out) {
    if (argument.type == HOST_ARG_TEXT) {
        char *text = allocateText(argument.text.data(), argument.text.size());
        if (text == nullptr) return false;
        *static_cast<char **>(out) = text;
        return true;
    }
    // Reached for every type but text, so protoMatchImpl must reject unknown types first. The
    // array is new, but its entries still point at the same shapes.
    HostShape **array = allocateArray(argument.shapes.size());
    if (array == nullptr) return false;
    // An empty list still delivers a non-null array of length 0; its data() may be null, which
    // memcpy must not get.
    if (!argument.shapes.empty())
        std::memcpy(array, argument.shapes.data(), argument.shapes.size() * sizeof(HostShape *));
    *static_cast<HostShape ***>(out) = array;
    return true;
}

int32_t protoMatchImpl(HostProtoResult *result, const char *keyword, int32_t type, void *out) {
    if (result == nullptr || result->list == nullptr || keyword == nullptr || out == nullptr)
        return 0;
    if (type != HOST_ARG_TEXT && type != HOST_ARG_ARRAY) return 0;
    // The first entry matching both type and keyword decides: if its copy fails, later duplicates
    // are not tried.
    for (const Argument &argument : result->list->arguments)
        if (argument.type == type && argument.keyword == keyword) {
            try {
                return deliver(argument, out) ? 1 : 0;
            } catch (...) {
                return 0;
            }
        }
    return 0;
}

// Releases nothing; the count is read through protoReturns.
void protoReturnImpl() { ++gProtoReturns; }

}  // namespace

void resetProtocol() { gProtoReturns = 0; }

}  // namespace standin::internal

using namespace standin::internal;

extern "C" {
HostProtoResult *(*_TRUN_protoGetResult)(HostArgList *) = protoGetResultImpl;
int32_t (*_TRUN_protoMatch)(HostProtoResult *, const char *, int32_t, void *) = protoMatchImpl;
void (*_TRUN_protoReturn)(void) = protoReturnImpl;
}

namespace standin {

HostArgList *newArgList(const std::vector<Argument> &arguments) {
    auto *list = new HostArgList;
    list->arguments = arguments;
    return list;
}

void freeArgList(HostArgList *list) { delete list; }

int protoReturns() { return internal::gProtoReturns; }

}  // namespace standin
