// quellin-gi-data DESCRIPTION.json DATAFOLDER
//
// Writes the real-time GI data files a description names into DATAFOLDER/<folder>, with the GI
// kit's own writers:
//
//   {"folder": "Assets/Scenes/GI/Main",
//    "systems": [{"key": "<32 hex>", "guid": "<32 hex>", "width": 8, "height": 8, "normal": [0, 1, 0]}],
//    "probeSets": [{"key": "<32 hex>", "guid": "<32 hex>", "positions": [[0, 1, 0], ...]}]}
//
// Exit 0 on success; otherwise 1 with the reason on the standard error.
#include <fstream>
#include <iostream>
#include <sstream>

#include "Tools/GIData/GIDataWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: quellin-gi-data DESCRIPTION.json DATAFOLDER\n";
        return 1;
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
