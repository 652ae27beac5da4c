// The developers' tools: the effect preview's stepping through effects and looks, its spawn line
// and interval, slow motion and the turntable slider; the tuning panel's frame rate and the
// values it applies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Cameras/Effects/DebugTuningPanel.h"
#include "Game/Cameras/Effects/EffectPreviewTool.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Time.h"
#include "Tests/Support/LogRecorder.h"

namespace EffectsTest
{
using Game::EffectPreviewTool;
using QuellinEngine::GameObject;
using QuellinEngine::Time;
using QuellinEngine::Vector3;

class PreviewTool : public EffectsScene
{
protected:
    // A tool on an inactive ground at the origin with effect sources of the given names (inactive
    // objects of the scene) and a material per look.
    Ref<EffectPreviewTool> Tool(std::initializer_list<const char*> names)
    {
        Ref<GameObject> ground = Make("Ground");
        ground->SetActive(false);
        ground->AddComponent<QuellinEngine::MeshRenderer>();
        Ref<EffectPreviewTool> tool = ground->AddComponent<EffectPreviewTool>();
        tool->effects = scriptrt::Array<Ref<GameObject>>::New(int64_t(names.size()));
        int64_t i = 0;
        for (const char* name : names)
        {
            Ref<GameObject> source = Make(name, Vector3{0, 2, 0});
            source->SetActive(false);
            (*tool->effects)[i++] = source;
        }
        tool->groundMaterialA = NewNamedMaterial("GroundA");
        tool->groundMaterialB = NewNamedMaterial("GroundB");
        tool->groundMaterialC = NewNamedMaterial("GroundC");
        tool->groundMaterialD = NewNamedMaterial("GroundD");
        tool->orbitCamera = false;
        tool->spinTurntable = false;
        return tool;
    }
    static std::string Text(const Ref<System::String>& s) { return s == nullptr ? "" : s->ToUTF8(); }
    static int Clones(const char* name)
    {
        int n = 0;
        for (const Ref<GameObject>& o : *QuellinEngine::Object::FindObjectsOfType<GameObject>())
            n += o->get_name()->ToUTF8() == std::string(name) + "(Clone)";
        return n;
    }
};

TEST_F(PreviewTool, EffectsAndLooksStepRoundAndAnUnknownLookStepsToTheEnds)
{
    Ref<EffectPreviewTool> tool = Tool({"Flash", "Splash", "Smoke"});
    std::vector<int32_t> seen;
    tool->PreviousEffect();
    seen.push_back(tool->effectIndex);
    for (int i = 0; i < 3; ++i)
        tool->NextEffect(), seen.push_back(tool->effectIndex);
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 0, 1, 2}));

    // The looks in order B, A, C, D, starting at D.
    std::vector<std::string> looks;
    for (int i = 0; i < 4; ++i)
        tool->NextGround(), looks.push_back(Text(tool->groundName));
    EXPECT_EQ(looks, (std::vector<std::string>{"Sea", "Sand", "Rock", "Deck"}));
    tool->PreviousGround();
    EXPECT_EQ(Text(tool->groundName), "Rock");
    EXPECT_EQ(tool->GetComponent<QuellinEngine::Renderer>()->get_sharedMaterial()->get_name()->ToUTF8(), "GroundC");
    for (auto [step, expected] :
         {std::pair{&EffectPreviewTool::PreviousGround, "Deck"}, std::pair{&EffectPreviewTool::NextGround, "Sea"}})
    {
        tool->groundName = "Lava"_s;
        (tool.get()->*step)();
        EXPECT_EQ(Text(tool->groundName), expected);
    }
}

TEST_F(PreviewTool, AnEffectsNameChoosesItsLookOrKeepsTheCurrentOne)
{
    Ref<EffectPreviewTool> tool = Tool({"SplashSea", "HullHit", "Flash", "RockBurst"});
    std::vector<std::string> looks;
    for (int i = 0; i < 4; ++i)
    {
        tool->groundName = "Sand"_s;
        tool->effectIndex = i;
        tool->OnEffectChanged();
        looks.push_back(Text(tool->groundName));
    }
    EXPECT_EQ(looks, (std::vector<std::string>{"Sea", "Deck", "Sand", "Rock"}));
}

TEST_F(PreviewTool, SpawnsRunAlongTheLineAtTheInterval)
{
    Ref<EffectPreviewTool> tool = Tool({"Flash"});
    tool->spawnIntervalText = "0.5"_s;
    tool->get_gameObject()->SetActive(true);
    Frame();   // the first spawn
    Run(1.05); // two more
    std::vector<float> xs;
    for (const Ref<GameObject>& o : *QuellinEngine::Object::FindObjectsOfType<GameObject>())
        if (o->get_name()->ToUTF8() == "Flash(Clone)")
        {
            xs.push_back(o->get_transform()->get_position().x);
            EXPECT_FLOAT_EQ(o->get_transform()->get_position().y, 2.0f) << "the source's height";
            EXPECT_TRUE(o->get_activeSelf());
        }
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{-5, 4, 5}));
}

TEST_F(PreviewTool, AnIntervalThatIsNoNumberWaitsOneSecondWithOneWarning)
{
    Ref<EffectPreviewTool> tool = Tool({"Flash"});
    tool->spawnIntervalText = "soon"_s;
    LogRecorder log;
    tool->get_gameObject()->SetActive(true);
    Frame();
    Run(2.05);
    EXPECT_EQ(Clones("Flash"), 3);
    EXPECT_EQ(log.Count(kLogTypeWarning, "spawn interval"), 1u);
}

TEST_F(PreviewTool, SlowMotionGoesBackToFullSpeedAndTheSliderFoldsHighAngles)
{
    Ref<EffectPreviewTool> tool = Tool({"Flash"});
    Time::set_timeScale(0.5f);
    tool->ToggleSlowMotion();
    EXPECT_FLOAT_EQ(Time::get_timeScale(), 0.33f);
    tool->ToggleSlowMotion();
    EXPECT_FLOAT_EQ(Time::get_timeScale(), 1.0f) << "not the earlier 0.5";
    EXPECT_FLOAT_EQ(EffectPreviewTool::SliderFromAngle(300), 120);
    EXPECT_FLOAT_EQ(EffectPreviewTool::AngleFromSlider(100), 280);
    EXPECT_FLOAT_EQ(EffectPreviewTool::AngleFromSlider(EffectPreviewTool::SliderFromAngle(45)), 45);
}

TEST_F(PreviewTool, TheTuningPanelCountsTheLastSecondsFramesAndAppliesItsValues)
{
    Ref<GameObject> object = Make("Panel");
    object->SetActive(false);
    Ref<Game::DebugTuningPanel> panel = object->AddComponent<Game::DebugTuningPanel>();
    Ref<GameObject> sun = Make("Sun");
    panel->tunedLight = sun->AddComponent<QuellinEngine::Light>();
    panel->tunedLight->set_color(QuellinEngine::Color(0.5f, 0.25f, 1, 1));
    panel->tunedMaterial = NewNamedMaterial("Sea");
    object->SetActive(true);
    Frame();
    EXPECT_EQ(panel->lightColor, QuellinEngine::Color(0.5f, 0.25f, 1, 1)) << "taken from the light";
    panel->lightColor.r = 0.1f;
    Run(1.0); // 50 frames of 0.02 s
    Run(1.0);
    EXPECT_FLOAT_EQ(panel->framesPerSecond, 50.0f);
    EXPECT_FLOAT_EQ(panel->tunedLight->get_color().r, 0.1f);
}
} // namespace EffectsTest
