// texture_buffer_chunk.h -- the "TXBU" chunk, read and dropped.
//
// Body: 4 int32, 3 single bytes, 9 int32, a data length M (int32), then M
// bytes.
#ifndef VORPLUG_TRANSFER_TEXTURE_BUFFER_CHUNK_H
#define VORPLUG_TRANSFER_TEXTURE_BUFFER_CHUNK_H

// Passes over a "TXBU" body (the tag already read).  Returns 1; 0 when the
// body does not fit the data or its length is negative.
[[nodiscard]] int skipTextureBufferChunk();

#endif  // VORPLUG_TRANSFER_TEXTURE_BUFFER_CHUNK_H
