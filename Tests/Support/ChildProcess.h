// Runs a program in a child process for end-to-end tests, with its output kept in a file.
//
//     const int status = RunChildProgram({QUELLIN_PLAYER_PROGRAM, "-gfx-none"}, folder / "output.txt",
//                                        folder / "home");
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs `arguments` (the program's path first) with HOME at `home` and the location variables
// (XDG_*_HOME, QUELLIN_CONTAINER, QUELLIN_BUNDLE) cleared, standard output and error both going
// to `outputPath`. `inChild` runs in the child before the program starts (the test's own
// variables); `whileRunning` gets the child's id before the wait. Answers the exit status, or
// 128 + the signal that ended it.
int RunChildProgram(std::vector<std::string> arguments, const std::filesystem::path& outputPath,
                    const std::filesystem::path& home, const std::function<void()>& inChild = nullptr,
                    const std::function<void(pid_t)>& whileRunning = nullptr);
