// command_texture.h -- `filterhost texture OUT.png`: renders a procedural 2D
// texture of the material library into a PNG image.  The pieces are
// declared here so that tests can drive them without the command line.
#ifndef FILTERHOST_COMMAND_TEXTURE_H
#define FILTERHOST_COMMAND_TEXTURE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct rt_scene;
struct rt_texture2d;

namespace filterhost {

// Largest width and largest height of a rendered image.
inline constexpr int32_t kMaxTextureSide = 8192;
// Most octaves that --detail asks for; further octaves add nothing a float
// can hold.
inline constexpr double kMaxTextureDetail = 32.0;

// One colour-map entry as given on the command line.
struct ColormapEntry {
    float position = 0.0f;
    float colour[3]{};  // red, green, blue, 0 to 1
    float alpha = 1.0f;
    int32_t interpolation = 1;  // 1 linear, 2 hold up to the next entry
};

// The options of the command as they stand on the line; an empty optional
// is an option not given.
struct TextureArguments {
    std::string output;
    std::optional<std::string> pattern, scale, turbulence, detail, bias, gain;
    std::optional<std::string> colormap, size, mode;
};

// The checked options.  Fields not given keep the texture's own defaults;
// without a colour map the texture keeps the scene's default map.
struct TextureSettings {
    std::string output;
    std::optional<int32_t> pattern;
    std::optional<double> scale, turbulence, detail, bias, gain;
    std::optional<std::vector<ColormapEntry>> colormap;
    int32_t width = 256;
    int32_t height = 256;
    int32_t mode = 1;  // 1: alpha from the colour map; 2: alpha 0
};

// Parses "POS:#RRGGBB[:ALPHA[:INTERP]],..." (INTERP "linear" or "1",
// "hold" or "2");
// an empty text is a map without entries.  Throws a usage error naming
// the entry and what is wrong with it.
std::vector<ColormapEntry> parseColormap(const std::string &text);

// Parses "WxH"; both sides from 2 to `maxSide`.  Throws a usage error.
void parseImageSize(const std::string &text, int32_t &width, int32_t &height,
                    int32_t maxSide = kMaxTextureSide);

// "#RRGGBB" into three channels from 0 to 1; false when malformed.
bool toColour(const std::string &text, float colour[3]);

// Checks every option; throws a usage error for the first one that is wrong.
TextureSettings parseTextureArguments(const TextureArguments &arguments);

// Applies the settings' fields and colour map to a 2D texture through its
// token interface.  Fails (exit status 1) when the library refuses one.
void configureTexture(rt_texture2d *texture, const TextureSettings &settings);

// Renders the texture of the settings in `scene` through the texture's
// render token and returns width x height RGBA pixels, rows from the top.
// The texture is made for the call and freed before it returns.
std::vector<unsigned char> renderTexture(rt_scene *scene, const TextureSettings &settings);

// Renders an existing 2D texture of the library the same way (mode 1:
// alpha from the colour map, 2: alpha 0): width x height RGBA pixels.
std::vector<unsigned char> renderTexture2d(rt_texture2d *texture, int32_t width, int32_t height,
                                           int32_t mode);

// The PNG file (8-bit RGBA) of width x height pixels (each side at most
// kMaxTextureSide).  Fails when the sizes do not match the pixels or the
// encoder fails.
std::string encodePng(const std::vector<unsigned char> &pixels, int32_t width, int32_t height);

// The whole command: renders in the host's material library when it has
// one, else in a scene of its own, and writes the PNG to the output through
// a temporary file beside it.
void runTexture(const TextureSettings &settings);

}  // namespace filterhost

#endif  // FILTERHOST_COMMAND_TEXTURE_H
