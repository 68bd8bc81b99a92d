// shape_attributes.cpp -- corner attributes beside host shapes.
#include "shape_attributes.h"

#include <map>
#include <set>

#include "host/standin.h"
#include "session.h"

namespace filterhost {
namespace {

// The attributes, and the arrays of the shape they were kept for: a shape
// freed since and another made at its address do not take them.
struct Kept {
    std::shared_ptr<CornerAttributes> attributes;
    const float *vertices = nullptr;
    const int32_t *faceList = nullptr;
};

std::map<const HostShape *, Kept> &registry() {
    static std::map<const HostShape *, Kept> kept;
    return kept;
}

// Walks the records and the host shapes built from them side by side.
void attach(const ShapeData &data, const HostShape *shape,
            std::vector<std::shared_ptr<CornerAttributes>> &attributes, size_t &next, int depth) {
    if (!shape) return;
    if (data.status & HOST_STATUS_GROUP) {
        const HostShape *child = shape->firstChild;
        for (const ShapeData &member : data.children) {
            if (!child || depth >= kMaxGroupDepth) return;
            attach(member, child, attributes, next, depth + 1);
            child = child->nextSibling;
        }
        return;
    }
    if (next < attributes.size()) {
        if (attributes[next] && !attributes[next]->empty())
            registry()[shape] = {std::move(attributes[next]), shape->vertices, shape->faceList};
        ++next;
    }
}

using Found = std::map<std::string, std::set<std::string>>;  // names of values, by input

// What one visible shape and everything below it carry.
void collect(const HostShape &shape, int depth, Found &found) {
    if (shape.status & HOST_STATUS_HIDDEN) return;
    if (const CornerAttributes *kept = cornerAttributes(&shape)) {
        auto &names = found[kept->source];
        if (!kept->coordinates.empty()) names.insert("texture coordinates");
        if (!kept->normals.empty()) names.insert("normals");
        if (!kept->colours.empty()) names.insert("vertex colours");
    }
    if (!(shape.status & HOST_STATUS_GROUP) || depth >= kMaxGroupDepth) return;
    int64_t siblings = 0;
    for (const HostShape *child = shape.firstChild; child && siblings < kMaxCount;
         child = child->nextSibling, ++siblings)
        collect(*child, depth + 1, found);
}

}  // namespace

void keepCornerAttributes(const SceneData &scene, size_t firstNew,
                          std::vector<std::shared_ptr<CornerAttributes>> attributes) {
    const std::vector<HostShape *> top = standin::topLevel();
    size_t next = 0;
    for (size_t i = 0; i < scene.shapes.size() && firstNew + i < top.size(); ++i)
        attach(scene.shapes[i], top[firstNew + i], attributes, next, 1);
}

const CornerAttributes *cornerAttributes(const HostShape *shape) {
    auto found = registry().find(shape);
    if (found == registry().end() || found->second.vertices != shape->vertices ||
        found->second.faceList != shape->faceList)
        return nullptr;
    return found->second.attributes.get();
}

void warnAttributesNotKept(const std::string &extension,
                           const std::optional<std::vector<HostShape *>> &shapes) {
    if (registry().empty()) return;
    Found what;
    for (HostShape *shape : shapes ? *shapes : standin::topLevel())
        if (shape) collect(*shape, 1, what);
    for (const auto &[source, names] : what) {
        std::string list;
        // In a fixed order: texture coordinates, normals, vertex colours.
        for (const char *name : {"texture coordinates", "normals", "vertex colours"})
            if (names.count(name)) list += (list.empty() ? "" : ", ") + std::string(name);
        report("warning: " + source + ": " + list + " are not kept in " + extension + " files");
    }
}

}  // namespace filterhost
