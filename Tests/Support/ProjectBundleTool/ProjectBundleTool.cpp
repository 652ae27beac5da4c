// quellin-test-bundle: the ProjectBundle fixtures' set-up and clean-up tests (Tests/Support/CMakeLists.txt).
//
//     quellin-test-bundle build [--vr] BUILDER SOURCES FOLDER   # the shared bundle, FOLDER/Data
//     quellin-test-bundle check [--vr] BUILDER SOURCES FOLDER   # exit 1 naming what changed in it
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Support/ProjectBundle.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ProjectBundleSource source;
    if (arguments.size() == 5 && arguments[1] == "--vr")
    {
        source.form = ProjectBundleForm::Vr;
        arguments.erase(arguments.begin() + 1);
    }
    if (arguments.size() != 4 || (arguments[0] != "build" && arguments[0] != "check"))
    {
        std::fprintf(stderr, "usage: quellin-test-bundle build|check [--vr] BUILDER SOURCES FOLDER\n");
        return 2;
    }
    source.builder = arguments[1];
    source.sources = arguments[2];
    source.shared = arguments[3];
    const auto start = std::chrono::steady_clock::now();
    const std::string failure =
        arguments[0] == "build" ? BuildSharedProjectBundle(source) : SharedProjectBundleChanges(source);
    if (!failure.empty())
    {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (arguments[0] == "build")
        std::printf("built %s/Data from %s in %.1f s\n", source.shared.c_str(), source.sources.c_str(), seconds);
    else
        std::printf("%s/Data is as it was built\n", source.shared.c_str());
    return 0;
}
