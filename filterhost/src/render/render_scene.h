// render_scene.h -- what `filterhost render` draws: the host scene's
// visible shapes as meshes, and the camera its options and the scene give.
// Declared here so that tests can drive the pieces without the command line.
#ifndef FILTERHOST_RENDER_SCENE_H
#define FILTERHOST_RENDER_SCENE_H

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/types.h"
#include "render_gl.h"

namespace filterhost {

// The field of view of a framing view, and of a file's view when the host
// gives none that is usable: the host's own, in degrees.
inline constexpr float kRenderFieldOfView = 45.0f;

// The direction from a scene's centre toward the eye of the framing view:
// the front-right-top corner (x right, y up, z toward the front).
inline constexpr std::array<float, 3> kFramingDirection{0.5773503f, 0.5773503f, 0.5773503f};

enum class ViewChoice {
    Automatic,  // the file's view when the inputs gave one, else a framing view
    File,       // the host's current view, whatever it is
    Given,      // eye, target and up from the command line
};

// The checked options of the command.
struct RenderSettings {
    std::vector<std::string> inputs;
    std::string output;
    int32_t width = 512;
    int32_t height = 512;
    ViewChoice view = ViewChoice::Automatic;
    std::array<std::array<float, 3>, 3> givenView{};  // eye, target, up
    std::array<uint8_t, 3> background{48, 48, 48};
};

// Checks the options as they stand on the line ("" or absent: not given);
// a usage error names the first that is wrong.  `files` is IN... OUT.png.
RenderSettings parseRenderArguments(const std::vector<std::string> &files,
                                    const std::optional<std::string> &size,
                                    const std::optional<std::string> &view,
                                    const std::optional<std::string> &background);

// Parses "EX,EY,EZ,TX,TY,TZ,UX,UY,UZ" (eye, target, up); a usage error when
// malformed, when the eye is the target or when up lies along the view.
std::array<std::array<float, 3>, 3> parseViewVectors(const std::string &text);

// The visible shapes of the host scene as meshes: hidden shapes and all
// below them left out, groups walked, each leaf made as the interchange
// writer makes its meshes: the polygons the host's Generate_New gives
// (patches tessellated by the host) in scene space, triangles by ear
// clipping, normals from the host's smoothing, the display colour, and the
// image of the material's first image mapping with its texture
// coordinates.  Empty in a build without a renderer.
std::vector<RenderMesh> collectRenderMeshes(const std::vector<HostShape *> &topLevel);

// The camera for the meshes: the view the settings choose, with a depth
// range that holds the meshes' bounding box.  `fileView` is the host's view
// and whether the inputs set it (it differs from the host's default).
RenderCamera chooseCamera(const std::vector<RenderMesh> &meshes, const RenderSettings &settings,
                          const HostView &fileView, bool fileHasView);

// The whole command: reads the inputs, draws and writes the PNG through a
// temporary file beside the output.
struct Session;
void runRender(Session &session, const RenderSettings &settings);

}  // namespace filterhost

#endif  // FILTERHOST_RENDER_SCENE_H
