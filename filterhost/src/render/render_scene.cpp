// render_scene.cpp -- `filterhost render IN... OUT.png`: the host scene's
// visible shapes drawn from the file's view or a framing view, through the
// OpenGL renderer (render_gl.h), into a PNG image.
//
// View rules: --view auto (the default) takes the view the inputs set (the
// host's view differs from its default), else frames the meshes' bounding
// box from its front-right-top corner (kFramingDirection) with the host's
// field of view, y up; --view file takes the host's view as it is; a view
// given as nine numbers is used as given.  The depth range is fitted to the
// bounding box along the view direction.
#include "render_scene.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "command_texture.h"
#include "file_output.h"
#include "host/standin.h"
#include "output_guard.h"
#include "platform.h"
#include "scene_data.h"
#include "scene_files.h"
#include "session.h"

namespace filterhost {
namespace {

using Vector = std::array<float, 3>;

Vector minus(const Vector &a, const Vector &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

float dot(const Vector &a, const Vector &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vector cross(const Vector &a, const Vector &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vector unit(const Vector &a) {
    const float length = std::sqrt(dot(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

std::string trimmed(const std::string &text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The bounding box of the finite vertices; false when there are none.
bool boundingBox(const std::vector<RenderMesh> &meshes, Vector &low, Vector &high) {
    const float huge = std::numeric_limits<float>::infinity();
    low = {huge, huge, huge};
    high = {-huge, -huge, -huge};
    bool any = false;
    for (const RenderMesh &mesh : meshes)
        for (size_t i = 0; i + 2 < mesh.positions.size(); i += 3) {
            const float *p = &mesh.positions[i];
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
            any = true;
        }
    return any;
}

// Near and far planes that hold the box seen from the camera.
void fitDepth(RenderCamera &camera, const Vector &low, const Vector &high) {
    const Vector direction = minus(camera.target, camera.eye);
    const float length = std::sqrt(dot(direction, direction));
    const Vector forward{direction[0] / length, direction[1] / length, direction[2] / length};
    float nearest = std::numeric_limits<float>::infinity(), farthest = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector point{corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1],
                           corner & 4 ? high[2] : low[2]};
        const float depth = dot(minus(point, camera.eye), forward);
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    if (!(farthest > 0.0f) || !std::isfinite(farthest)) {
        camera.nearPlane = 0.1f;  // all of it behind the eye: nothing is seen
        camera.farPlane = 1.0f;
        return;
    }
    camera.farPlane = farthest * 1.01f + 1e-6f;
    // A depth buffer of 24 bits holds a range of about 1:10^4 well.
    camera.nearPlane = std::max(nearest * 0.99f, camera.farPlane * 1e-4f);
}

}  // namespace

std::array<std::array<float, 3>, 3> parseViewVectors(const std::string &text) {
    std::array<std::array<float, 3>, 3> view{};
    size_t start = 0;
    for (int n = 0; n < 9; ++n) {
        size_t end = text.find(',', start);
        if ((end == std::string::npos) != (n == 8))
            usageError("--view: \"" + text +
                       "\" is not auto, file or nine numbers "
                       "EX,EY,EZ,TX,TY,TZ,UX,UY,UZ (eye, target, up)");
        const std::string part =
            trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        float value = 0.0f;
        auto [stop, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc() || stop != part.data() + part.size() ||
            !std::isfinite(value))
            usageError("--view: \"" + part + "\" (number " + std::to_string(n + 1) +
                       ") is not a number");
        view[size_t(n / 3)][size_t(n % 3)] = value;
        start = end + 1;
    }
    const Vector direction = minus(view[1], view[0]);
    const float length = std::sqrt(dot(direction, direction));
    if (!(length > 0.0f) || !std::isfinite(length)) usageError("--view: the eye is the target");
    const float up = std::sqrt(dot(view[2], view[2]));
    const Vector side = cross(direction, view[2]);
    if (!(up > 0.0f) || !(std::sqrt(dot(side, side)) > 1e-6f * length * up))
        usageError("--view: the up direction lies along the view direction");
    return view;
}

RenderSettings parseRenderArguments(const std::vector<std::string> &files,
                                    const std::optional<std::string> &size,
                                    const std::optional<std::string> &view,
                                    const std::optional<std::string> &background) {
    if (files.size() < 2) usageError("render: give the inputs and then the PNG file to write");
    RenderSettings settings;
    settings.inputs.assign(files.begin(), files.end() - 1);
    settings.output = files.back();
    const std::string &out = settings.output;
    std::string extension = out.size() >= 4 ? out.substr(out.size() - 4) : "";
    for (char &c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".png")
        usageError(out + ": the picture is written as a PNG image; give a name ending in .png");
    if (!platform::kBackslashSeparatesFolders && out.find('\\') != std::string::npos)
        usageError(out +
                   ": a backslash in a file name is not supported (the host takes it "
                   "for a folder separator)");
    if (size) parseImageSize(*size, settings.width, settings.height, kMaxRenderSide);
    if (view) {
        const std::string choice = trimmed(*view);
        if (choice == "auto")
            settings.view = ViewChoice::Automatic;
        else if (choice == "file")
            settings.view = ViewChoice::File;
        else {
            settings.view = ViewChoice::Given;
            settings.givenView = parseViewVectors(choice);
        }
    }
    if (background) {
        float colour[3] = {};
        if (!toColour(trimmed(*background), colour))
            usageError("--background: \"" + *background + "\" is not a colour #RRGGBB");
        for (int i = 0; i < 3; ++i)
            settings.background[size_t(i)] = uint8_t(std::lround(colour[i] * 255.0f));
    }
    return settings;
}

RenderCamera chooseCamera(const std::vector<RenderMesh> &meshes, const RenderSettings &settings,
                          const HostView &fileView, bool fileHasView) {
    RenderCamera camera;
    const bool usable = fileView.fieldOfView > 1.0f && fileView.fieldOfView < 179.0f;
    camera.fieldOfView = usable ? fileView.fieldOfView : kRenderFieldOfView;
    Vector low, high;
    const bool anything = boundingBox(meshes, low, high);
    if (settings.view == ViewChoice::Given) {
        camera.eye = settings.givenView[0];
        camera.target = settings.givenView[1];
        camera.up = settings.givenView[2];
    } else if (settings.view == ViewChoice::File || (fileHasView && anything)) {
        for (int i = 0; i < 3; ++i) {
            camera.eye[i] = fileView.eye[i];
            camera.target[i] = fileView.target[i];
            camera.up[i] = fileView.up[i];
        }
        // A view no camera can take (the eye on the target, up along the
        // view) is a damaged file's: the framing view is taken instead.
        const Vector direction = minus(camera.target, camera.eye);
        const Vector side = cross(direction, camera.up);
        if (!(dot(direction, direction) > 0.0f) || !(dot(side, side) > 0.0f) ||
            !std::isfinite(dot(direction, direction)) || !std::isfinite(dot(side, side))) {
            RenderSettings framing = settings;
            framing.view = ViewChoice::Automatic;
            return chooseCamera(meshes, framing, fileView, false);
        }
    } else {
        if (!anything) return camera;  // nothing to draw: the background only
        const Vector centre{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
        // The nearest eye along the direction from which every corner of
        // the box is inside both fields of view, and a margin.
        const Vector &back = kFramingDirection;  // from the centre toward the eye
        const Vector right = unit(cross(Vector{0.0f, 1.0f, 0.0f}, back));
        const Vector up = cross(back, right);
        const float tanUp = std::tan(camera.fieldOfView * 3.14159265f / 360.0f);
        const float tanRight = tanUp * float(settings.width) / float(settings.height);
        float distance = 0.0f;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector p =
                minus(Vector{corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1],
                             corner & 4 ? high[2] : low[2]},
                      centre);
            distance = std::max({distance, dot(p, back) + std::fabs(dot(p, right)) / tanRight,
                                 dot(p, back) + std::fabs(dot(p, up)) / tanUp});
        }
        distance *= 1.08f;
        if (!(distance > 0.0f) || !std::isfinite(distance)) distance = 1.0f;  // a single point
        for (int i = 0; i < 3; ++i) {
            camera.target[i] = centre[i];
            camera.eye[i] = centre[i] + back[i] * distance;
        }
        camera.up = {0.0f, 1.0f, 0.0f};
    }
    if (anything) fitDepth(camera, low, high);
    return camera;
}

void runRender(Session &session, const RenderSettings &settings) {
    if (std::string why = rendererUnavailable(); !why.empty()) fail(why);
    checkFileKinds(session, settings.inputs, nullptr);
    for (const std::string &input : settings.inputs)
        if (sameFile(input, settings.output)) usageError(settings.output + " is also an input");
    readInputs(session, settings.inputs);
    const HostView view = standin::view();
    const auto &standard = kDefaultView;
    bool fileHasView = false;
    for (int i = 0; i < 3; ++i)
        fileHasView = fileHasView || view.eye[i] != standard[0][size_t(i)] ||
                      view.target[i] != standard[1][size_t(i)] ||
                      view.up[i] != standard[2][size_t(i)];
    std::string png;
    {
        std::vector<RenderMesh> meshes = collectRenderMeshes(standin::topLevel());
        const RenderCamera camera = chooseCamera(meshes, settings, view, fileHasView);
        // The host scene is not needed any more: its memory goes before the
        // drawing needs the driver's.
        standin::reset();
        std::vector<unsigned char> pixels = renderMeshes(std::move(meshes), camera, settings.width,
                                                         settings.height, settings.background);
        png = encodePng(pixels, settings.width, settings.height);
    }
    if (std::string problem = writeFileSafely(settings.output, png); !problem.empty())
        fail("cannot write " + settings.output + ": " + problem);
}

}  // namespace filterhost
