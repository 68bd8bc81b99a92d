// batch_thumbnails.h -- `batch --thumbnails`: a picture beside each output,
// drawn by `render` in a child process a file, and DEST/index.html, the
// contact sheet of the batch.
#ifndef FILTERHOST_BATCH_THUMBNAILS_H
#define FILTERHOST_BATCH_THUMBNAILS_H

#include <string>
#include <vector>

#include "batch_plan.h"
#include "batch_run.h"

namespace filterhost {

// The side of a thumbnail, in pixels.
inline constexpr int kThumbnailSide = 256;

// Where the thumbnail of an output goes: "OUTPUT.png" beside it.
std::string thumbnailPath(const BatchItem &item);

// What became of one thumbnail: made (its path), or why not.
struct Thumbnail {
    bool made = false;
    std::string problem;  // the renderer's message when it was not made
};

// Draws the thumbnails of the items that were converted (ok, salvaged, or
// skipped because their output is newer), each by `render` in a child
// process (the program itself with settings.common), settings.jobs at a
// time, each within settings.timeoutSeconds and settings.memoryBytes of
// address space plus the 4 GiB the renderer reserves: from the input, or, for a
// salvaged one, from its output when the program reads that format.  A
// thumbnail newer than its input is kept.  The children's messages go to a
// working folder in `destination`, removed at the end.  `interruption` is
// set as runBatch sets it.
std::vector<Thumbnail> drawThumbnails(Session &session, const std::string &destination,
                                      const std::vector<BatchItem> &items,
                                      const std::vector<FileOutcome> &outcomes,
                                      const std::vector<bool> &ended, const BatchSettings &settings,
                                      int &interruption);

// The contact sheet: one card an ended input (its thumbnail, name, status,
// counts and message; failed, crashed and timed-out ones marked), links
// that show the cards of one status (index.html#failed, ...; by CSS only),
// no script and nothing from the network.  Paths are relative to
// `destination`.
std::string contactSheet(const std::string &destination, const std::vector<BatchItem> &items,
                         const std::vector<FileOutcome> &outcomes, const std::vector<bool> &ended,
                         const std::vector<Thumbnail> &thumbnails, const std::string &summary);

}  // namespace filterhost

#endif  // FILTERHOST_BATCH_THUMBNAILS_H
