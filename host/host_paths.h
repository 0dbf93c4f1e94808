// Where a host (planner, planner-script) finds what it starts and loads: the folder of its own
// executable, the planner-server for scenarios, the folders searched for packages.
#pragma once

#include <filesystem>
#include <vector>

namespace host {

// The folder of the running executable (the working folder when it cannot be read).
std::filesystem::path ProgramDir();
// $PLANNER_SERVER when set, else planner-server beside the program, else the one of
// this build.
std::filesystem::path ServerExecutable(const std::filesystem::path& program_dir);
// The folders of $PLANNER_PACKAGE_PATH (':'-separated) first, then the program's
// folder, then the installed package folder when the program runs from an installed tree
// (found relative to the program, so it follows the install prefix and any root the tree
// was unpacked into), else this build's package folder.
std::vector<std::filesystem::path> PackagePath(const std::filesystem::path& program_dir);

}  // namespace host
