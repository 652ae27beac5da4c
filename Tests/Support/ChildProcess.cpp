#include "Tests/Support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
// Starts `arguments` in a child process as RunChildProgram describes; the child's id.
pid_t StartChildProgram(std::vector<std::string> arguments, const std::filesystem::path& outputPath,
                        const std::filesystem::path& home, const std::function<void()>& inChild)
{
    // Everything the child needs is made before the fork: when other threads of this program run
    // (two walks side by side), the child can start with an allocator lock one of them held, and
    // must not allocate before it starts the program.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::vector<std::string> cleared = {"HOME",           "XDG_DATA_HOME",     "XDG_CONFIG_HOME",
                                              "XDG_CACHE_HOME", "QUELLIN_CONTAINER", "QUELLIN_BUNDLE"};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        if (std::find(cleared.begin(), cleared.end(), text.substr(0, text.find('='))) == cleared.end())
            environment.push_back(text);
    }
    environment.push_back("HOME=" + home.string());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string output = outputPath.string();

    const pid_t child = fork();
    if (child == 0)
    {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        environ = envp.data();
        // The caller's own variables (setenv allocates: callers that run other threads pass none).
        if (inChild)
            inChild();
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int ExitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

int RunChildProgram(std::vector<std::string> arguments, const std::filesystem::path& outputPath,
                    const std::filesystem::path& home, const std::function<void()>& inChild,
                    const std::function<void(pid_t)>& whileRunning)
{
    const pid_t child = StartChildProgram(std::move(arguments), outputPath, home, inChild);
    if (whileRunning)
        whileRunning(child);
    int status = 0;
    waitpid(child, &status, 0);
    return ExitStatus(status);
}

void RunningChild::Start(std::vector<std::string> arguments, const std::filesystem::path& output,
                         const std::filesystem::path& home)
{
    Kill();
    std::filesystem::create_directories(home);
    m_Output = output;
    m_Status = -1;
    m_Pid = StartChildProgram(std::move(arguments), output, home, nullptr);
}

bool RunningChild::Ended()
{
    if (m_Pid <= 0)
        return true;
    int status = 0;
    if (waitpid(m_Pid, &status, WNOHANG) != m_Pid)
        return false;
    m_Status = ExitStatus(status);
    m_Pid = -1;
    return true;
}

void RunningChild::Signal(int signal)
{
    if (m_Pid > 0)
        kill(m_Pid, signal);
}

void RunningChild::Stop(std::chrono::seconds patience)
{
    Signal(SIGTERM);
    for (const auto end = std::chrono::steady_clock::now() + patience;
         !Ended() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Kill();
}

void RunningChild::Kill()
{
    if (m_Pid <= 0)
        return;
    kill(m_Pid, SIGKILL);
    int status = 0;
    waitpid(m_Pid, &status, 0);
    m_Status = 128 + SIGKILL;
    m_Pid = -1;
}

std::string RunningChild::Output() const
{
    return ReadWholeFile(m_Output);
}

std::string RunningChild::Lines(const std::string& prefix) const
{
    std::string lines;
    for (const std::string& line : SplitLines(Output()))
        if (line.rfind(prefix, 0) == 0)
            lines += line + "\n";
    return lines;
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

HeadlessPlayerRun RunHeadlessPlayer(const std::string& program, const std::filesystem::path& bundle,
                                    const std::filesystem::path& folder, const std::vector<std::string>& switches)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "home");
    const std::filesystem::path outputPath = folder / "output.txt";
    std::vector<std::string> arguments = {program,  "-bundle", bundle.string(), "-gfx-none",
                                          "-clock", "virtual", "-container",    (folder / "container").string()};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    HeadlessPlayerRun run;
    run.status = RunChildProgram(arguments, outputPath, folder / "home");
    run.output = ReadWholeFile(outputPath);
    for (const std::string& line : SplitLines(run.output))
        if (line.rfind("[battle] ", 0) == 0)
            run.battleLog += line + "\n";
    return run;
}
