// export_session.cpp -- the wait dialog and the output file of an export.
#include "filtershell/export_session.h"

#include <sys/stat.h>

#include "host/rizodova.h"
#include "host/zureru.h"

namespace filtershell {

void openWaitDialog(int32_t shapeCount) {
    const int32_t identifier = gTargetContext ? gTargetContext->identifier : 0;
    const char *text = _TRUN_extFindRealNameById(identifier, 1, shapeCount, 0);
    _ARUN_InitWait(msgAddTempMessage(text));
}

bool isRegularFile(std::FILE *file) {
    struct stat info {};
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace filtershell
