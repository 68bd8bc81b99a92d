// scene_summary.cpp -- the readable scene description.
#include "scene_summary.h"

#include <charconv>

#include "document_writer.h"

namespace filterhost {
namespace {

// Without a precision argument, std::to_chars gives the shortest text that reads back as the same
// float, whatever the locale: 0.1f gives "0.1". It writes no terminating null, so the string's end
// has to come from result.ptr.
std::string number(float value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string vector3(const std::array<float, 3> &v) {
    std::string text = "(";
    for (size_t i = 0; i < v.size(); ++i) text.append(i == 0 ? "" : ", ").append(number(v[i]));
    return text.append(")");
}

std::string plural(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string describeShape(const ShapeData &shape) {
    bool exact = false;
    std::string line = "\"" + shape.name + "\" " + kindOfStatus(shape.status, exact);
    // With exact false the raw status bits are printed in hex, and the hidden and smoothed words
    // are left out.
    if (!exact) {
        char status[16];
        std::snprintf(status, sizeof status, "0x%X", shape.status);
        line += std::string(" (status ") + status + ")";
    } else {
        if (shape.status & HOST_STATUS_HIDDEN) line += ", hidden";
        if (shape.status & HOST_STATUS_SMOOTHED) line += ", smoothed";
    }
    // The group test comes first, so a group shows only its child count here. A patch's degree is
    // knots - points - 1 (8 knots over 4 points give 3), computed in signed 64 bits so that too
    // few knots cannot wrap. A mesh takes meshCounts when present, because a record captured with
    // CountsOnly has empty arrays; otherwise its flat x, y, z array is divided by 3.
    if (shape.status & HOST_STATUS_GROUP)
        line += ", " + plural(shape.children.size(), "child", "children");
    else if (shape.patch)
        line += ", patch " + std::to_string(shape.patch->nu) + " x " +
                std::to_string(shape.patch->nv) + " points, degree " +
                std::to_string(int64_t(shape.patch->uKnots.size()) - shape.patch->nu - 1) + " x " +
                std::to_string(int64_t(shape.patch->vKnots.size()) - shape.patch->nv - 1);
    else
        line +=
            ", " +
            plural(shape.meshCounts ? (*shape.meshCounts)[0] : shape.vertices.size() / 3, "vertex",
                   "vertices") +
            ", " +
            plural(shape.meshCounts ? (*shape.meshCounts)[1] : shape.faces.size(), "face", "faces");
    if (!shape.pairWords.empty())
        line += ", " + plural(shape.pairWords.size() / 2, "pair", "pairs");
    if (shape.colour)
        line += ", colour (" + std::to_string((*shape.colour)[0]) + ", " +
                std::to_string((*shape.colour)[1]) + ", " + std::to_string((*shape.colour)[2]) +
                ")";
    if (shape.render)
        line += ", render colour " + vector3(shape.render->colour) + " angle " +
                number(shape.render->angle);
    if (!shape.material.empty()) line += ", material \"" + shape.material + "\"";
    if (shape.keptInPart) line += ", kept in part";
    return line;
}

// Writes a parent before its members, two spaces deeper per level: depth 0 is indented by 2, depth
// 1 by 4.
void summariseShapes(const std::vector<ShapeData> &shapes, int depth, std::string &text) {
    for (const ShapeData &shape : shapes) {
        text += std::string(size_t(depth) * 2 + 2, ' ') + describeShape(shape) + "\n";
        summariseShapes(shape.children, depth + 1, text);
    }
}

}  // namespace

std::string summariseScene(const SceneData &scene) {
    std::string text;
    streamSceneSummary(
        scene, scene.shapes.size(), [&](std::size_t i) { return scene.shapes[i]; },
        [&](std::string_view piece) {
            text += piece;
            return true;
        });
    return text;
}

void streamSceneSummary(const SceneData &scene, std::size_t count,
                        const std::function<ShapeData(std::size_t)> &shape,
                        const std::function<bool(std::string_view)> &write) {
    // This is a threshold, not a limit: the size is tested only after a whole top-level shape, so
    // a large group can make a longer piece.
    constexpr std::size_t kPiece = 64 * 1024;
    const auto &view = scene.view ? *scene.view : kDefaultView;
    std::string text = "view: eye " + vector3(view[0]) + ", target " + vector3(view[1]) + ", up " +
                       vector3(view[2]) + "\n";
    text += plural(count, "shape", "shapes") + ":\n";
    for (std::size_t i = 0; i < count; ++i) {
        summariseShapes({shape(i)}, 0, text);
        if (text.size() >= kPiece) {
            // A refused piece ends the work at once, skipping the final write below.
            if (!write(text)) return;
            text.clear();
        }
    }
    // Sends the remainder, which is the header alone when count is 0. It may be empty if the last
    // shape has just filled a piece, so `write` must accept empty text.
    write(text);
}

}  // namespace filterhost
