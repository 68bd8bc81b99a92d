// export_session.h -- what both exports do around their writing: the output
// file and its stream, the wait dialog, the walk over the shapes, and the
// removal of an output that was not written whole.
#ifndef FILTERSHELL_EXPORT_SESSION_H
#define FILTERSHELL_EXPORT_SESSION_H

#include <cstdint>
#include <cstdio>

#include "filtershell/output_stream.h"
#include "host/types.h"

namespace filtershell {

// What a format writes into the stream of an export (state->outFile).
template <typename State>
struct ExportWriter {
    void (*begin)(State *state);                         // the records before the shapes
    void (*writeShape)(State *state, HostShape *shape);  // one shape of the array
    bool (*finish)(State *state);  // the records after them; false: the file cannot be whole
};

namespace detail {

// runExport's steps with the state and the writer type-erased.
struct ExportSteps {
    void *state;
    const void *writer;
    void (*begin)(void *state, const void *writer);
    void (*writeShape)(void *state, const void *writer, HostShape *shape);
    bool (*finish)(void *state, const void *writer);
};

bool runExport(char *path, HostShape **shapes, OutputStream *&output, const ExportSteps &steps);

}  // namespace detail

// Writes the shapes (a host array, may be null) to the file at `path` (host
// form; the file opened is its native form, UnixPath2MsDOSPath, kept in a
// copy of our own) through `writer`: opens the file ("wb"), puts an
// OutputStream over it into state->outFile, opens the wait dialog, writes
// the records before the shapes, each shape after _ARUN_DoWait(i) (stopping
// at the first failure of the stream), the records after them, flushes,
// closes the dialog and the file.  True when the whole file was written and
// closed; false when it could not be opened, memory for its path ran short,
// the stream failed or the writer's finish refused; the incomplete file is
// then removed when it is a regular file.  state->outFile is null again on
// return.
template <typename State>
bool runExport(State *state, HostShape **shapes, char *path, const ExportWriter<State> &writer) {
    using Writer = ExportWriter<State>;
    const detail::ExportSteps steps{
        state, &writer,
        [](void *s, const void *w) {
            static_cast<const Writer *>(w)->begin(static_cast<State *>(s));
        },
        [](void *s, const void *w, HostShape *shape) {
            static_cast<const Writer *>(w)->writeShape(static_cast<State *>(s), shape);
        },
        [](void *s, const void *w) {
            return static_cast<const Writer *>(w)->finish(static_cast<State *>(s));
        }};
    return detail::runExport(path, shapes, state->outFile, steps);
}

// Opens the host's wait dialog for an export of shapeCount shapes, titled
// with the running filter's text ("Exporting n shapes to NAME").
void openWaitDialog(int32_t shapeCount);

// Whether file is a regular file (one that a failed export may remove).
bool isRegularFile(std::FILE *file);

}  // namespace filtershell

#endif  // FILTERSHELL_EXPORT_SESSION_H
