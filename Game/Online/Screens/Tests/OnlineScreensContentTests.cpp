// The online screens' content as scripts/make-menu-interface writes it: every stored call of the
// screens' controls (the navigator's canvas, the friend row, the achievement item, the chat panel
// in the menu scene) names a method its target's class has, so no button of these screens is dead.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

#include "scriptrt/GC.h"

#include "Game/AppFlow/MenuPanels.h"
#include "Game/Online/Screens/AccountViews.h"
#include "Game/Online/Screens/AchievementsScreen.h"
#include "Game/Online/Screens/ChatInputPanel.h"
#include "Game/Online/Screens/OnlineMenu.h"
#include "scriptrt/Reflect.h"

namespace
{
using scriptrt::Ref;

struct Checked
{
    int calls = 0;
    std::map<std::string, int> byClass;
};

// Every persistent call under `value` whose target is one of `types` (by the class after '#').
// The types by class name, in memory the collector scans.
using TypesByName = scriptrt::unordered_map<std::string, Ref<System::Type>>;

void CheckCalls(const rapidjson::Value& value, const TypesByName& types, Checked& checked)
{
    if (value.IsArray())
    {
        for (const rapidjson::Value& item : value.GetArray())
            CheckCalls(item, types, checked);
        return;
    }
    if (!value.IsObject())
        return;
    if (value.HasMember("m_MethodName") && value.HasMember("m_Target") && value["m_Target"].IsString())
    {
        const std::string target = value["m_Target"].GetString();
        const size_t hash = target.rfind('#');
        const std::string cls = hash == std::string::npos ? std::string() : target.substr(hash + 1);
        auto type = types.find(cls);
        if (type != types.end())
        {
            const std::string method = value["m_MethodName"].GetString();
            EXPECT_NE(type->second->GetMethod(System::String::FromUTF8(method)), nullptr) << cls << "." << method;
            ++checked.calls;
            ++checked.byClass[cls];
        }
    }
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
        CheckCalls(member->value, types, checked);
}

TEST(OnlineScreensContent, EveryStoredCallOfTheScreensNamesAMethodOfItsTarget)
{
    const TypesByName types = {
        {"Game.OnlineMenu", scriptrt::typeof<Game::OnlineMenu>()},
        {"Game.FriendEntryView", scriptrt::typeof<Game::FriendEntryView>()},
        {"Game.AccountViews", scriptrt::typeof<Game::AccountViews>()},
        {"Game.AchievementsScreen", scriptrt::typeof<Game::AchievementsScreen>()},
        {"Game.ChatInputPanel", scriptrt::typeof<Game::ChatInputPanel>()},
        {"Game.HomeMenuPanel", scriptrt::typeof<Game::HomeMenuPanel>()},
    };
    Checked checked;
    for (const char* file : {"prefabs/menus/MenuCanvas.json", "prefabs/menus/FriendEntry.json",
                             "prefabs/menus/ChatPanel.json", "scenes/Menu.json"})
    {
        SCOPED_TRACE(file);
        std::ifstream in(std::string(QUELLIN_CONTENT_SOURCES) + "/" + file);
        ASSERT_TRUE(in.good());
        std::stringstream text;
        text << in.rdbuf();
        rapidjson::Document document;
        document.Parse(text.str().c_str());
        ASSERT_FALSE(document.HasParseError());
        CheckCalls(document, types, checked);
    }
    for (const auto& [cls, type] : types)
        EXPECT_GT(checked.byClass[cls], 0) << cls << " has no control wired to it";
    EXPECT_GT(checked.calls, 40);
}
} // namespace
