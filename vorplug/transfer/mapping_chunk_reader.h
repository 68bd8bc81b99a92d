// mapping_chunk_reader.h -- an image-mapped texture chunk "MAPP" met on
// import: images are not brought back, so the chunk is passed over whole.
//
// Body: 20 four-byte fields, the image length L (int32), then L bytes.
#ifndef VORPLUG_TRANSFER_MAPPING_CHUNK_READER_H
#define VORPLUG_TRANSFER_MAPPING_CHUNK_READER_H

// Passes over a "MAPP" body (the tag already read), so the next tag is read
// in step whatever the image length.  Returns 1; 0 when the body does not
// fit the data or its image length is negative.
[[nodiscard]] int skipMappingChunk();

#endif // VORPLUG_TRANSFER_MAPPING_CHUNK_READER_H
