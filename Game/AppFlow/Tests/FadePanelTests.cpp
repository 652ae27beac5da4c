// The fade panel: enabling fades in from alpha 0 and scale 2 to its own scale; fading out ends
// with the target inactive at alpha 0 and its own scale, also when it interrupts a fade in. The
// loading screen's timed hide fades its panel out; the scene loader refuses an unknown scene.
#include <gtest/gtest.h>

#include "Game/Widgets/FadePanel.h"
#include "Game/AppFlow/SceneLoader.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace MenuTest;
using Game::FadePanel;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using FadePanelTest = MenuScene;
using LoadingScreenTest = MenuScene;

class FadeScene : public MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        object = GameObject::New("Fading"_s);
        object->SetActive(false);
        object->get_transform()->set_localScale(Vector3{0.5f, 0.5f, 0.5f});
        group = object->AddComponent<QuellinEngine::CanvasGroup>();
        fade = object->AddComponent<FadePanel>();
        fade->group = group;
    }
    void TearDown() override
    {
        object = nullptr;
        group = nullptr;
        fade = nullptr;
        MenuScene::TearDown();
    }
    float Scale() { return object->get_transform()->get_localScale().x; }

    static inline Ref<GameObject> object;
    static inline Ref<QuellinEngine::CanvasGroup> group;
    static inline Ref<FadePanel> fade;
};

TEST_F(FadeScene, EnablingFadesInFromClearAndLarge)
{
    object->SetActive(true);
    EXPECT_FLOAT_EQ(group->get_alpha(), 0.0f);
    EXPECT_FLOAT_EQ(Scale(), 2.0f);
    Run(0.25f);
    EXPECT_GT(group->get_alpha(), 0.0f);
    EXPECT_LT(group->get_alpha(), 1.0f);
    EXPECT_LT(Scale(), 2.0f);
    EXPECT_GT(Scale(), 0.5f);
    Run(0.35f);
    EXPECT_FLOAT_EQ(group->get_alpha(), 1.0f);
    EXPECT_FLOAT_EQ(Scale(), 0.5f);
}

TEST_F(FadeScene, FadingOutEndsInactiveAtItsOwnScaleEvenMidwayThroughAFadeIn)
{
    struct Case
    {
        const char* name;
        double fadeInFor;
    };
    for (const Case& c : {Case{"after the fade in", 1.0}, Case{"during the fade in", 0.1}})
    {
        SCOPED_TRACE(c.name);
        object->SetActive(true);
        Run(c.fadeInFor);
        fade->FadeOut();
        EXPECT_FLOAT_EQ(Scale(), 1.2f);
        Run(0.3f);
        EXPECT_TRUE(object->get_activeSelf());
        Run(0.3f);
        EXPECT_FALSE(object->get_activeSelf());
        EXPECT_FLOAT_EQ(group->get_alpha(), 0.0f);
        EXPECT_FLOAT_EQ(Scale(), 0.5f);
    }
}

TEST_F(FadeScene, TheLoadingScreenHidesItsPanelThroughTheFadeAfterItsTime)
{
    Ref<Game::LoadingScreen> screen = GameObject::New("LoadingScreen"_s)->AddComponent<Game::LoadingScreen>();
    screen->panel = object;
    screen->ShowTimed(2.0f);
    EXPECT_TRUE(object->get_activeSelf());
    Run(1.9f);
    EXPECT_FLOAT_EQ(group->get_alpha(), 1.0f);
    Run(0.2f);
    EXPECT_LT(group->get_alpha(), 1.0f) << "fading out";
    Run(0.6f);
    EXPECT_FALSE(object->get_activeSelf());
}

TEST_F(LoadingScreenTest, TheSceneLoaderRefusesASceneNotInTheBuildAndStaysIdle)
{
    Ref<Game::SceneLoader> loader = GameObject::New("Loader"_s)->AddComponent<Game::SceneLoader>();
    EXPECT_FALSE(loader->IsLoading());
    EXPECT_FALSE(loader->LoadScene(nullptr));
    LogRecorder log;
    EXPECT_FALSE(loader->LoadScene("NoSuchSea"_s));
    EXPECT_FALSE(loader->IsLoading());
}
} // namespace
