// writer.h -- big-endian output primitives of the VOR scene file.
//
// Every byte of an export reaches the output file through the functions
// here.  Multi-byte values are stored most significant byte first; tags are
// four characters written as they stand.  The values go into the export's
// OutputStream (filtershell/output_stream.h), which gathers them into large
// writes.  Write errors are not reported per call: they stick to the stream
// and are asked for with writeErrorSoFar() (the export's shell checks the
// stream, with the flush and the close, at the end).
#ifndef VORPLUG_FORMAT_WRITER_H
#define VORPLUG_FORMAT_WRITER_H

#include <cstddef>
#include <cstdint>

#include "filtershell/output_stream.h"

using filtershell::OutputStream;

// Writes `count` items of `size` bytes (1, 2 or 4) from `data`, each
// stored most significant byte first (byteorder/big_endian.h; the caller's
// data is left unchanged).  Size 1 writes the bytes as they are.  Whole
// arrays may be passed in one call.
void writeSwapped(OutputStream *file, const void *data, std::size_t count, std::size_t size);

// Writes `length` bytes unchanged (embedded image data and other byte runs).
void writeBytes(OutputStream *file, const void *data, std::size_t length);

// Convenience forms of writeSwapped for the file's items.
void writeTag(OutputStream *file, const char tag[4]);
void writeInt32(OutputStream *file, int32_t value);
void writeFloat32(OutputStream *file, float value);
void writeByte(OutputStream *file, uint8_t value);

// True when a write to `file` has failed so far (a null file counts as failed).
bool writeErrorSoFar(const OutputStream *file);
// Counts the output as failed although no write did: a part of it could not
// be made (memory ran short), so the file would silently lack it.  Nothing
// for a null file.
void markWriteError(OutputStream *file);

#endif  // VORPLUG_FORMAT_WRITER_H
