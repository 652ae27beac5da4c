// quellin-gi-data DESCRIPTION.json DATAFOLDER
//
// Writes the real-time GI data files a description names into DATAFOLDER/<folder>, with the GI
// kit's own writers:
//
//   {"folder": "Assets/Scenes/GI/Main",
//    "systems": [{"key": "<32 hex>", "guid": "<32 hex>", "width": 8, "height": 8, "normal": [0, 1, 0]}],
//    "probeSets": [{"key": "<32 hex>", "guid": "<32 hex>", "positions": [[0, 1, 0], ...]}]}
//
// Exit 0 on success; 1 with the reason on the standard error; 2 with the usage on a bad command
// line. "-h" or "--help" prints the usage on the standard output and exits 0.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Tools/GIData/GIDataWriter.h"

namespace
{
const char kUsage[] = "usage: quellin-gi-data DESCRIPTION.json DATAFOLDER\n"
                      "\n"
                      "Writes the real-time GI data files (systems and probe sets) a description names into\n"
                      "DATAFOLDER/<folder>, with the GI kit's own writers. Exit status: 0 written, 1 an error\n"
                      "(the reason on the standard error), 2 a bad command line. See docs/rendering.md.\n";
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "-h" || std::string(argv[i]) == "--help")
        {
            std::cout << kUsage;
            return 0;
        }
    if (argc != 3)
    {
        std::cerr << kUsage;
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "quellin-gi-data: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string error = WriteGIDataFromDescription(text.str(), argv[2]);
    if (!error.empty())
    {
        std::cerr << "quellin-gi-data: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    return 0;
}
