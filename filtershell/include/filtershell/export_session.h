// export_session.h -- what both exports do around their writing: the wait
// dialog and the output file.
#ifndef FILTERSHELL_EXPORT_SESSION_H
#define FILTERSHELL_EXPORT_SESSION_H

#include <cstdint>
#include <cstdio>

namespace filtershell {

// Opens the host's wait dialog for an export of shapeCount shapes, titled
// with the running filter's text ("Exporting n shapes to NAME").
void openWaitDialog(int32_t shapeCount);

// Whether file is a regular file (one that a failed export may remove).
bool isRegularFile(std::FILE *file);

}  // namespace filtershell

#endif  // FILTERSHELL_EXPORT_SESSION_H
