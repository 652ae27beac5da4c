// The atmosphere transition: the start's values, one blend step against the engine's own linear
// blend and smooth step, the switch test on enter and exit, a blend overtaken by the other one,
// fog left off, a material without the colour property, and a blend ending by t = 1.
#include <gtest/gtest.h>

#include "Game/Cameras/Effects/AtmosphereTransition.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RenderSettings.h"
#include "ScriptAPI/Shader.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace EffectsTest
{
using Game::AtmosphereTransition;
using QuellinEngine::Color;
using QuellinEngine::Mathf;
using QuellinEngine::RenderSettings;

class Atmosphere : public EffectsScene
{
protected:
    void SetUp() override
    {
        EffectsScene::SetUp();
        // The scene's render settings, whose fog the transition blends.
        previousSettings = GetGlobalManager(ManagerContext::kRenderSettings);
        settings = static_cast<::RenderSettings*>(
            ::Object::Produce(TypeOf<::RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        shader = MakeShader(ShaderForm("Test/Tinted", {{"_Color", kSerializedPropertyColor, {1, 1, 1, 1}}}));
        scriptShader = QuellinEngine::Shader::Find("Test/Tinted"_s);
    }
    void TearDown() override
    {
        transition = nullptr;
        scriptShader = nullptr;
        for (::PhysicMaterial* m : physicMaterials)
            ::Object::Destroy(m);
        physicMaterials.clear();
        EffectsScene::TearDown();
        ::Object::Destroy(shader);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, previousSettings);
        ::Object::Destroy(settings);
    }

    // A started transition on a trigger volume with a tinted material and a light.
    Ref<AtmosphereTransition> Volume(bool useFog = true, bool withProperty = true)
    {
        Ref<QuellinEngine::GameObject> volume = Make("Volume");
        volume->SetActive(false);
        transition = volume->AddComponent<AtmosphereTransition>();
        transition->material = withProperty ? QuellinEngine::Material::New(scriptShader) : NewNamedMaterial("Plain");
        transition->light = Make("Sun")->AddComponent<QuellinEngine::Light>();
        transition->light->set_intensity(0.85f);
        transition->useFog = useFog;
        volume->SetActive(true);
        Frame(); // Start
        return transition;
    }
    // A collider with a physic material of `name` (none for null).
    Ref<QuellinEngine::Collider> Body(const char* name)
    {
        Ref<QuellinEngine::Collider> collider = Make("Body")->AddComponent<QuellinEngine::CapsuleCollider>();
        if (name != nullptr)
        {
            ::PhysicMaterial* material = NewObject<::PhysicMaterial>();
            material->AwakeAfterLoad(kAwakeFromLoadDefault);
            material->SetName(name);
            physicMaterials.push_back(material);
            static_cast<::Collider*>(collider->GetCachedPtr())->SetMaterial(material->GetInstanceID());
        }
        return collider;
    }
    Color MaterialColour() { return transition->material->GetColor("_Color"_s); }

    static void ExpectColour(Color actual, Color expected)
    {
        EXPECT_NEAR(actual.r, expected.r, 1e-6f);
        EXPECT_NEAR(actual.g, expected.g, 1e-6f);
        EXPECT_NEAR(actual.b, expected.b, 1e-6f);
        EXPECT_NEAR(actual.a, expected.a, 1e-6f);
    }

    ShaderDeviceScope device;
    ::Shader* shader = nullptr;
    std::vector<::PhysicMaterial*> physicMaterials;
    ::RenderSettings* settings = nullptr;
    ::Object* previousSettings = nullptr;
    static inline Ref<QuellinEngine::Shader> scriptShader;
    static inline Ref<AtmosphereTransition> transition;
};

using AtmosphereTransitionTest = Atmosphere;

TEST_F(AtmosphereTransitionTest, StartSetsTheNormalMoodAndSwitchesTheFogByItsFlag)
{
    for (bool useFog : {true, false})
    {
        SCOPED_TRACE(useFog);
        RenderSettings::set_fog(!useFog);
        Ref<AtmosphereTransition> t = Volume(useFog);
        ExpectColour(MaterialColour(), t->normalMaterialColour);
        ExpectColour(t->light->get_color(), t->normalLightColour);
        EXPECT_EQ(RenderSettings::get_fog(), useFog);
        if (useFog)
            ExpectColour(RenderSettings::get_fogColor(), t->normalFogColour);
        EXPECT_FLOAT_EQ(t->currentIntensity, 0.85f);
        EXPECT_EQ(t->mood, AtmosphereTransition::kNormal);
    }
}

TEST_F(AtmosphereTransitionTest, ABlendStepMatchesTheEnginesLinearBlendAndSmoothStep)
{
    for (float t : {0.5f, 1.0f})
    {
        SCOPED_TRACE(t);
        Ref<AtmosphereTransition> a = Volume();
        RenderSettings::set_fogDensity(0.004f);
        const Color material = MaterialColour();
        const Color light = a->light->get_color();
        const float intensity = a->light->get_intensity();
        const Color fog = RenderSettings::get_fogColor();
        const float density = RenderSettings::get_fogDensity();
        a->mood = AtmosphereTransition::kDark;
        a->BlendStep(true, t);
        ExpectColour(MaterialColour(), Color::Lerp(material, a->darkMaterialColour, t));
        ExpectColour(a->light->get_color(), Color::Lerp(light, a->darkLightColour, t));
        EXPECT_FLOAT_EQ(a->light->get_intensity(), Mathf::SmoothStep(intensity, a->darkIntensity, t));
        EXPECT_FLOAT_EQ(a->currentIntensity, intensity);
        ExpectColour(RenderSettings::get_fogColor(), Color::Lerp(fog, a->darkFogColour, t));
        EXPECT_FLOAT_EQ(RenderSettings::get_fogDensity(), Mathf::SmoothStep(density, a->darkFogDensity, t));
    }
}

TEST_F(AtmosphereTransitionTest, OnlyTheSwitchingMaterialChangesTheMood)
{
    struct Case
    {
        const char* material; // null: none
        bool switches;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"Rubber", false}, Case{"AtmosphereSwitch", true}})
    {
        SCOPED_TRACE(c.material ? c.material : "none");
        Ref<AtmosphereTransition> a = Volume();
        Ref<QuellinEngine::Collider> body = Body(c.material);
        a->OnTriggerEnter(body);
        EXPECT_EQ(a->mood, c.switches ? AtmosphereTransition::kDark : AtmosphereTransition::kNormal);
        Run(1.0);
        EXPECT_EQ(a->light->get_intensity() < 0.85f, c.switches);
        a->mood = AtmosphereTransition::kDark;
        a->OnTriggerExit(body);
        EXPECT_EQ(a->mood, c.switches ? AtmosphereTransition::kNormal : AtmosphereTransition::kDark);
        a->StopAllCoroutines();
    }
}

TEST_F(AtmosphereTransitionTest, LeavingDuringTheDarkBlendStopsItAndBrightensFromThePartlyDarkValues)
{
    Ref<AtmosphereTransition> a = Volume();
    Ref<QuellinEngine::Collider> body = Body("AtmosphereSwitch");
    a->OnTriggerEnter(body);
    Run(5.0);
    const float partly = a->light->get_intensity();
    ASSERT_LT(partly, 0.85f);
    ASSERT_GT(partly, 0.2f);
    a->OnTriggerExit(body);
    Frame();
    const float after = a->light->get_intensity();
    EXPECT_GE(after, partly) << "the dark blend no longer pulls it down";
    EXPECT_LT(after, partly + 0.01f) << "the normal blend starts from where the dark one left off";
    Run(30.0);
    EXPECT_GT(a->light->get_intensity(), after);
}

TEST_F(AtmosphereTransitionTest, TheBlendReachesTheDarkMoodByItsLengthAndEnds)
{
    Ref<AtmosphereTransition> a = Volume();
    a->blendSeconds = 2.0f;
    a->OnTriggerEnter(Body("AtmosphereSwitch"));
    Run(2.2);
    EXPECT_FLOAT_EQ(a->light->get_intensity(), 0.2f);
    ExpectColour(MaterialColour(), a->darkMaterialColour);
    EXPECT_FLOAT_EQ(RenderSettings::get_fogDensity(), 0.02f);
    EXPECT_FALSE(a->BlendContinues(true));
}

TEST_F(AtmosphereTransitionTest, WithoutFogTheFogIsNeverTouchedAfterStart)
{
    Ref<AtmosphereTransition> a = Volume(false);
    RenderSettings::set_fogDensity(0.5f);
    a->OnTriggerEnter(Body("AtmosphereSwitch"));
    Run(5.0);
    EXPECT_FALSE(RenderSettings::get_fog());
    EXPECT_FLOAT_EQ(RenderSettings::get_fogDensity(), 0.5f);
    EXPECT_LT(a->light->get_intensity(), 0.85f);
}

TEST_F(AtmosphereTransitionTest, AMaterialWithoutTheColourPropertyWarnsOnceAndTheLightStillBlends)
{
    LogRecorder log;
    Ref<AtmosphereTransition> a = Volume(true, false);
    EXPECT_EQ(log.Count("has no colour property named _Color"), 1u);
    EXPECT_FALSE(a->materialUsable);
    a->OnTriggerEnter(Body("AtmosphereSwitch"));
    Run(5.0);
    EXPECT_LT(a->light->get_intensity(), 0.85f);
    EXPECT_EQ(log.Count("has no colour property named _Color"), 1u);
}
} // namespace EffectsTest
