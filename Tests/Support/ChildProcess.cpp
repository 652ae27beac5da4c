#include "Tests/Support/ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

int RunChildProgram(std::vector<std::string> arguments, const std::filesystem::path& outputPath,
                    const std::filesystem::path& home, const std::function<void()>& inChild,
                    const std::function<void(pid_t)>& whileRunning)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        setenv("HOME", home.c_str(), 1);
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "QUELLIN_CONTAINER", "QUELLIN_BUNDLE"})
            unsetenv(name);
        if (inChild)
            inChild();
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (whileRunning)
        whileRunning(child);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
