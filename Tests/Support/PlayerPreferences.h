// A player's preferences as the run reads and leaves them: <container>/Library/Preferences/
// quellin-player.plist. End-to-end tests write a choice a person would have made in the options
// before the run starts, and read back what the engine kept.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

inline std::filesystem::path PlayerPreferencesFile(const std::filesystem::path& container)
{
    return container / "Library" / "Preferences" / "quellin-player.plist";
}

// Preferences holding one whole-number choice, `key`, as the options leave it.
inline void WritePlayerPreference(const std::filesystem::path& container, const std::string& key, int value)
{
    std::filesystem::create_directories(PlayerPreferencesFile(container).parent_path());
    std::ofstream(PlayerPreferencesFile(container), std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n\t<key>"
        << key << "</key>\n\t<integer>" << value << "</integer>\n</dict>\n</plist>\n";
}

// The whole number the run kept under `key`; -1 when it kept none.
inline int KeptPlayerPreference(const std::filesystem::path& container, const std::string& key)
{
    std::ifstream in(PlayerPreferencesFile(container), std::ios::binary);
    const std::string plist((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex kept("<key>" + key + "</key>\\s*<integer>(-?[0-9]+)</integer>");
    std::smatch match;
    return std::regex_search(plist, match, kept) ? std::stoi(match[1].str()) : -1;
}

// The options' quality level "Fast": the battle draws without shadows. Runs that check turns,
// touches and menus rather than pictures of the battle draw at it: nearly all of a drawn run's
// processor time is the software rasterizer shading the frames, the sun's shadow mask about a
// third of it (docs/performance.md), and no golden log depends on the quality level.
constexpr int kFastQualityLevel = 1;
inline void WriteFastQualityChoice(const std::filesystem::path& container)
{
    WritePlayerPreference(container, "QualityLevel", kFastQualityLevel);
}
// The quality level the engine ran at, as it keeps it; -1 when not kept.
inline int KeptGraphicsQuality(const std::filesystem::path& container)
{
    return KeptPlayerPreference(container, "QuellinGraphicsQuality");
}
