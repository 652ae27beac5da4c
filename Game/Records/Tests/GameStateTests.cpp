// The central game state as its readers rely on it: every field after the start-up, the device and
// preference rules of the start-up, its small operations, the persistence of its options between
// runs, and bad preference values. Each test runs on a preferences file of its own, a screen of a
// chosen width, the engine's quality settings, and a device generation the test picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Game/Foundation/CanvasHeightSetter.h"
#include "Game/Foundation/ProfileServices.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PersistentRoot.h"
#include "Game/Records/PowerUpSnapshot.h"
#include "Generated/GameNames.h"
#include "Kits/Packages/Social/SocialSdk.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Player/NotificationBindings.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/iOS/Device.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
using namespace Game;
using QuellinEngine::Color;
using QuellinEngine::PlayerPrefs;
using scriptrt::Ref;
using System::String;
namespace Keys = GameNames::State::PreferenceKeys;

int32_t s_Generation = 0;
int32_t FakeGeneration()
{
    return s_Generation;
}

class FakeScreen : public ScreenManager
{
public:
    int32_t width = 1024;
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return 768; }
};

Ref<String> Key(std::u16string_view key)
{
    return String::FromUTF16(key);
}

std::string Utf8(const Ref<String>& s)
{
    return s ? s->ToUTF8() : std::string("null");
}

class GameState : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The generation the start-up asks for is the test's: registered before any script reads it.
        RegisterInternalCall("QuellinEngine.iOS.Device::get_generation", &FakeGeneration);
    }

    void SetUp() override
    {
        // Each test starts without stored preferences (the program keeps them in a folder of its own).
        PlayerPrefs::DeleteAll();
        s_Generation = int32_t(QuellinEngine::iOS::DeviceGeneration::iPhone7);
        m_PreviousScreen = GetScreenManager();
        SetScreenManager(&m_Screen);
        m_Quality = NewObject<QualitySettings>();
        m_Quality->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
        m_Quality->SetCurrentIndex(3, false);
    }

    void TearDown() override
    {
        for (const Ref<QuellinEngine::GameObject>& holder : m_Holders)
            if (holder != nullptr)
                QuellinEngine::Object::DestroyImmediate(holder);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        Object::Destroy(m_Quality);
        SetScreenManager(m_PreviousScreen);
        PlayerPrefs::DeleteAll();
    }

    // A fresh central state woken on a game object of its own (not the singleton's).
    Ref<AppBootstrap> Wake()
    {
        Ref<QuellinEngine::GameObject> holder = QuellinEngine::GameObject::New();
        m_Holders.push_back(holder);
        return holder->AddComponent<AppBootstrap>();
    }

    // As the next run of the player would find the preferences: saved, then read afresh.
    void SaveAndReload()
    {
        PlayerPrefs::Save();
        plat::UserDefaults::resetStandardUserDefaults();
    }

    FakeScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    QualitySettings* m_Quality = nullptr;
    scriptrt::vector<Ref<QuellinEngine::GameObject>> m_Holders; // seen by the collector
};

// ---- A field's value as text, read through the class's own field records ----

std::string Number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string ColourText(const Color& c)
{
    return "(" + Number(c.r) + " " + Number(c.g) + " " + Number(c.b) + " " + Number(c.a) + ")";
}

template<class T, class F>
std::string ListText(const Ref<scriptrt::Array<T>>& a, F item)
{
    if (a == nullptr)
        return "null";
    std::string s = "[";
    for (int32_t i = 0; i < a->get_Length(); ++i)
        s += (i ? " " : "") + item((*a)[i]);
    return s + "]";
}

template<class T>
std::string GridText(const Ref<scriptrt::Array2<T>>& a)
{
    if (a == nullptr)
        return "null";
    std::string s = "[";
    for (int64_t i = 0; i < a->GetLength(0); ++i)
    {
        s += i ? " [" : "[";
        for (int64_t j = 0; j < a->GetLength(1); ++j)
            s += (j ? " " : "") + Number(a->at(i, j));
        s += "]";
    }
    return s + "]";
}

std::string FieldText(const Ref<AppBootstrap>& state, const scriptrt::FieldInfo& f)
{
    const char* at = reinterpret_cast<const char*>(state.get()) + f.offset;
    const scriptrt::ClassInfo* k = f.type->klass;
    auto ref = [&]() { return *reinterpret_cast<const Ref<System::Object>*>(at); };
    if (k == scriptrt::ClassOf<int32_t>())
        return std::to_string(*reinterpret_cast<const int32_t*>(at));
    if (k == scriptrt::ClassOf<float>())
        return Number(*reinterpret_cast<const float*>(at));
    if (k == scriptrt::ClassOf<bool>())
        return *reinterpret_cast<const bool*>(at) ? "true" : "false";
    if (k == scriptrt::ClassOf<Color>())
        return ColourText(*reinterpret_cast<const Color*>(at));
    if (k == scriptrt::ClassOf<QuellinEngine::Vector3>())
    {
        const auto& v = *reinterpret_cast<const QuellinEngine::Vector3*>(at);
        return "(" + Number(v.x) + " " + Number(v.y) + " " + Number(v.z) + ")";
    }
    if (ref() == nullptr)
        return "null";
    if (k == scriptrt::ClassOf<Ref<String>>())
        return Utf8(scriptrt::Cast<String>(ref()));
    if (k == scriptrt::ClassOf<Ref<scriptrt::Array<float>>>())
        return ListText(scriptrt::Cast<scriptrt::Array<float>>(ref()), [](float v) { return Number(v); });
    if (k == scriptrt::ClassOf<Ref<scriptrt::Array<int32_t>>>())
        return ListText(scriptrt::Cast<scriptrt::Array<int32_t>>(ref()), [](int32_t v) { return std::to_string(v); });
    if (k == scriptrt::ClassOf<Ref<scriptrt::Array<Color>>>())
        return ListText(scriptrt::Cast<scriptrt::Array<Color>>(ref()), ColourText);
    if (k == scriptrt::ClassOf<Ref<scriptrt::Array2<float>>>())
        return GridText(scriptrt::Cast<scriptrt::Array2<float>>(ref()));
    if (k == scriptrt::ClassOf<Ref<scriptrt::Array2<int32_t>>>())
        return GridText(scriptrt::Cast<scriptrt::Array2<int32_t>>(ref()));
    if (k == scriptrt::ClassOf<Ref<AppBootstrap::List<Color>>>())
    {
        auto list = scriptrt::Cast<AppBootstrap::List<Color>>(ref());
        return ListText(list->ToArray(), ColourText);
    }
    if (k == scriptrt::ClassOf<Ref<AppBootstrap::List<Ref<ShipData>>>>())
        return "list of " + std::to_string(scriptrt::Cast<AppBootstrap::List<Ref<ShipData>>>(ref())->get_Count());
    if (k == scriptrt::ClassOf<Ref<AppBootstrap::List<Ref<PlayerRecord>>>>())
        return "players " + std::to_string(scriptrt::Cast<AppBootstrap::List<Ref<PlayerRecord>>>(ref())->get_Count());
    if (k == scriptrt::ClassOf<Ref<System::Collections::Generic::Dictionary<int32_t, int32_t>>>())
    {
        std::string s = "{";
        for (const auto& pair : *scriptrt::Cast<System::Collections::Generic::Dictionary<int32_t, int32_t>>(ref()))
            s += (s.size() > 1 ? " " : "") + std::to_string(pair.get_Key()) + ":" + std::to_string(pair.get_Value());
        return s + "}";
    }
    if (k == scriptrt::ClassOf<Ref<MatchInfo>>())
        return "match";
    return std::string("? ") + k->name;
}

TEST_F(GameState, EveryFieldHoldsItsStartUpValue)
{
    const std::string white = "(1 1 1 1)", blue = "(0 0 1 1)", red = "(1 0 0 1)";
    const std::map<std::string, std::string> expected = {
        {"layer0", "0"},
        {"layer1", "8"},
        {"layer2", "16"},
        {"layer3", "17"},
        {"layer4", "9"},
        {"layer5", "10"},
        {"layer6", "11"},
        {"layer7", "12"},
        {"layer8", "18"},
        {"layer9", "19"},
        {"layer10", "22"},
        {"layer11", "25"},
        {"version", "1.41"},
        {"serviceTag", "quellin-naval"},
        {"speedFactor", "1"},
        {"turnTimeLimit", "0"},
        {"battleValue1", "15"},
        {"battleValue2", "1200"},
        {"battleValue3", "50"},
        {"battleValue4", "15"},
        {"battleValue5", "10"},
        {"scoreFactors", "[1 1.25 1.5]"},
        {"onlineScoreFactor", "2"},
        {"minRoundsForScore", "2"},
        {"winBonus", "50"},
        {"shellsPerSalvo", "3"},
        {"reinforcementCap", "6"},
        {"trainingDivisor", "2"},
        {"battleFactors2", "[0 1500 750]"},
        {"battleFactors3", "[0 -4 -11]"},
        {"roundLimit", "20"},
        {"speedPresets", "[1 2 3]"},
        {"musicVolume", "1"},
        {"cameraFactor", "1.5"},
        {"maxShipsPerTerritory", "24"},
        {"battleValue10", "1"},
        {"fogColour", "(0.85 0.85 0.85 1)"},
        {"gameMode", "1"},
        {"onlineFlag", "0"},
        {"campaignMapIndex", "0"},
        {"campaignSide", "1"},
        {"aiOption", "0"},
        {"turnsByUnit", "true"},
        {"difficulty", "1"},
        {"baseIncome", "200"},
        {"resumeFromSetup", "false"},
        {"difficultyFactors", "[0.7 0.85 1.3]"},
        {"aiTable", "[[3 100] [0.5 50] [0 10]]"},
        {"aiCounts", "[4 3 2]"},
        {"computerMoneyFactorsA", "[0.8 1.2 1.8]"},
        {"computerMoneyFactorsB", "[0.8 1 1.2]"},
        {"factionColours", "[" + white + " " + blue + " (0 0.69 1 1) " + red + " (0.7 0 0 1)]"},
        {"sideColours", "[" + blue + " " + red + "]"},
        {"players", "players 2"},
        {"playerColours", "[" + blue + " " + red + "]"},
        {"matchInfo", "match"},
        {"matchNetwork", "null"},
        {"flagB", "true"},
        {"authOptionAvailable", "false"},
        {"fleetDivisor", "2"},
        {"typeQuota", "{1:50 3:30 4:50 5:50 2:50 6:20}"},
        {"fleetSizeDivisor", "8"},
        {"startingMoney", "[[0 200 0 200 0] [0 2000 0 2400 0] [0 0 200 0 250] [0 0 2000 0 2200]]"},
        {"allShips", "list of 0"},
        {"territories", "null"},
        {"attackSource", "null"},
        {"battleWinnerIndex", "0"},
        {"savedCameraPosition", "(0 0 0)"},
        {"stepCounter", "0"},
        {"currentPlayerIndex", "0"},
        {"firstBattleHintShown", "false"},
        {"computerBonus", "0"},
        {"turnNumber", "0"},
        {"battleValue11", "30"},
        {"maxScoutPoints", "4"},
        {"portCapacity", "5"},
        {"sceneCounter", "0"},
        {"hintShown1", "0"},
        {"hintShown2", "0"},
        {"hintShown3", "0"},
        {"hintShown4", "0"},
        {"hintShown5", "0"},
        {"hintShown6", "0"},
        {"hintShown7", "0"},
        {"hintShown8", "0"},
        {"hintShown9", "0"},
        {"hintShown10", "0"},
        {"hintShown11", "0"},
        {"hintShown12", "0"},
        {"hintShown13", "0"},
        {"hintShown14", "0"},
        {"qualityLevel", "3"},
        {"optionToggle", "true"},
        {"secondOption", "1"},
        {"interfaceSize", "0"},
        {"vrOption", "0.75"},
        {"optionSwitch", "true"},
        {"selectedLevel", "null"},
        {"battleShips", "list of 0"},
        {"tableA", "[0 100 250 450 700 1000 1400 1900]"},
        {"tableB", "[1 2 3 5 8 12 16]"},
        {"captainPool", "null"},
        {"shipNames", "null"},
        {"levels", "null"},
        {"currentSave", "null"},
        {"gameSetup", "null"},
        {"pushTokenSent", "false"},
        {"firstFrameDone", "false"},
    };
    Ref<AppBootstrap> state = Wake();
    size_t seen = 0;
    for (const scriptrt::FieldInfo& f : AppBootstrap::Class()->fields)
    {
        SCOPED_TRACE(f.name);
        const auto want = expected.find(f.name);
        ASSERT_NE(want, expected.end()) << "a field the table does not list";
        EXPECT_EQ(FieldText(state, f), want->second);
        ++seen;
    }
    EXPECT_EQ(seen, expected.size()) << "the table lists fields the class does not have";

    // The two default players and the match settings.
    struct Player
    {
        int32_t faction, side, kind, money;
        const char16_t* name;
    };
    const Player players[] = {{1, 0, PlayerRecord::kHuman, 3000, GameNames::State::DefaultPlayerNames[0].data()},
                              {3, 1, PlayerRecord::kComputer, 1000, GameNames::State::DefaultPlayerNames[1].data()}};
    ASSERT_EQ(state->players->get_Count(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        Ref<PlayerRecord> p = state->players->get_Item(i);
        EXPECT_EQ(p->index, i);
        EXPECT_EQ(p->faction, players[i].faction);
        EXPECT_EQ(p->side, players[i].side);
        EXPECT_EQ(p->kind, players[i].kind);
        EXPECT_EQ(p->money, players[i].money);
        EXPECT_EQ(Utf8(p->name), Utf8(String::FromUTF16(players[i].name)));
        EXPECT_TRUE(p->colour == (*state->factionColours)[players[i].faction]);
        ASSERT_NE(p->shipTypeStats, nullptr);
        EXPECT_EQ(p->shipTypeStats->get_Length(), 7); // the seven ship types
    }
    Ref<MatchInfo> match = state->matchInfo;
    EXPECT_EQ(match->mode, 1);
    EXPECT_EQ(ListText(match->factions, [](int32_t v) { return std::to_string(v); }), "[1 3]");
    EXPECT_EQ(ListText(match->sides, [](int32_t v) { return std::to_string(v); }), "[0 1]");
    EXPECT_TRUE(match->flagA && match->flagB && match->kind);
    EXPECT_EQ(ListText(match->sidesEnabled, [](bool v) { return std::string(v ? "true" : "false"); }), "[true true]");
    ASSERT_NE(match->objectives, nullptr);
    EXPECT_EQ(match->objectives->get_Count(), 0);
    // Frame rate 60, and nothing odd logged on the way is left to chance: the interface size was
    // stored for the next run.
    EXPECT_EQ(PlayerPrefs::GetInt(Key(Keys::InterfaceSize), -9), 0);
}

TEST_F(GameState, TheDeviceGenerationPicksTheQualityLevel)
{
    for (int32_t generation = 0; generation <= 40; ++generation)
    {
        const int32_t expected = (generation >= 1 && generation <= 12) || generation == 15 ? 1 : 3;
        EXPECT_EQ(AppBootstrap::QualityForGeneration(generation), expected) << generation;
    }
    EXPECT_EQ(AppBootstrap::QualityForGeneration(10001), 3); // an unknown iPhone

    struct Case
    {
        int32_t generation;
        int32_t quality;
        bool ipadResolution;
    };
    for (const Case& c :
         {Case{1, 1, false}, Case{12, 1, true}, Case{15, 1, false}, Case{13, 3, false}, Case{10002, 3, false}})
    {
        SCOPED_TRACE(c.generation);
        s_Generation = c.generation;
        m_Screen.RequestResolution(-1, -1, -1, -1);
        m_Quality->SetCurrentIndex(5, false);
        Ref<AppBootstrap> state = Wake();
        EXPECT_EQ(state->qualityLevel, c.quality);
        // The engine's level follows.
        EXPECT_EQ(m_Quality->GetCurrentIndex(), c.quality);
        EXPECT_EQ(m_Screen.GetRequestedWidth(), c.ipadResolution ? 1024 : -1);
        EXPECT_EQ(m_Screen.GetRequestedHeight(), c.ipadResolution ? 768 : -1);
        EXPECT_EQ(m_Screen.GetRequestedFullScreen(), c.ipadResolution ? 1 : -1);
        // The second option follows the level unless stored.
        EXPECT_EQ(state->secondOption, c.quality > 2 ? 1 : 0);
    }
}

TEST_F(GameState, AStoredQualityOverridesTheDeviceUnlessItIsMinusOne)
{
    s_Generation = 13; // the device rule gives 3
    struct Case
    {
        int32_t stored;
        int32_t quality;
    };
    for (const Case& c : {Case{0, 0}, Case{-1, 3}, Case{4, 4}})
    {
        SCOPED_TRACE(c.stored);
        PlayerPrefs::SetInt(Key(Keys::Quality), c.stored);
        m_Quality->SetCurrentIndex(c.quality, false);
        Ref<AppBootstrap> state = Wake();
        EXPECT_EQ(state->qualityLevel, c.quality);
        EXPECT_EQ(m_Quality->GetCurrentIndex(), c.quality);
    }
}

TEST_F(GameState, TheInterfaceSizeComesFromTheScreenWidthAndIsStoredUnlessStored)
{
    struct Case
    {
        int32_t width;
        int32_t size;
    };
    for (const Case& c : {Case{2732, 5}, Case{4000, 5}, Case{2731, 4}, Case{2049, 4}, Case{2048, 0}, Case{320, 0}})
    {
        SCOPED_TRACE(c.width);
        PlayerPrefs::DeleteKey(Key(Keys::InterfaceSize));
        m_Screen.width = c.width;
        EXPECT_EQ(Wake()->interfaceSize, c.size);
        EXPECT_EQ(PlayerPrefs::GetInt(Key(Keys::InterfaceSize), -9), c.size);
    }
    // A stored value wins over the width, and is left as it is.
    PlayerPrefs::SetInt(Key(Keys::InterfaceSize), 2);
    m_Screen.width = 2732;
    EXPECT_EQ(Wake()->interfaceSize, 2);
    EXPECT_EQ(PlayerPrefs::GetInt(Key(Keys::InterfaceSize), -9), 2);
}

TEST_F(GameState, PreferencesSetTheOptionsSpeedAndHints)
{
    struct Case
    {
        void (*store)();
        bool (*holds)(const Ref<AppBootstrap>&);
        const char* what;
    };
    const Case cases[] = {
        {[] { PlayerPrefs::SetInt(Key(Keys::OptionToggle), 2); },
         [](const Ref<AppBootstrap>& s) { return s->optionToggle; }, "toggle 2 leaves it true"},
        {[] { PlayerPrefs::SetInt(Key(Keys::OptionToggle), 0); },
         [](const Ref<AppBootstrap>& s) { return !s->optionToggle; }, "toggle 0 makes it false"},
        {[] { PlayerPrefs::SetInt(Key(Keys::OptionToggle), 1); },
         [](const Ref<AppBootstrap>& s) { return s->optionToggle; }, "toggle 1 keeps it true"},
        {[] { PlayerPrefs::SetInt(Key(Keys::OptionSwitch), 0); },
         [](const Ref<AppBootstrap>& s) { return !s->optionSwitch; }, "switch 0 is false"},
        {[] { PlayerPrefs::SetInt(Key(Keys::OptionSwitch), 7); },
         [](const Ref<AppBootstrap>& s) { return s->optionSwitch; }, "switch 7 is true"},
        {[] { PlayerPrefs::SetFloat(Key(Keys::Speed), 5.0f); },
         [](const Ref<AppBootstrap>& s) { return s->speedFactor == 3.0f; }, "speed 5 reads 3"},
        {[] { PlayerPrefs::SetFloat(Key(Keys::Speed), 0.2f); },
         [](const Ref<AppBootstrap>& s) { return s->speedFactor == 1.0f; }, "speed 0.2 reads 1"},
        {[] { PlayerPrefs::SetFloat(Key(Keys::Speed), 2.0f); },
         [](const Ref<AppBootstrap>& s) { return s->speedFactor == 2.0f; }, "speed 2 reads 2"},
        {[] { PlayerPrefs::SetInt(Key(Keys::SecondOption), 0); },
         [](const Ref<AppBootstrap>& s) { return s->secondOption == 0; },
         "a stored second option wins over the quality rule"},
        {[] { PlayerPrefs::SetFloat(Key(Keys::VrOption), 0.5f); },
         [](const Ref<AppBootstrap>& s) { return s->vrOption == 0.5f; }, "VR option"},
        {[] { PlayerPrefs::SetFloat(Key(Keys::MusicVolume), 0.25f); },
         [](const Ref<AppBootstrap>& s) { return s->musicVolume == 0.25f; }, "music volume"},
        {[] { PlayerPrefs::SetInt(Key(Keys::FirstBattleHint), 1); },
         [](const Ref<AppBootstrap>& s) { return s->firstBattleHintShown; }, "first-battle hint 1 is shown"},
        {[] { PlayerPrefs::SetInt(Key(Keys::FirstBattleHint), 2); },
         [](const Ref<AppBootstrap>& s) { return !s->firstBattleHintShown; }, "first-battle hint 2 is not 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerPrefs::DeleteAll();
        c.store();
        EXPECT_TRUE(c.holds(Wake()));
    }

    // Each of the fourteen hint flags reads its own key.
    PlayerPrefs::DeleteAll();
    for (int32_t i = 0; i < 14; ++i)
        PlayerPrefs::SetInt(Key(Keys::Hints[i]), 100 + i);
    Ref<AppBootstrap> state = Wake();
    const int32_t flags[14] = {state->hintShown1,  state->hintShown2,  state->hintShown3,  state->hintShown4,
                               state->hintShown5,  state->hintShown6,  state->hintShown7,  state->hintShown8,
                               state->hintShown9,  state->hintShown10, state->hintShown11, state->hintShown12,
                               state->hintShown13, state->hintShown14};
    for (int32_t i = 0; i < 14; ++i)
        EXPECT_EQ(flags[i], 100 + i) << "hint " << i + 1;
}

TEST_F(GameState, BadPreferenceValuesGiveDefaultsOrClampedValuesNeverACrash)
{
    // A text where an int is read, a float where an int is read: the defaults.
    PlayerPrefs::SetString(Key(Keys::OptionSwitch), "0"_s);
    PlayerPrefs::SetString(Key(Keys::Quality), "0"_s);
    PlayerPrefs::SetFloat(Key(Keys::FirstBattleHint), 1.0f);
    PlayerPrefs::SetString(Key(Keys::Speed), "2"_s);
    s_Generation = 13;
    {
        Ref<AppBootstrap> state = Wake();
        EXPECT_TRUE(state->optionSwitch);
        EXPECT_EQ(state->qualityLevel, 3);
        EXPECT_FALSE(state->firstBattleHintShown);
        EXPECT_EQ(state->speedFactor, 1.0f);
    }

    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetFloat(Key(Keys::Speed), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Wake()->speedFactor, 1.0f);

    // Out of the six-entry tables: clamped, one warning each.
    struct Case
    {
        std::u16string_view key;
        int32_t stored, clamped;
    };
    for (const Case& c : {Case{Keys::InterfaceSize, 9, 5}, Case{Keys::InterfaceSize, -7, 0}, Case{Keys::Quality, 6, 5},
                          Case{Keys::Quality, -2, 0}})
    {
        SCOPED_TRACE(std::to_string(c.stored));
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt(Key(c.key), c.stored);
        LogRecorder log;
        Ref<AppBootstrap> state = Wake();
        const bool interface = c.key == Keys::InterfaceSize;
        EXPECT_EQ(interface ? state->interfaceSize : state->qualityLevel, c.clamped);
        EXPECT_EQ(log.Count(kLogTypeWarning, "was clamped to " + std::to_string(c.clamped)), 1u);
        EXPECT_EQ(log.Count(kLogTypeWarning, ""), 1u);
        if (!interface)
        {
            EXPECT_EQ(m_Quality->GetCurrentIndex(), c.clamped);
        }
    }
}

TEST_F(GameState, ASecondRunReadsTheStoredOptionsBack)
{
    m_Screen.width = 2732;
    Ref<AppBootstrap> first = Wake();
    ASSERT_EQ(first->interfaceSize, 5);
    PlayerPrefs::SetInt(Key(Keys::OptionToggle), 0);
    PlayerPrefs::SetFloat(Key(Keys::Speed), 2.0f);
    PlayerPrefs::SetInt(Key(Keys::Hints[13]), 1);
    SaveAndReload();

    m_Screen.width = 640; // the stored size wins now
    Ref<AppBootstrap> second = Wake();
    EXPECT_EQ(second->interfaceSize, 5);
    EXPECT_FALSE(second->optionToggle);
    EXPECT_EQ(second->speedFactor, 2.0f);
    EXPECT_EQ(second->hintShown14, 1);
}

TEST_F(GameState, SmallOperations)
{
    struct Digits
    {
        const char* text;
        int32_t value;
    };
    for (const Digits& d : {Digits{"a1b2", 12}, Digits{"", 0}, Digits{"no digits", 0}, Digits{"007", 7},
                            Digits{"Level 2147483647", 2147483647}})
        EXPECT_EQ(AppBootstrap::ParseDigits(String::FromUTF8(d.text)), d.value) << d.text;
    EXPECT_THROW(AppBootstrap::ParseDigits("99999999999"_s), scriptrt::Catch<System::OverflowException>);

    Ref<AppBootstrap> state = Wake();
    const int32_t sides[] = {1, 1, 2, 2};
    for (int32_t map = 0; map < 4; ++map)
        EXPECT_EQ(state->CampaignSideFor(map), sides[map]) << map;
    EXPECT_EQ(Utf8(state->GetCampaignResourceName()),
              Utf8(String::FromUTF16(GameNames::State::CampaignResourcePrefix)) + "1");
    state->campaignSide = 2;
    EXPECT_EQ(Utf8(state->GetCampaignResourceName()),
              Utf8(String::FromUTF16(GameNames::State::CampaignResourcePrefix)) + "2");

    // The scene names follow the build kind; this build is not a VR build.
    EXPECT_EQ(Utf8(AppBootstrap::PlatformText(false)), Utf8(String::FromUTF16(GameNames::State::MenuScene)));
    EXPECT_EQ(Utf8(AppBootstrap::PlatformText(true)), Utf8(String::FromUTF16(GameNames::State::MenuSceneVr)));
    EXPECT_EQ(Utf8(AppBootstrap::PlatformText2(false)), Utf8(String::FromUTF16(GameNames::State::CampaignScene)));
    EXPECT_EQ(Utf8(AppBootstrap::PlatformText2(true)), Utf8(String::FromUTF16(GameNames::State::CampaignSceneVr)));
    EXPECT_NE(Utf8(AppBootstrap::PlatformText(false)), Utf8(AppBootstrap::PlatformText(true)));
    EXPECT_EQ(Utf8(AppBootstrap::GetPlatformText()), Utf8(AppBootstrap::PlatformText(false)));
    EXPECT_EQ(Utf8(AppBootstrap::GetPlatformText2()), Utf8(AppBootstrap::PlatformText2(false)));
    EXPECT_EQ(Utf8(AppBootstrap::GetFixedText()), Utf8(String::FromUTF16(GameNames::State::FixedText)));

    // The setters keep what they hold when given it again, and take anything else.
    Ref<LevelRecord> level = LevelRecord::New();
    state->set_SelectedLevel(level);
    EXPECT_EQ(state->get_SelectedLevel(), level);
    state->set_SelectedLevel(level);
    EXPECT_EQ(state->get_SelectedLevel(), level);
    state->set_SelectedLevel(nullptr);
    EXPECT_EQ(state->get_SelectedLevel(), nullptr);
    auto ships = AppBootstrap::List<Ref<ShipData>>::New();
    state->set_BattleShips(ships);
    EXPECT_EQ(state->get_BattleShips(), ships);
}

bool KeptThroughSceneLoads(const Ref<QuellinEngine::GameObject>& holder)
{
    const dynamic_array<int32_t>& kept = GetRuntimeSceneManager()->GetDontDestroyOnLoadList();
    return std::find(kept.begin(), kept.end(), holder->GetInstanceID()) != kept.end();
}

TEST_F(GameState, TheStateAndThePersistentRootAreKeptThroughSceneLoads)
{
    // A root placed in a scene marks its object when it wakes.
    Ref<QuellinEngine::GameObject> holder = QuellinEngine::GameObject::New();
    m_Holders.push_back(holder);
    EXPECT_FALSE(KeptThroughSceneLoads(holder));
    holder->AddComponent<PersistentRoot>();
    EXPECT_TRUE(KeptThroughSceneLoads(holder));

    // The state made by its first read is kept too.
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    ASSERT_NE(state, nullptr);
    m_Holders.push_back(state->get_gameObject());
    EXPECT_TRUE(KeptThroughSceneLoads(state->get_gameObject()));
    EXPECT_EQ(state->gameMode, 1); // it woke
}

TEST(GameStateRecords, PowerUpSnapshotsAndUnitIndexesRoundTripThroughJson)
{
    Ref<PowerUpSnapshot> snapshot = PowerUpSnapshot::New();
    EXPECT_EQ(snapshot->collectedBy, -1);
    snapshot->kind = 4;
    snapshot->position = QuellinEngine::Vector3(1.5f, -2.0f, 300.25f);
    snapshot->collectedBy = 1;
    Ref<PowerUpSnapshot> back =
        QuellinEngine::JsonUtility::FromJson<PowerUpSnapshot>(QuellinEngine::JsonUtility::ToJson(snapshot));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, 4);
    EXPECT_TRUE(back->position == snapshot->position);
    EXPECT_EQ(back->collectedBy, 1);

    // Members missing from the text keep their constructed values.
    Ref<PowerUpSnapshot> partial = QuellinEngine::JsonUtility::FromJson<PowerUpSnapshot>("{\"kind\":2}"_s);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->kind, 2);
    EXPECT_TRUE(partial->position == QuellinEngine::Vector3::get_zero());
    EXPECT_EQ(partial->collectedBy, -1);

    Ref<PlayerUnitIndexes> held = PlayerUnitIndexes::New();
    held->playerIndex = 1;
    held->unitIndexes = scriptrt::Array<int32_t>::New(3);
    (*held->unitIndexes)[0] = 4;
    (*held->unitIndexes)[1] = 0;
    (*held->unitIndexes)[2] = 7;
    Ref<PlayerUnitIndexes> heldBack =
        QuellinEngine::JsonUtility::FromJson<PlayerUnitIndexes>(QuellinEngine::JsonUtility::ToJson(held));
    ASSERT_NE(heldBack, nullptr);
    EXPECT_EQ(heldBack->playerIndex, 1);
    ASSERT_NE(heldBack->unitIndexes, nullptr);
    ASSERT_EQ(heldBack->unitIndexes->get_Length(), 3);
    EXPECT_EQ((*heldBack->unitIndexes)[0], 4);
    EXPECT_EQ((*heldBack->unitIndexes)[2], 7);
}

// ---- The rest of the start-up: the social SDK, notifications, the push token, the salvo size ----

std::vector<std::string> g_Requests;

class RecordingRequests : public System::Object, public IBackendRequests
{
    SCRIPT_CLASS(RecordingRequests, System::Object);

public:
    void SendRequest(Ref<String> path) override { g_Requests.push_back(Utf8(path)); }
};

class GameStateStartUp : public GameState
{
protected:
    void SetUp() override
    {
        GameState::SetUp();
        Social::SocialSdk::Reset();
        g_Requests.clear();
        SetDeviceToken(std::nullopt);
    }
    void TearDown() override
    {
        ProfileServices::S().requests = nullptr;
        CanvasHeightSetter::S().uiSizeSource = nullptr;
        SetDeviceToken(std::nullopt);
        Social::SocialSdk::Reset();
        GameState::TearDown();
    }
};

TEST_F(GameStateStartUp, TheSocialSdkIsReadyAndActivatedAndNotificationsAreAskedFor)
{
    LogRecorder log;
    Ref<AppBootstrap> state = Wake();
    EXPECT_TRUE(Social::SocialSdk::get_IsInitialized());
    EXPECT_TRUE(Social::SocialSdk::S().activated) << "the initialisation's callback activates the application";
    EXPECT_EQ(log.Count("[social] no user is signed in"), 1u);
    // The registration for alert, badge and sound reached the notification services, which have no
    // push service here and say so.
    EXPECT_FALSE(GetNotificationRegistrationError().empty());
    // Initialisation, activation, the signed-in line: in this order, before the registration's end.
    std::vector<std::string> social;
    for (const std::string& m : log.Messages())
        if (m.rfind("[social] ", 0) == 0)
            social.push_back(m);
    EXPECT_EQ(social, (std::vector<std::string>{"[social] initialised", "[social] app activated",
                                                "[social] no user is signed in"}));
    // The state is the interface size's source for the canvas-height setters.
    ASSERT_NE(CanvasHeightSetter::S().uiSizeSource, nullptr);
    for (const int32_t size : {3, 0})
    {
        state->interfaceSize = size;
        EXPECT_EQ(CanvasHeightSetter::CurrentUiSize(), size);
    }
}

TEST_F(GameStateStartUp, PushTokenPaths)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* path;
    };
    const Case cases[] = {
        {{}, "push/register/"},
        {{0x00}, "push/register/00"},
        {{0xAB, 0x01, 0xF0}, "push/register/AB%01%F0"},
        {{0x0F, 0xFF, 0x10, 0x9c}, "push/register/0F%FF%10%9C"},
    };
    for (const Case& c : cases)
    {
        Ref<scriptrt::Array<uint8_t>> token = scriptrt::Array<uint8_t>::New(int64_t(c.bytes.size()));
        for (size_t i = 0; i < c.bytes.size(); ++i)
            (*token)[int32_t(i)] = c.bytes[i];
        EXPECT_EQ(Utf8(AppBootstrap::PushTokenPath(token)), c.path);
    }
}

TEST_F(GameStateStartUp, ATokenGoesToTheBackendClientExactlyOnce)
{
    Ref<AppBootstrap> state = Wake();
    state->Update(); // no token yet, no client
    SetDeviceToken(std::vector<uint8_t>{0xDE, 0xAD});
    state->Update(); // a token, but no client to hand it to
    EXPECT_FALSE(state->pushTokenSent);
    ProfileServices::S().requests = Ref<IBackendRequests>(RecordingRequests::New());
    for (int frame = 0; frame < 3; ++frame)
        state->Update();
    EXPECT_EQ(g_Requests, (std::vector<std::string>{"push/register/DE%AD"}));
    EXPECT_TRUE(state->pushTokenSent);
    EXPECT_TRUE(state->firstFrameDone);
}

TEST_F(GameStateStartUp, StartRaisesTheSalvoToTheMostWeaponsOfAShipType)
{
    Ref<AppBootstrap> state = Wake();
    EXPECT_EQ(state->shellsPerSalvo, 3);
    state->Start();
    EXPECT_EQ(state->shellsPerSalvo, 6) << "the battleship's six weapons";
    state->shellsPerSalvo = 9;
    state->Start();
    EXPECT_EQ(state->shellsPerSalvo, 9) << "a raise never lowers it";
}
} // namespace

SCRIPT_REFLECT(RecordingRequests, "Game", SCRIPT_IMPLEMENTS(Game::IBackendRequests));
