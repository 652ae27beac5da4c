// The HUD's shown terms against the game's English language files: every term the HUD composes
// (from its class, weapon, power-up, team and rule tables, and its messages, hints and results)
// has a row there, so no screen of the battle shows a bare term; and every power-up's icon has its
// image under the resources the HUD loads it from.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Hud/BattleHudController.h"

namespace
{
namespace fs = std::filesystem;

// The first cell of every row of a comma-separated language file (a quoted cell may hold commas,
// line breaks and doubled quotes).
void ReadTerms(const std::string& text, std::set<std::string>& out)
{
    std::string cell;
    bool quoted = false, first = true;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quoted)
        {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                ++i;
            else if (c == '"')
                quoted = false;
            else if (first)
                cell += c;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == ',' && first)
        {
            out.insert(cell);
            first = false;
        }
        else if (c == '\n')
        {
            if (first && !cell.empty())
                out.insert(cell);
            cell.clear();
            first = true;
        }
        else if (first && c != '\r')
            cell += c;
    }
}

TEST(BattleHudController, EveryTermItShowsHasAnEnglishText)
{
    std::set<std::string> english;
    for (const auto& file : fs::directory_iterator(fs::path(QUELLIN_CONTENT_SOURCES) / "loc" / "English"))
        if (file.path().extension() == ".csv")
        {
            std::ifstream in(file.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            ReadTerms(text.str(), english);
        }
    ASSERT_FALSE(english.empty());
    auto terms = Game::BattleHudController::ShownTerms();
    ASSERT_GT(terms->get_Count(), 0);
    for (int32_t i = 0; i < terms->get_Count(); ++i)
    {
        const std::string term = (*terms)[i]->ToUTF8();
        EXPECT_EQ(english.count(term), 1u) << term << " has no English text";
    }
}

TEST(BattleHudController, EveryPowerUpHasItsIconUnderTheResources)
{
    const fs::path resources = fs::path(QUELLIN_CONTENT_SOURCES) / "resources";
    // Kind 0 is no power-up; 1-6 are the kinds a battle hands out.
    for (int32_t kind = 1; kind <= 6; ++kind)
    {
        const std::string path = Game::BattleHudController::PowerUpIconPath(kind)->ToUTF8();
        // A painted recipe (.json alone) or an image.
        EXPECT_TRUE(fs::exists(resources / (path + ".json")) || fs::exists(resources / (path + ".png")))
            << path << " has no image";
    }
}
} // namespace
