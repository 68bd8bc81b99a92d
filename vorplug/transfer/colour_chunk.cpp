// colour_chunk.cpp -- writing and reading the "COLR" chunk.
#include "transfer/colour_chunk.h"

#include "format/writer.h"
#include "host/rizodova.h"

namespace {

// Converts a shape's colour between the host record and the four bytes that follow the "COLR" tag.
// On export each source is first brought to the 0-to-1 scale, so componentByte treats them alike;
// import copies the bytes back unscaled.
constexpr double kByteToUnit = 0.00392156862745098;  // 1/255
constexpr float kDefaultGrey = 0.8f;
constexpr int kRenderParamWords = 21;
constexpr int kRenderColourWord = 4;

// Component on the 0-to-1 scale to a byte by truncation; out-of-range and
// NaN values are held to 0..255.
uint8_t componentByte(float component) {
    double scaled = double(component) * 255.0;
    // The negated test also catches NaN, which fails any ordered comparison; casting NaN to an
    // integer would be undefined.
    if (!(scaled > 0.0)) return 0;
    if (scaled >= 255.0) return 255;
    return uint8_t(scaled);
}

}  // namespace

void writeColourChunk(FilterState *state, HostShape *shape) {
    float colour[3];
    float params[kRenderParamWords] = {};
    if (_TRUN_rendu_get_basic_params(shape, params) != 0) {
        for (int c = 0; c < 3; ++c) colour[c] = float(params[kRenderColourWord + c] * kByteToUnit);
    } else if (shape->shapeColour[0] == 0 && shape->shapeColour[1] == 0 &&
               shape->shapeColour[2] == 0) {
        // 0.8f lies just above 0.8, so 0.8f * 255 truncates to 204, not 203.
        colour[0] = colour[1] = colour[2] = kDefaultGrey;
    } else {
        for (int c = 0; c < 3; ++c) colour[c] = float(float(shape->shapeColour[c]) * kByteToUnit);
    }
    const uint8_t bytes[4] = {componentByte(colour[0]), componentByte(colour[1]),
                              componentByte(colour[2]), 255};
    writeTag(state->outFile, "COLR");
    writeSwapped(state->outFile, bytes, 4, 1);
}

void readColourChunk(HostShape *shape, const uint8_t bytes[4]) {
    shape->shapeColour[0] = bytes[0];
    shape->shapeColour[1] = bytes[1];
    shape->shapeColour[2] = bytes[2];
    // Set for black too, whose three zero bytes would not show a colour.
    shape->hasColour = 1;
}
