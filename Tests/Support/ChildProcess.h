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
// variables; it may allocate, so callers running other threads pass none); `whileRunning` gets the child's id before
// the wait. Answers the exit status, or 128 + the signal that ended it.
int RunChildProgram(std::vector<std::string> arguments, const std::filesystem::path& outputPath,
                    const std::filesystem::path& home, const std::function<void()>& inChild = nullptr,
                    const std::function<void(pid_t)>& whileRunning = nullptr);

// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// The text's lines without their line feeds.
std::vector<std::string> SplitLines(const std::string& text);

// One headless run of the player on a built bundle.
struct HeadlessPlayerRun
{
    int status = -1; // exit status; 128 + signal when killed
    std::string output;
    std::string battleLog; // the "[battle] " lines, each ending in a newline
};
// Runs `program` on `bundle` without graphics on the virtual clock, with a home, a container and
// the output file of its own in `folder` (emptied first), `switches` after the common ones.
HeadlessPlayerRun RunHeadlessPlayer(const std::string& program, const std::filesystem::path& bundle,
                                    const std::filesystem::path& folder, const std::vector<std::string>& switches);
