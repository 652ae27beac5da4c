// Runs a program in a child process for end-to-end tests, with its output kept in a file.
//
//     const int status = RunChildProgram({QUELLIN_PLAYER_PROGRAM, "-gfx-none"}, folder / "output.txt",
//                                        folder / "home");
#pragma once

#include <sys/types.h>

#include <chrono>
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

// A program started as RunChildProgram starts it and left running: killed and reaped when it goes
// out of scope still running.
class RunningChild
{
public:
    RunningChild() = default;
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    ~RunningChild() { Kill(); }

    void Start(std::vector<std::string> arguments, const std::filesystem::path& output,
               const std::filesystem::path& home);
    // True once the program has ended (its status kept).
    bool Ended();
    void Signal(int signal);
    // Asks the program to end (SIGTERM) and waits for it; killed when it outlasts `patience`.
    void Stop(std::chrono::seconds patience);
    void Kill();
    // The exit status, or 128 + the signal that ended it; -1 while it runs.
    int Status() const { return m_Status; }
    std::string Output() const;
    // The output's lines so far that start with `prefix`, each ending in a newline.
    std::string Lines(const std::string& prefix) const;

private:
    pid_t m_Pid = -1;
    int m_Status = -1;
    std::filesystem::path m_Output;
};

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
