// Managed references must not live where the collector cannot see them: no std:: container,
// std::function or smart pointer of Ref<...> in script-side code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

TEST(ScriptCodeLint, NoStandardContainerHoldsAManagedReference)
{
    const fs::path root = SCRIPTRT_SOURCE_ROOT;
    const char* dirs[] = {"ScriptAPI", "ScriptUI", "Game", "Kits/Packages", "Kits/ScriptRuntime"};
    // Assembled so this file does not match itself.
    const std::regex bad(std::string("std::(vector|deque|list|forward_list|map|multimap|set|multiset|unordered_map|") +
                         "unordered_set|function|shared_ptr|unique_ptr|queue|stack)\\s*<[^;{]*\\bRef\\s*<");
    int scanned = 0;
    std::string offenders;
    for (const char* d : dirs)
    {
        const fs::path dir = root / d;
        if (!fs::exists(dir))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
        {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            ++scanned;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n)
                if (std::regex_search(line, bad) && line.find("scriptrt-lint: allow") == std::string::npos)
                    offenders += entry.path().string() + ":" + std::to_string(n) + ": " + line + "\n";
        }
    }
    EXPECT_GT(scanned, 10);
    EXPECT_TRUE(offenders.empty()) << "Managed references in containers the collector does not scan "
                                      "(use scriptrt::vector / scriptrt::unordered_map, or a managed collection):\n"
                                   << offenders;
}
