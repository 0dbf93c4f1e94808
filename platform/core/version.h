// The version of this build, set once in the top CMakeLists.txt (project VERSION) and
// shared by every program, its --version, its log lines and its packages.
#pragma once

namespace platform {

// "MAJOR.MINOR[.PATCH]", as the build was configured.
const char* ProgramVersion();

}  // namespace platform
