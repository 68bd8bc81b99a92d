// filter_state.cpp -- the module-wide pointer to the running command's record.
#include "shell/filter_state.h"

FilterState *gFilterState = nullptr;
