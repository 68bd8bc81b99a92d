// shape_colour.h -- the colour a shape is shown and written in.
#ifndef FILTERHOST_SHAPE_COLOUR_H
#define FILTERHOST_SHAPE_COLOUR_H

#include <array>
#include <cstdint>

#include "host/types.h"

namespace filterhost {

// The host's colour for a black shape.
inline constexpr uint8_t kDefaultGrey = 204;

// The shape's render colour (rounded, held to 0 to 255), else its own
// colour when it has one that is not black, else the host's grey.
std::array<uint8_t, 3> shapeDisplayColour(const HostShape &shape);

} // namespace filterhost

#endif // FILTERHOST_SHAPE_COLOUR_H
