// The HUD's shown terms against the game's English language files: every term the HUD composes
// (from its class, weapon, power-up, team and rule tables, and its messages, hints and results)
// has a row there, so no screen of the battle shows a bare term.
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
} // namespace
