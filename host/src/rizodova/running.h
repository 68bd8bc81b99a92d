// running.h -- the registration of the filter whose command is running
// (rizodova only); it sets the scene-to-file transform and the dialog text.
#ifndef HOST_RIZODOVA_RUNNING_H
#define HOST_RIZODOVA_RUNNING_H

#include "host/standin.h"

namespace standin::internal {

// Null when no filter runs: the transform is then the identity.
const Registration *runningRegistration();
void resetProtocol();
// True when the axis letters name each scene axis once (each X, Y or Z,
// optionally after '-') and the scale is finite and non-zero.
bool transformIsSound(const Registration &registration);
void resetView();

}  // namespace standin::internal

#endif
