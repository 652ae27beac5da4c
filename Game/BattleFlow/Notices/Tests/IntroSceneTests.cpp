// The intro scene on the virtual clock: the hints timed from the start, each staying 0.09 s per
// character and at least 3 s, a newer one taking the panel; the next scene by the choice; the
// scene mode, the fade in from black, no music change without a music player, and keys without
// a delay left out with one warning.
#include <gtest/gtest.h>

#include <string>

#include "Game/BattleUnits/Intro/IntroScene.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Toolkit/HashTween.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/GUITexture.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::HashTween;
using Game::HintPanel;
using Game::IntroSceneController;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;

class IntroSceneControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Start(false);
        Ref<GameObject> hints = GameObject::New("Hints"_s);
        panel = hints->AddComponent<HintPanel>();
        panel->panel = GameObject::New("HintBox"_s);
        panel->panel->SetActive(false);
        panel->hintText = GameObject::New("HintText"_s)->AddComponent<QuellinEngine::UI::Text>();
        Ref<GameObject> object = GameObject::New("Intro"_s);
        object->SetActive(false);
        intro = object->AddComponent<IntroSceneController>();
    }
    void TearDown() override
    {
        intro = nullptr;
        panel = nullptr;
        HashTween::S().fadeOverlay = nullptr;
        HashTween::get_Registry()->Clear();
        ReplaceSceneAsSingleLoad();
        world.Stop();
    }
    // Keys whose hint text (untranslated: the term itself) has `length` characters.
    static Ref<String> KeyOfLength(size_t length)
    {
        const std::string prefix = IntroSceneController::HintTermPrefix()->ToUTF8();
        return String::FromUTF8(std::string(length - prefix.size(), 'k'));
    }
    void Begin(std::initializer_list<Ref<String>> keys, std::initializer_list<float> delays)
    {
        intro->hintKeys = scriptrt::Array<Ref<String>>::New(int32_t(keys.size()));
        int32_t i = 0;
        for (const Ref<String>& k : keys)
            (*intro->hintKeys)[i++] = k;
        intro->hintDelays = scriptrt::Array<float>::New(int32_t(delays.size()));
        i = 0;
        for (float d : delays)
            (*intro->hintDelays)[i++] = d;
        intro->get_gameObject()->SetActive(true);
        world.Frame(); // Start
    }
    bool Shown() { return panel->panel->get_activeSelf(); }
    std::string HintText() { return panel->hintText->get_text()->ToUTF8(); }

    VirtualFrameWorld world;
    static inline Ref<IntroSceneController> intro;
    static inline Ref<HintPanel> panel;
};

TEST_F(IntroSceneControllerTest, AHintStaysPointZeroNineSecondsACharacterAndAtLeastThree)
{
    struct Case
    {
        size_t length;
        float stays;
    };
    for (const Case& c : {Case{20, 3.0f}, Case{100, 9.0f}})
    {
        SCOPED_TRACE(c.length);
        EXPECT_FLOAT_EQ(IntroSceneController::HintSeconds(String::FromUTF8(std::string(c.length, 'x'))), c.stays);
    }
    LogRecorder log; // the untranslated terms
    Begin({KeyOfLength(100)}, {1.0f});
    world.Run(0.9);
    EXPECT_FALSE(Shown());
    world.Run(0.2);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(HintText().size(), 100u);
    world.Run(8.7);
    EXPECT_TRUE(Shown());
    world.Run(0.4);
    EXPECT_FALSE(Shown());
}

TEST_F(IntroSceneControllerTest, ANewerHintTakesThePanelAndRestartsTheCountdown)
{
    LogRecorder log;
    intro->hintPrefix = "Start_"_s;
    Begin({"One"_s, "Two"_s}, {1.0f, 2.0f});
    world.Run(1.1);
    EXPECT_EQ(HintText(), "Hint_Start_One");
    world.Run(1.0);
    EXPECT_EQ(HintText(), "Hint_Start_Two");
    world.Run(2.8); // 4.9 s in: the first one's countdown would have ended at 4 s
    EXPECT_TRUE(Shown());
    world.Run(0.3);
    EXPECT_FALSE(Shown());
}

TEST_F(IntroSceneControllerTest, TeamHintsEndWithTheFirstPlayersTeamNumber)
{
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    auto saved = state->players;
    state->players = System::Collections::Generic::List<Ref<Game::PlayerRecord>>::New();
    Ref<Game::PlayerRecord> first = Game::PlayerRecord::New();
    first->faction = 3;
    state->players->Add(first);
    LogRecorder log;
    intro->appendTeamNumber = true;
    Begin({"Welcome_"_s}, {0.5f});
    world.Run(0.6);
    EXPECT_EQ(HintText(), "Welcome_3");
    state->players = saved;
}

TEST_F(IntroSceneControllerTest, StartChoosesTheNextSceneMarksTheModeAndFadesInFromBlack)
{
    struct Case
    {
        int32_t choice;
        std::string scene;
    };
    const Case cases[] = {{0, Game::AppBootstrap::GetPlatformText()->ToUTF8()},
                          {1, Game::AppBootstrap::GetPlatformText2()->ToUTF8()},
                          {7, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.choice);
        TearDown();
        SetUp();
        intro->nextSceneChoice = c.choice;
        Begin({}, {});
        EXPECT_EQ(intro->nextScene->ToUTF8(), c.scene);
        EXPECT_EQ(Game::PlatformModeHolder::get_Instance()->get_Mode(), 3);
        EXPECT_EQ(SoundGroups::MusicPlayer::CurrentPlaylist(), nullptr) << "no music player: no music change";
        ASSERT_TRUE(HashTween::HasFadeOverlay());
        Ref<QuellinEngine::GUITexture> overlay = HashTween::S().fadeOverlay->GetComponent<QuellinEngine::GUITexture>();
        EXPECT_FLOAT_EQ(overlay->get_color().a, 1.0f) << "black at first";
        world.Run(3.2);
        EXPECT_FLOAT_EQ(overlay->get_color().a, 0.0f) << "faded in";
    }
}

TEST_F(IntroSceneControllerTest, KeysWithoutADelayAreLeftOutWithOneWarning)
{
    LogRecorder log;
    Begin({"A"_s, "B"_s, "C"_s}, {0.5f});
    EXPECT_EQ(log.Count("hints without a delay"), 1u);
    EXPECT_EQ(Game::PlatformModeHolder::get_Instance()->get_Mode(), 3) << "Start went on";
    world.Run(0.6);
    EXPECT_EQ(HintText(), "Hint_A");
    world.Run(5.0);
    EXPECT_EQ(HintText(), "Hint_A");
}
} // namespace
