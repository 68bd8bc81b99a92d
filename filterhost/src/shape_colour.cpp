// shape_colour.cpp -- the colour a shape is shown and written in.
#include "shape_colour.h"

#include <cmath>

#include "host/standin.h"

namespace filterhost {

// A render colour wins even when it is black; only a shape without one falls back to its own
// colour, and from there to grey.
std::array<uint8_t, 3> shapeDisplayColour(const HostShape &shape)
{
    std::array<uint8_t, 3> colour{kDefaultGrey, kDefaultGrey, kDefaultGrey};
    if (auto render = standin::render(&shape)) {
        for (int i = 0; i < 3; ++i) {
            const float c = render->colour[i];
            // The negated test also sends NaN to 0, and both limits are applied before rounding:
            // 254.6 gives 255.
            colour[i] = !(c > 0.0f) ? 0 : c >= 255.0f ? 255 : uint8_t(std::lround(c));
        }
    } else if (shape.hasColour &&
               (shape.shapeColour[0] | shape.shapeColour[1] | shape.shapeColour[2]) != 0) {
        colour = {shape.shapeColour[0], shape.shapeColour[1], shape.shapeColour[2]};
    }
    return colour;
}

} // namespace filterhost
