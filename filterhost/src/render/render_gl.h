// render_gl.h -- drawing prepared meshes into an image through OpenGL.
//
// The Linux build draws with OpenGL ES 3 through EGL's surfaceless platform
// of Mesa (render_egl.cpp): no display is needed, the image is drawn into a
// multisampled framebuffer object and resolved.  A build without it (the
// Windows one) links render_none.cpp, which says the command is not
// available.
#ifndef FILTERHOST_RENDER_GL_H
#define FILTERHOST_RENDER_GL_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace filterhost {

// One shape ready to draw: triangles over its vertices in scene space,
// a unit normal per vertex, and its colour from 0 to 1; with an image
// (RGBA, rows from the top), texture coordinates per vertex (v upwards in
// the image, repeating past 0 to 1), and the image's colours take the
// place of the colour; colours per vertex, when given, take it likewise
// (under an image, they tint it).
struct RenderMesh {
    std::vector<float> positions;     // 3 floats per vertex
    std::vector<float> normals;       // 3 floats per vertex
    std::vector<uint32_t> triangles;  // 3 vertex indices per triangle
    std::array<float, 3> colour{};
    std::vector<float> coordinates;    // 2 floats per vertex, or empty
    std::vector<unsigned char> image;  // imageWidth x imageHeight x 4, or empty
    std::vector<float> colours;        // 4 floats per vertex (a solid texture's), or empty
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
};

// A perspective camera: the eye looks at the target, `up` gives the
// image's up direction; the field of view is vertical, in degrees; the
// depth range is [nearPlane, farPlane] along the view direction.
struct RenderCamera {
    std::array<float, 3> eye{}, target{}, up{};
    float fieldOfView = 45.0f;
    float nearPlane = 0.1f;
    float farPlane = 100.0f;
};

// The lights: fixed to the camera, directions toward the light in view
// space (x to the right of the image, y up, z toward the viewer).  A
// surface's shade is its colour times
//   min(1, kAmbient + kKeyStrength * max(0, n.kKey) + kFillStrength * max(0, n.kFill))
// with n its unit normal turned toward the viewer (both sides are lit).
inline constexpr float kAmbient = 0.15f;
inline constexpr float kKeyStrength = 0.7f;
inline constexpr float kFillStrength = 0.25f;
inline constexpr std::array<float, 3> kKey{-0.4472136f, 0.5366563f,
                                           0.7155418f};  // (-5, 6, 8) / |.|
inline constexpr std::array<float, 3> kFill{0.7022469f, -0.1170411f,
                                            0.7022469f};  // (6, -1, 6) / |.|

// Samples per pixel of the anti-aliasing (fewer when the driver has fewer).
inline constexpr int kRenderSamples = 4;

// Largest width and height of a rendered image.
inline constexpr int32_t kMaxRenderSide = 4096;
// Largest width and height of an image drawn on a shape (larger ones leave
// the shape in its colour).
inline constexpr int32_t kMaxRenderTextureSide = 8192;

// "" when images can be drawn in this build, else why not.
std::string rendererUnavailable();

// Draws the meshes over the background (0 to 255), releasing each once the
// driver holds its copy, and returns width x
// height RGBA pixels, rows from the top.  Fails (exit status 1) naming
// what the system refused (no display device, no context, an image too
// large for the driver).
std::vector<unsigned char> renderMeshes(std::vector<RenderMesh> meshes, const RenderCamera &camera,
                                        int32_t width, int32_t height,
                                        const std::array<uint8_t, 3> &background);

}  // namespace filterhost

#endif  // FILTERHOST_RENDER_GL_H
