#include "Tools/ContentBuilder/Tests/MinimalContent.h"

#include <fstream>

namespace fs = std::filesystem;

void CopyProjectContent(const fs::path& folder, const std::string& name)
{
    const fs::path target = folder / name;
    fs::remove_all(target);
    fs::create_directories(target.parent_path());
    fs::copy(fs::path(QUELLIN_CONTENT_SOURCES) / name, target, fs::copy_options::recursive);
}

fs::path WriteMinimalContent(const fs::path& folder, std::initializer_list<const char*> subfolders)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Every build reads the engine settings; the text resources' kind requires the names contract
    // and the files it names (lists/, loc/), and the terms kind reads loc/English.
    for (const char* name : {"engine", "contract", "lists", "loc"})
        CopyProjectContent(folder, name);
    for (const char* name : subfolders)
        CopyProjectContent(folder, name);
    std::ofstream(folder / "engine" / "BuildSettings.json", std::ios::binary | std::ios::trunc)
        << R"({"scenes": ["Assets/Scenes/Boot.quellin"], "usesOnMouseEvents": false, "m_Version": "5.5.0p2",
 "m_GraphicsAPIs": [11, 8]})";
    fs::create_directories(folder / "scenes");
    if (!fs::exists(folder / "scenes" / "Boot.json"))
        std::ofstream(folder / "scenes" / "Boot.json", std::ios::binary) << R"({"objects": []})";
    return folder;
}
