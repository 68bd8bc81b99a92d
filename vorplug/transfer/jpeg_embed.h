// jpeg_embed.h -- texture images as embedded JPEG streams.
//
// An image-mapped texture carries its image in the "MAPP" chunk as an int32
// byte length L followed by L bytes of one complete baseline JPEG stream.
// The stream is compressed into a temporary file first and then copied into
// the export file through the writer, so the chunk is written in order and
// nothing in it is patched afterwards.
//
// Settings: quality 100 (every quantisation value 1), baseline, all tables
// written.  Three components are stored as YCbCr with a JFIF marker, one as
// greyscale with a JFIF marker, four as four raw components with neither a
// JFIF nor an Adobe marker (no colour conversion).
#ifndef VORPLUG_TRANSFER_JPEG_EMBED_H
#define VORPLUG_TRANSFER_JPEG_EMBED_H

#include <cstdint>
#include <cstdio>

#include "format/writer.h"

// Compresses the image (rows from the top, `components` interleaved bytes
// per pixel, rows packed) into the open file `file` with `quality`
// truncated to an integer.  Components other than 1, 3 and 4 are refused.
// Returns 1 when the whole stream was written to the file, 0 when the
// JPEG library reported an error (the file then holds a partial stream).
// Never ends the process and prints nothing.
int compressJpeg(std::FILE *file, const uint8_t *pixels, int32_t width, int32_t height,
                 int32_t components, double quality);

// Writes the image length L and the JPEG stream of the image into the
// export file of the running command (gFilterState->outFile).  The stream
// is made in a temporary file of its own, created exclusively under a
// unique name in the directory named by "TEMP", else "TMP", else the
// current directory, and removed afterwards.
//
// Returns 1 when the image was embedded.  Otherwise L is written as 0 and
// no image bytes follow, so the chunk stays readable, and the result is 0:
// when the temporary file cannot be created (the message "can't open
// <path>" then goes to standard error), when there are no pixels or the
// size is not positive, or when the JPEG library reports an error.  When
// memory for the temporary name runs short the export's output is also
// marked failed (markWriteError), since the file would lack the image; so
// it is when the temporary file cannot be written (disk full, size limit).
int embedJpegImage(const uint8_t *pixels, int32_t width, int32_t height, int32_t components);

// The same into a given output file (the one the rest of the chunk went to).
int embedJpegImageInto(OutputStream *out, const uint8_t *pixels, int32_t width, int32_t height,
                       int32_t components);

// The stream of one image made once (in its temporary file, as above) and
// copied into the export as often as it is needed.  makeJpegStream gives
// null where embedJpegImageInto would write no image (the same messages and
// marks), and also when memory for the record runs short (the export is then
// marked failed: `out` is the output it marks).  writeJpegStream writes L
// and the stream (L = 0 for null); releaseJpegStream removes the temporary
// file (null does nothing).
struct JpegStream;
JpegStream *makeJpegStream(OutputStream *out, const uint8_t *pixels, int32_t width, int32_t height,
                           int32_t components);
void writeJpegStream(OutputStream *out, const JpegStream *stream);
void releaseJpegStream(JpegStream *stream);

#endif  // VORPLUG_TRANSFER_JPEG_EMBED_H
