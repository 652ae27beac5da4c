// quellin-tablegen: checks the game's data tables and writes their generated sources.
//
//   quellin-tablegen --schema Content/tables/schema.json --contract Content/contract/names.json
//                    --csv-dir Content/tables --out build/Game/Data/Generated --prefix Game
//
// Every fault is printed as "file:line:column: error: message"; with any fault the program exits
// with 1 and leaves no generated file behind, so the build stops instead of using stale tables.
// A bad command line exits 2 with one line; "-h" or "--help" prints the usage and exits 0.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "Tools/TableGenerator/TableModel.h"

namespace
{
const char kUsage[] = "usage: quellin-tablegen --schema FILE --contract FILE --csv-dir DIR --out DIR --prefix NAME "
                      "[--tests-only]\n"
                      "\n"
                      "Checks the game's design tables (CSV files and their schema) against the names contract\n"
                      "and writes the generated table sources into --out. The build runs it. Exit status: 0\n"
                      "written, 1 a fault in the tables (each as file:line:column: error: message), 2 a bad\n"
                      "command line. See docs/battle.md.\n";
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "-h" || std::string(argv[i]) == "--help")
        {
            std::cout << kUsage;
            return 0;
        }
    tablegen::Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
            {
                std::cerr << "quellin-tablegen: " << arg << " needs a value: "
                          << (arg == "--prefix"                      ? "a name"
                              : arg == "--csv-dir" || arg == "--out" ? "a folder"
                                                                     : "a file")
                          << "\n";
                std::exit(2);
            }
            out = argv[++i];
        };
        if (arg == "--schema")
            value(options.schemaPath);
        else if (arg == "--contract")
            value(options.contractPath);
        else if (arg == "--csv-dir")
            value(options.csvDir);
        else if (arg == "--out")
            value(options.outDir);
        else if (arg == "--prefix")
            value(options.prefix);
        else if (arg == "--tests-only")
            options.testsOnly = true;
        else
        {
            std::cerr << "quellin-tablegen: unknown argument " << arg << "\n";
            return 2;
        }
    }
    if (options.schemaPath.empty() || options.contractPath.empty() || options.csvDir.empty() ||
        options.outDir.empty() || options.prefix.empty())
    {
        std::cerr << kUsage;
        return 2;
    }
    tablegen::Sources sources;
    tablegen::Diagnostics faults;
    const bool ok = tablegen::LoadSources(options, sources, faults) &&
                    tablegen::CheckSources(options, sources, faults) &&
                    tablegen::WriteOutputs(options, sources, faults);
    for (const tablegen::Diagnostic& d : faults)
        std::cerr << tablegen::Format(d) << "\n";
    if (!ok)
    {
        for (const std::string& path : tablegen::OutputPaths(options))
            std::remove(path.c_str());
        return 1;
    }
    return 0;
}
