#include "platform/core/version.h"

#ifndef PLANNER_VERSION
#error "PLANNER_VERSION comes from the build (project VERSION)"
#endif

namespace platform {

const char* ProgramVersion() { return PLANNER_VERSION; }

}  // namespace platform
