// colour_chunk.h -- the colour chunk "COLR": red, green, blue, alpha bytes.
#ifndef VORPLUG_TRANSFER_COLOUR_CHUNK_H
#define VORPLUG_TRANSFER_COLOUR_CHUNK_H

#include <cstdint>

#include "host/types.h"
#include "shell/filter_state.h"

// Writes "COLR" and the shape's colour: its render colour when it has render
// parameters, else its own colour bytes (all zero stands for light grey,
// 204), alpha always 255.
void writeColourChunk(FilterState *state, HostShape *shape);

// Gives the shape the colour of a "COLR" body; the alpha byte is dropped.
void readColourChunk(HostShape *shape, const uint8_t bytes[4]);

#endif  // VORPLUG_TRANSFER_COLOUR_CHUNK_H
