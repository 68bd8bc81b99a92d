// command_texture.cpp -- `filterhost texture OUT.png [options]`: renders a
// procedural 2D texture of the material library into a PNG image.
//
// The texture is an rt_texture2d made for the run, in the host's material
// library when the current window has one, else in a scene of its own.  It
// is set and rendered through its token interface only, so the image is
// exactly what the library's render token gives; the PNG is written to a
// temporary file beside the output and renamed over it.
#include "command_texture.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include <stb_image_write.h>

#include "commands.h"
#include "file_output.h"
#include "filtershell/material_library.h"
#include "platform.h"
#include "rtlib/rtlib.h"

namespace filterhost {
namespace {

// Strips spaces and tabs only, so a line break at either end stays and makes a later number or
// colour check fail. Text that is all blanks gives an empty string.
std::string trimmed(const std::string &text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Keeps empty parts, so the result has at least one element: "a,,b" gives "a", "" and "b", and
// "a," gives "a" and "". Callers depend on this to report a missing entry or field instead of
// skipping it.
std::vector<std::string> splitAt(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The whole text as a finite number; nullopt otherwise.
std::optional<double> toNumber(const std::string &text) {
    double value = 0.0;
    const char *end = text.data() + text.size();
    // from_chars ignores the locale and takes neither leading blanks nor a plus sign, so callers
    // trim first. It stops at the first character that does not fit, hence the test against end
    // that turns down "1.5x". It does read "inf" and "nan", which is why isfinite is asked as
    // well.
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// toNumber, limited to what a float holds.
std::optional<double> toFloat(const std::string &text) {
    std::optional<double> value = toNumber(text);
    // A number such as 1e39 is finite as a double but beyond FLT_MAX, and converting it to float
    // would be undefined.
    if (value && std::fabs(*value) > FLT_MAX) return std::nullopt;
    return value;
}

// The whole text as a 32-bit integer; nullopt otherwise.
std::optional<int32_t> toInteger(const std::string &text) {
    int32_t value = 0;
    const char *end = text.data() + text.size();
    // A value beyond 32 bits, such as 2147483648, comes back as an error and not wrapped; "1.0"
    // fails because parsing stops at the point.
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns one trimmed entry into a ColormapEntry; `number` counts from 1 and serves the messages
// only. "0.5:#FF0000:0.25:hold" gives position 0.5, colour 1, 0, 0, alpha 0.25 and RT_INTERP_HOLD.
// The steps rely on problem() not returning: the optional read right after a failed check would be
// empty.
ColormapEntry parseColormapEntry(const std::string &entry, size_t number) {
    auto problem = [&](const std::string &what) {
        usageError("--colormap: entry " + std::to_string(number) + " \"" + entry + "\": " + what);
    };
    if (entry.empty()) problem("entry is empty");
    std::vector<std::string> fields = splitAt(entry, ':');
    if (fields.size() < 2 || fields.size() > 4) problem("expected POS:#RRGGBB[:ALPHA[:INTERP]]");
    ColormapEntry result;
    std::optional<double> position = toFloat(trimmed(fields[0]));
    if (!position) problem("position must be a number");
    result.position = static_cast<float>(*position);
    if (!toColour(trimmed(fields[1]), result.colour)) problem("colour must be #RRGGBB");
    // Without the third and fourth fields the defaults of ColormapEntry stand. An interpolation
    // needs an alpha before it, because an empty alpha field is not a number and is refused.
    if (fields.size() > 2) {
        std::optional<double> alpha = toNumber(trimmed(fields[2]));
        if (!alpha || *alpha < 0.0 || *alpha > 1.0) problem("alpha must be a number from 0 to 1");
        result.alpha = static_cast<float>(*alpha);
    }
    if (fields.size() > 3) {
        std::string interpolation = trimmed(fields[3]);
        // The numbers are the library's own, as scene documents write them.
        if (interpolation == "linear" || interpolation == "1")
            result.interpolation = RT_INTERP_LINEAR;
        else if (interpolation == "hold" || interpolation == "2")
            result.interpolation = RT_INTERP_HOLD;
        else
            problem("interpolation must be linear (1) or hold (2)");
    }
    return result;
}

// Both bounds are allowed values. The text is trimmed for parsing only; messages quote it as it
// was typed.
double checkedNumber(const char *option, const std::string &text, double low, double high) {
    std::optional<double> value = toNumber(trimmed(text));
    if (!value) usageError(std::string(option) + ": \"" + text + "\" is not a number");
    if (*value < low || *value > high) {
        char range[64];
        std::snprintf(range, sizeof range, "from %g to %g", low, high);
        usageError(std::string(option) + ": " + text + " is out of range (" + range + ")");
    }
    return *value;
}

// For options without a range of their own: the bounds still keep the value within what a float
// can hold.
double checkedNumber(const char *option, const std::string &text) {
    return checkedNumber(option, text, -FLT_MAX, FLT_MAX);
}

// Owns the scene the texture is made in when the host offers none.
struct SceneDeleter {
    // rt_scene_free wants the address of a pointer; it gets that of the by-value parameter, so
    // whatever it writes there does not touch the unique_ptr.
    void operator()(rt_scene *scene) const { rt_scene_free(&scene); }
};
using OwnedScene = std::unique_ptr<rt_scene, SceneDeleter>;

// Frees through the address of its own parameter, as SceneDeleter does. A texture has to go before
// the scene it was made in; runTexture sees to that by holding the scene outside renderTexture.
struct Texture2dDeleter {
    void operator()(rt_texture2d *texture) const { rt_texture2d_free(&texture); }
};
using OwnedTexture2d = std::unique_ptr<rt_texture2d, Texture2dDeleter>;

// An image from the render token, released through the release token.
class RenderedImage {
   public:
    // The texture is borrowed and must outlive this object, since the destructor sends the release
    // token to it.
    explicit RenderedImage(rt_texture2d *texture) : texture_(texture) {}
    // Runs when a failure is thrown after rendering too, so the pixels are given back on every way
    // out; with no image there is nothing to release.
    ~RenderedImage() {
        if (pixels_) rt_texture2d_interface(texture_, RT_TEXTURE2D_RELEASE, &pixels_, RT_END);
    }
    // A copy would hold the same pixels and release them a second time.
    RenderedImage(const RenderedImage &) = delete;
    RenderedImage &operator=(const RenderedImage &) = delete;
    // Where the render token stores the image's address. It stays null when the library stores
    // nothing, and renderTexture2d tests for that.
    unsigned char **place() { return &pixels_; }
    const unsigned char *pixels() const { return pixels_; }

   private:
    rt_texture2d *texture_;
    unsigned char *pixels_ = nullptr;
};

// The `double` parameter matters: the token call is variadic and converts nothing, so an int
// handed straight to it would be read as the wrong type. Here any number a caller passes becomes a
// double first.
void setField(rt_texture2d *texture, int token, const char *what, double value) {
    if (rt_texture2d_interface(texture, token, value, RT_END) != 0)
        fail(std::string("texture: the library did not take the ") + what + ": " +
             rt_last_error(texture->scene));
}

// Clears the map first, so the entries replace what the texture had instead of adding to it; an
// empty list leaves the map cleared. Each entry goes in as position, red, green, blue, alpha, with
// the interpolation apart.
void fillColormap(rt_texture2d *texture, const std::vector<ColormapEntry> &entries) {
    rt_colormap *colormap = rt_texture2d_colormap(texture);
    if (!colormap) fail("texture: the texture has no colour map");
    rt_colormap_clear(colormap);
    for (const ColormapEntry &entry : entries) {
        const float values[5]{entry.position, entry.colour[0], entry.colour[1], entry.colour[2],
                              entry.alpha};
        if (rt_colormap_append(colormap, values, entry.interpolation) != 0)
            fail("texture: the colour map took only " +
                 std::to_string(rt_colormap_count(colormap)) + " entries");
    }
}

// What the PNG encoder has written so far.  The encoder is C, so running
// out of memory is noted here rather than thrown through it.
struct PngSink {
    std::string bytes;
    bool failed = false;
};

// The encoder's write callback, called with one piece after another. Once a piece could not be
// stored the later ones are dropped, so `bytes` is not continued past a gap, and encodePng turns
// the flag into a failure.
void appendBytes(void *context, void *data, int size) noexcept {
    auto *sink = static_cast<PngSink *>(context);
    if (sink->failed || size < 0) return;
    try {
        sink->bytes.append(static_cast<const char *>(data), static_cast<size_t>(size));
    } catch (...) {
        sink->failed = true;
    }
}

// `given` pairs each option with the field of `arguments` it is meant for, and `values` holds its
// raw text at the same index. The pairs point into this very object, so it must stay where it was
// made; a copy's pairs would still point at the original.
struct TextureOptions {
    TextureArguments arguments;
    std::vector<std::pair<CLI::Option *, std::optional<std::string> *>> given;
    std::vector<std::string> values;
};

}  // namespace

// Each channel is two hex digits divided by 255: "#FF8000" gives 1, 128/255 (about 0.502) and 0.
// On a bad digit the channels before it are already written, so `colour` is to be used only when
// the result is true.
bool toColour(const std::string &text, float colour[3]) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (int channel = 0; channel < 3; ++channel) {
        int high = hexDigit(text[1 + 2 * channel]);
        int low = hexDigit(text[2 + 2 * channel]);
        if (high < 0 || low < 0) return false;
        colour[channel] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return true;
}

// Blank text gives an empty list, which is not the same as leaving the option out:
// configureTexture then clears the map instead of keeping the library's. A trailing comma makes an
// empty last entry, and that is an error.
std::vector<ColormapEntry> parseColormap(const std::string &text) {
    std::vector<ColormapEntry> entries;
    if (trimmed(text).empty()) return entries;
    std::vector<std::string> parts = splitAt(text, ',');
    if (parts.size() > RT_COLORMAP_MAX_ENTRIES)
        usageError("--colormap: " + std::to_string(parts.size()) + " entries, at most " +
                   std::to_string(RT_COLORMAP_MAX_ENTRIES) + " are allowed");
    for (size_t i = 0; i < parts.size(); ++i)
        entries.push_back(parseColormapEntry(trimmed(parts[i]), i + 1));
    return entries;
}

// Splits at the first x, so "256x128" gives 256 and 128, while "1x2x3" fails on the height "2x3".
// Blanks around the whole are dropped but not those beside the x: "256 x 256" is refused. Width
// and height are written only once both have passed.
void parseImageSize(const std::string &text, int32_t &width, int32_t &height, int32_t maxSide) {
    std::string size = trimmed(text);
    size_t cross = size.find_first_of("xX");
    std::optional<int32_t> w, h;
    if (cross != std::string::npos) {
        w = toInteger(size.substr(0, cross));
        h = toInteger(size.substr(cross + 1));
    }
    if (!w || !h) usageError("--size: \"" + text + "\" is not WxH, such as 256x256");
    if (*w < 2 || *h < 2 || *w > maxSide || *h > maxSide)
        usageError("--size: " + text + " is out of range (width and height from 2 to " +
                   std::to_string(maxSide) + ")");
    width = *w;
    height = *h;
}

// Checks the texts in a fixed order and reports the first problem. An option that was not given
// leaves its setting as TextureSettings starts it, and configureTexture passes over the unset
// ones.
TextureSettings parseTextureArguments(const TextureArguments &arguments) {
    TextureSettings settings;
    if (trimmed(arguments.output).empty()) usageError("texture: give the output file");
    settings.output = arguments.output;
    // The image goes to a PNG file only: another name could be a scene.
    const std::string &out = settings.output;
    // A name shorter than four characters gives an empty extension and is refused below. Case does
    // not matter, so "A.PNG" passes; the cast to unsigned char is needed because tolower is
    // undefined for negative values.
    std::string extension = out.size() >= 4 ? out.substr(out.size() - 4) : "";
    for (char &c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".png")
        usageError(out + ": the texture is written as a PNG image; give a name ending in .png");
    if (!platform::kBackslashSeparatesFolders && out.find('\\') != std::string::npos)
        usageError(out +
                   ": a backslash in a file name is not supported (the host takes it "
                   "for a folder separator)");
    if (arguments.pattern) {
        // Any 32-bit integer passes here; whether the pattern exists is left to the library, whose
        // answer configureTexture checks.
        settings.pattern = toInteger(trimmed(*arguments.pattern));
        if (!settings.pattern)
            usageError("--pattern: \"" + *arguments.pattern + "\" is not a whole number");
    }
    if (arguments.scale) settings.scale = checkedNumber("--scale", *arguments.scale);
    if (arguments.turbulence)
        settings.turbulence = checkedNumber("--turbulence", *arguments.turbulence);
    if (arguments.detail)
        settings.detail = checkedNumber("--detail", *arguments.detail, 0.0, kMaxTextureDetail);
    if (arguments.bias) settings.bias = checkedNumber("--bias", *arguments.bias, 0.0, 1.0);
    if (arguments.gain) settings.gain = checkedNumber("--gain", *arguments.gain, 0.0, 1.0);
    if (arguments.colormap) settings.colormap = parseColormap(*arguments.colormap);
    if (arguments.size) parseImageSize(*arguments.size, settings.width, settings.height);
    if (arguments.mode) {
        std::string mode = trimmed(*arguments.mode);
        // Compared as text, so "01" is refused as well.
        if (mode != "1" && mode != "2")
            usageError("--mode: \"" + *arguments.mode +
                       "\" is neither 1 (alpha from the colour map) nor 2 (alpha 0)");
        settings.mode = mode == "1" ? 1 : 2;
    }
    return settings;
}

// Sends only the settings that are present, which leaves the library's own defaults in force for
// the rest. The pattern does not go through setField, which would pass it as a double where an
// integer is sent here.
void configureTexture(rt_texture2d *texture, const TextureSettings &settings) {
    if (settings.pattern &&
        rt_texture2d_interface(texture, RT_TEXTURE2D_PATTERN, *settings.pattern, RT_END) != 0)
        fail(std::string("texture: the library did not take the pattern: ") +
             rt_last_error(texture->scene));
    if (settings.scale) setField(texture, RT_TEXTURE2D_PATTERN_SCALE, "scale", *settings.scale);
    if (settings.turbulence)
        setField(texture, RT_TEXTURE2D_TURBULENCE, "turbulence", *settings.turbulence);
    if (settings.detail) setField(texture, RT_TEXTURE2D_DETAIL, "detail", *settings.detail);
    if (settings.bias) setField(texture, RT_TEXTURE2D_BIAS, "bias", *settings.bias);
    if (settings.gain) setField(texture, RT_TEXTURE2D_GAIN, "gain", *settings.gain);
    if (settings.colormap) fillColormap(texture, *settings.colormap);
}

// The texture lives for this call only and is freed on failure too; the returned pixels are a copy
// that does not depend on it.
std::vector<unsigned char> renderTexture(rt_scene *scene, const TextureSettings &settings) {
    OwnedTexture2d texture(rt_texture2d_new(scene));
    if (!texture) fail("texture: cannot make a 2D texture");
    configureTexture(texture.get(), settings);
    return renderTexture2d(texture.get(), settings.width, settings.height, settings.mode);
}

// Renders a texture as it is currently set and returns four bytes a pixel, rows without padding.
// The library's image is copied into the vector before `image` releases it.
std::vector<unsigned char> renderTexture2d(rt_texture2d *texture, int32_t width, int32_t height,
                                           int32_t mode) {
    RenderedImage image(texture);
    int unknown = rt_texture2d_interface(texture, RT_TEXTURE2D_RENDER, width, height, mode,
                                         image.place(), RT_END);
    // Two different failures: a non-zero result means the token was not taken, while a zero result
    // with no image stored is reported as lack of memory.
    if (unknown != 0)
        fail(std::string("texture: the library cannot render textures: ") +
             rt_last_error(texture->scene));
    if (!image.pixels())
        fail("texture: no memory for a " + std::to_string(width) + "x" + std::to_string(height) +
             " image");
    // Multiplied as size_t, since the product can pass the 32-bit range before either side does. A
    // 256x256 image takes 262144 bytes.
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    return std::vector<unsigned char>(image.pixels(), image.pixels() + bytes);
}

// The order of the conditions counts: size and buffer length are tested first, so the encoder
// reads no further than `pixels` reaches and the row length width * 4 cannot overflow. The sink's
// flag comes last because the encoder is not told when appendBytes could not store a piece.
std::string encodePng(const std::vector<unsigned char> &pixels, int32_t width, int32_t height) {
    PngSink sink;
    if (width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide ||
        static_cast<uint64_t>(pixels.size()) !=
            static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 ||
        stbi_write_png_to_func(appendBytes, &sink, width, height, 4, pixels.data(), width * 4) ==
            0 ||
        sink.failed)
        fail("texture: cannot encode the PNG image");
    // The move has to be written out: a member of a local object is not moved on return by itself.
    return std::move(sink.bytes);
}

// Draws in the host's library scene when there is one, which is borrowed and not freed here;
// otherwise `ownScene` holds a new one until the end of the run. The PNG is complete in memory
// before the output is touched, so a failed rendering or encoding leaves an existing file as it
// was.
void runTexture(const TextureSettings &settings) {
    OwnedScene ownScene;
    rt_scene *scene = filtershell::currentMaterialLibrary();
    if (!scene) {
        ownScene.reset(rt_scene_new());
        scene = ownScene.get();
        if (!scene) fail("texture: cannot make a material library");
    }
    std::string png;
    try {
        png = encodePng(renderTexture(scene, settings), settings.width, settings.height);
    } catch (const std::bad_alloc &) {
        fail("texture: not enough memory for a " + std::to_string(settings.width) + "x" +
             std::to_string(settings.height) + " image");
    }
    std::string problem = writeFileSafely(settings.output, png);
    if (!problem.empty()) fail("cannot write " + settings.output + ": " + problem);
}

// Ties each option to a raw string and copies across only the ones used. With `--scale 4`,
// values[1] becomes "4", the action puts it into arguments.scale, parseTextureArguments makes it
// 4.0 and configureTexture sends it to the texture. The session is not used, as this command reads
// no inputs.
Command addTextureCommand(CLI::App &app, Session &) {
    auto options = std::make_shared<TextureOptions>();
    CLI::App *command = app.add_subcommand(
        "texture", "Render a procedural 2D texture of the material library to a PNG image");
    command->add_option("output", options->arguments.output, "The PNG file to write")
        ->required()
        ->type_name("OUT.png");

    // Refers into the shared options, so the addresses taken in the table below stay good after
    // this function returns; the table itself does not outlive it.
    TextureArguments &arguments = options->arguments;
    struct Field {
        const char *name;
        std::optional<std::string> *place;
        const char *type;
        const char *help;
    };
    const std::vector<Field> fields{
        {"--pattern", &arguments.pattern, "N", "Pattern number (default 1, rings)"},
        {"--scale", &arguments.scale, "X", "Pattern scale (default 10)"},
        {"--turbulence", &arguments.turbulence, "X",
         "Weight of the noise disturbance (default 0.3)"},
        {"--detail", &arguments.detail, "X", "Noise octaves, 0 to 32 (default 4)"},
        {"--bias", &arguments.bias, "X", "Bias remap, 0 to 1 (default 0.5, no change)"},
        {"--gain", &arguments.gain, "X", "Gain remap, 0 to 1 (default 0.5, no change)"},
        {"--colormap", &arguments.colormap, "POS:#RRGGBB[:ALPHA[:INTERP]],...",
         "Colour map entries, INTERP linear (1) or hold (2) (default: the library's default map)"},
        {"--size", &arguments.size, "WxH", "Image size, 2 to 8192 each (default 256x256)"},
        {"--mode", &arguments.mode, "1|2", "1: alpha from the colour map (default); 2: alpha 0"},
    };
    // Sized once before the loop because each option keeps a reference to its string; growing the
    // vector later would move the strings and leave those references dangling.
    options->values.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        CLI::Option *option =
            command->add_option(fields[i].name, options->values[i], fields[i].help);
        option->type_name(fields[i].type);
        options->given.emplace_back(option, fields[i].place);
    }
    // Runs after parsing. Going by the count keeps an option given with an empty value apart from
    // one left out: the first is parsed and may be refused, the second stays nullopt.
    return {command, [options] {
                for (size_t i = 0; i < options->given.size(); ++i)
                    if (options->given[i].first->count() > 0)
                        *options->given[i].second = options->values[i];
                runTexture(parseTextureArguments(options->arguments));
            }};
}

}  // namespace filterhost
