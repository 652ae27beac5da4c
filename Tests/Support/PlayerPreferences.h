// A player's preferences as the run reads and leaves them: <container>/Library/Preferences/
// quellin-player.plist. End-to-end tests write a choice a person would have made in the options
// before the run starts, and read back what the engine kept.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

inline std::filesystem::path PlayerPreferencesFile(const std::filesystem::path& container)
{
    return container / "Library" / "Preferences" / "quellin-player.plist";
}

// One choice a person made in the options, as the preferences keep it: its key and its plist
// element (<integer>1</integer>, <real>3</real>).
struct PlayerChoice
{
    std::string key;
    std::string element;
};
inline PlayerChoice WholeNumberChoice(const std::string& key, int value)
{
    return {key, "<integer>" + std::to_string(value) + "</integer>"};
}
inline PlayerChoice RealChoice(const std::string& key, double value)
{
    std::ostringstream text;
    text << value;
    return {key, "<real>" + text.str() + "</real>"};
}

// Preferences holding `choices` alone, as the options leave them.
inline void WritePlayerPreferences(const std::filesystem::path& container, const std::vector<PlayerChoice>& choices)
{
    std::filesystem::create_directories(PlayerPreferencesFile(container).parent_path());
    std::ofstream out(PlayerPreferencesFile(container), std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n";
    for (const PlayerChoice& choice : choices)
        out << "\t<key>" << choice.key << "</key>\n\t" << choice.element << "\n";
    out << "</dict>\n</plist>\n";
}

// Preferences holding one whole-number choice, `key`, as the options leave it.
inline void WritePlayerPreference(const std::filesystem::path& container, const std::string& key, int value)
{
    WritePlayerPreferences(container, {WholeNumberChoice(key, value)});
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
inline PlayerChoice FastQualityChoice()
{
    return WholeNumberChoice("QualityLevel", kFastQualityLevel);
}
inline void WriteFastQualityChoice(const std::filesystem::path& container)
{
    WritePlayerPreferences(container, {FastQualityChoice()});
}
// The battle options' game speed "Fast", the third of the speeds "Slow", "Normal" and "Fast"
// (1, 2 and 3): the guns' shells fly three times as fast as at "Slow" (the default), so a salvo falls
// in a third of the time. The battle's options window keeps it as the preference "GameSpeed".
constexpr double kFastGameSpeed = 3;
inline PlayerChoice FastGameSpeedChoice()
{
    return RealChoice("GameSpeed", kFastGameSpeed);
}
// The quality level the engine ran at, as it keeps it; -1 when not kept.
inline int KeptGraphicsQuality(const std::filesystem::path& container)
{
    return KeptPlayerPreference(container, "QuellinGraphicsQuality");
}
