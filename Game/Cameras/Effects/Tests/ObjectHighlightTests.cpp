// Object highlighting: the component's modes and its pass (layer and material swaps, alpha-tested
// copies, the variants, colour pushes, once, flashing and fading), and the camera effect's start
// checks, its pass per camera and its blur chain; the battle unit's glow over it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Game/Cameras/Effects/ObjectHighlight.h"
#include "Game/Cameras/Effects/ReflectiveWater.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "Game/Cameras/Effects/UnitHighlighter.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PlayerRecord.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Time.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace EffectsTest
{
using Game::HighlightCameraEffect;
using Game::ObjectHighlight;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Material;
using QuellinEngine::Time;
using MaterialArray = scriptrt::Array<Ref<Material>>;

// Counts the passes it sees ("pass(1,0)").
class PassCounter : public System::Object
{
    SCRIPT_CLASS(PassCounter, System::Object);

public:
    void Seen(bool active, bool depth)
    {
        Calls().push_back(std::string("pass(") + (active ? "1" : "0") + "," + (depth ? "1" : "0") + ")");
    }
    void ctor() {}
};

class HighlightTest : public EffectsScene
{
protected:
    void SetUp() override
    {
        EffectsScene::SetUp();
        formatBefore = GetGraphicsCaps().supportsRenderTextureFormat[0];
        npotBefore = GetGraphicsCaps().npotRenderTextureSupport;
        imageEffectsBefore = GetGraphicsCaps().supportsImageEffects;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        GetGraphicsCaps().npotRenderTextureSupport = 2;
        GetGraphicsCaps().supportsImageEffects = true;
        const std::vector<TestProperty> outline = {{"_OutlineColor", kSerializedPropertyColor, {1, 0, 0, 1}},
                                                   {"_MainTex", kSerializedPropertyTexture, {}, "white"},
                                                   {"_Cutoff", kSerializedPropertyFloat, {0.5f}}};
        for (const char* name : {"Game/Highlight/Plain", "Game/Highlight/PlainAlphaTested", "Game/Highlight/Depth",
                                 "Game/Highlight/DepthAlphaTested"})
            highlightShaders.push_back(MakeShader(ShaderForm(name, outline)));
        SerializedShader cutout = ShaderForm("Test/Cutout", {{"_MainTex", kSerializedPropertyTexture, {}, "white"},
                                                             {"_Cutoff", kSerializedPropertyFloat, {0.3f}}});
        cutout.m_SubShaders[0].m_Tags.Set("RenderType", "TransparentCutout");
        SerializedShader blend = ShaderForm("Test/Blend", {{"_MainTex", kSerializedPropertyTexture, {}, "white"}});
        blend.m_SubShaders[0].m_Tags.Set("RenderType", "Transparent");
        sourceShaders = {MakeShader(ShaderForm("Test/Opaque", {})), MakeShader(cutout), MakeShader(blend)};
        for (Ref<QuellinEngine::Shader>& s : ObjectHighlight::S().shaders)
            s = nullptr;
        Time::set_timeScale(1.0f);
    }
    void TearDown() override
    {
        Time::set_timeScale(1.0f);
        for (Ref<QuellinEngine::Shader>& s : ObjectHighlight::S().shaders)
            s = nullptr;
        EffectsScene::TearDown();
        HighlightCameraEffect::S() = {};
        for (::Shader* s : highlightShaders)
            ::Object::Destroy(s);
        for (::Shader* s : sourceShaders)
            ::Object::Destroy(s);
        for (::Shader* s : effectShaders)
            ::Object::Destroy(s);
        GetGraphicsCaps().supportsRenderTextureFormat[0] = formatBefore;
        GetGraphicsCaps().npotRenderTextureSupport = npotBefore;
        GetGraphicsCaps().supportsImageEffects = imageEffectsBefore;
    }
    void AddEffectShaders()
    {
        effectShaders.push_back(
            MakeShader(ShaderForm("Game/Highlight/Blur", {{"_Offset", kSerializedPropertyFloat, {1}},
                                                          {"_Intensity", kSerializedPropertyFloat, {0}}})));
        effectShaders.push_back(MakeShader(
            ShaderForm("Game/Highlight/Composite", {{"_HighlightTex", kSerializedPropertyTexture, {}, "black"},
                                                    {"_BlurredTex", kSerializedPropertyTexture, {}, "black"}})));
    }
    static Ref<Material> SourceMaterial(const char* shader)
    {
        return Material::New(QuellinEngine::Shader::Find(System::String::FromUTF8(shader)));
    }
    // An object on layer 3 with a mesh renderer of the given slots (null: an empty slot) and the
    // highlight component, enabled.
    Ref<ObjectHighlight> Highlighted(std::initializer_list<Ref<Material>> slots)
    {
        Ref<GameObject> object = Make("Ship");
        object->set_layer(3);
        Ref<MaterialArray> materials = MaterialArray::New(int64_t(slots.size()));
        int64_t i = 0;
        for (const Ref<Material>& m : slots)
            (*materials)[i++] = m;
        object->AddComponent<QuellinEngine::MeshRenderer>()->set_sharedMaterials(materials);
        return object->AddComponent<ObjectHighlight>();
    }
    static void Pass(bool active, bool depth = false)
    {
        if (Ref<Game::HighlightPassHandler> h = HighlightCameraEffect::S().highlightPass)
            h->Invoke(active, depth);
    }
    static Ref<MaterialArray> Shown(const Ref<ObjectHighlight>& h)
    {
        return h->GetComponent<QuellinEngine::Renderer>()->get_sharedMaterials();
    }
    static Color Outline(const Ref<ObjectHighlight>& h)
    {
        return h->GetOutlineMaterial()->GetColor(ObjectHighlight::OutlineColorProperty());
    }

    std::vector<::Shader*> highlightShaders, sourceShaders, effectShaders;
    bool formatBefore = false;
    int npotBefore = 0;
    bool imageEffectsBefore = true;
};

TEST_F(HighlightTest, APassSwapsLayersAndMaterialsAndPutsThemBack)
{
    Ref<Material> opaque = SourceMaterial("Test/Opaque"), second = SourceMaterial("Test/Opaque");
    Ref<Material> cutout = SourceMaterial("Test/Cutout"), blend = SourceMaterial("Test/Blend");
    Ref<QuellinEngine::Texture2D> texture = QuellinEngine::Texture2D::New(4, 4);
    cutout->set_mainTexture(texture);
    cutout->set_mainTextureOffset(QuellinEngine::Vector2{0.25f, 0});
    cutout->SetFloat("_Cutoff"_s, 0.3f);
    Ref<ObjectHighlight> h = Highlighted({opaque, cutout, nullptr, blend, second});
    h->ShowConstant(Color(0, 1, 0, 1));
    Pass(true);
    Ref<GameObject> object = h->get_gameObject();
    EXPECT_EQ(object->get_layer(), ObjectHighlight::kHighlightLayer);
    Ref<MaterialArray> shown = Shown(h);
    ASSERT_EQ(shown->get_Length(), 5);
    EXPECT_EQ((*shown)[0].get(), h->plainOutlineMaterial.get());
    EXPECT_EQ((*shown)[4].get(), h->plainOutlineMaterial.get()) << "one outline material for every opaque slot";
    EXPECT_TRUE((*shown)[2] == nullptr) << "an empty slot stays empty";
    for (int i : {1, 3})
    {
        SCOPED_TRACE(i);
        Ref<Material> copy = (*shown)[i];
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->get_shader()->get_name()->ToUTF8(), "Game/Highlight/PlainAlphaTested");
        EXPECT_EQ(copy->GetColor(ObjectHighlight::OutlineColorProperty()), Color(0, 1, 0, 1));
    }
    EXPECT_EQ((*shown)[1]->get_mainTexture().get(), Ref<QuellinEngine::Texture>(texture).get());
    EXPECT_FLOAT_EQ((*shown)[1]->get_mainTextureOffset().x, 0.25f);
    EXPECT_FLOAT_EQ((*shown)[1]->GetFloat("_Cutoff"_s), 0.3f);
    EXPECT_FLOAT_EQ((*shown)[3]->GetFloat("_Cutoff"_s), 0.5f) << "a source without a cut-off";
    EXPECT_EQ(h->renderers->get_Item(0)->alphaTestedSlots->get_Count(), 2);
    EXPECT_EQ(Outline(h), Color(0, 1, 0, 1));
    Pass(false);
    EXPECT_EQ(object->get_layer(), 3);
    EXPECT_EQ((*Shown(h))[1].get(), cutout.get());
    EXPECT_EQ((*Shown(h))[0].get(), opaque.get());
}

TEST_F(HighlightTest, ModesChooseTheColourInOrderAndAnIdleObjectStaysOut)
{
    Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque")});
    Pass(true);
    EXPECT_FALSE(h->activeThisPass) << "no mode";
    EXPECT_EQ(h->get_gameObject()->get_layer(), 3);
    Pass(false);
    h->ShowConstant();
    h->HighlightOnce(Color(0, 0, 1, 1));
    h->EnableOccluder();
    Pass(true);
    EXPECT_EQ(Outline(h), Color(0, 0, 0, 0.005f)) << "the occluder first";
    Pass(false);
    h->DisableOccluder();
    Pass(true);
    EXPECT_EQ(Outline(h), Color(0, 0, 1, 1)) << "then once";
    Pass(false);
}

TEST_F(HighlightTest, OnceLastsToTheEndOfItsFrame)
{
    Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque")});
    Frame(); // the end-of-frame routine is running
    h->HighlightOnce();
    Pass(true);
    EXPECT_TRUE(h->activeThisPass);
    Pass(false);
    Frame();
    EXPECT_FALSE(h->once);
    Pass(true);
    EXPECT_FALSE(h->activeThisPass);
    Pass(false);
}

TEST_F(HighlightTest, FlashingFollowsRealTimeAlsoWhenTheGameIsPaused)
{
    Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque")});
    h->StartFlashing(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 1.0f);
    Time::set_timeScale(0.0f);
    std::vector<float> seen;
    for (int i = 0; i < 8; ++i) // quarter seconds of real time
    {
        Frame(0.25);
        const float t = Time::get_realtimeSinceStartup();
        Pass(true);
        const float expected = 0.5f * std::sin(t * 1.0f * 6.2831855f) + 0.5f;
        EXPECT_NEAR(Outline(h).r, expected, 1e-3f) << i;
        seen.push_back(Outline(h).r);
        Pass(false);
    }
    // One cycle a second: the colour four frames apart is the same, two apart mirrored.
    EXPECT_NEAR(seen[0], seen[4], 1e-3f);
    EXPECT_NEAR(seen[1] + seen[3], 1.0f, 1e-3f);
}

TEST_F(HighlightTest, FadesStepInRealSecondsHoldWhenFrozenAndEndAtTheirTarget)
{
    Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque")});
    Time::set_timeScale(0.5f);
    h->FadeInConstant(Color(1, 1, 0, 1));
    Frame(0.02);
    Pass(true); // colour first (alpha 0 x 1), then the step
    Pass(false);
    const float real = Time::get_deltaTime() / Time::get_timeScale();
    EXPECT_NEAR(h->fadeValue, real * 4.5f, 1e-4f);
    EXPECT_TRUE(h->fading);
    Time::set_timeScale(0.0f);
    const float held = h->fadeValue;
    Frame(0.02);
    Pass(true);
    Pass(false);
    EXPECT_EQ(h->fadeValue, held) << "frozen time holds the fade";
    EXPECT_NEAR(Outline(h).a, held, 1e-5f);
    Time::set_timeScale(1.0f);
    for (int i = 0; i < 20; ++i)
    {
        Frame(0.02);
        Pass(true);
        Pass(false);
    }
    EXPECT_EQ(h->fadeValue, 1.0f);
    EXPECT_FALSE(h->fading) << "the pass after reaching the target ends the fade";
    // A fade started at its target ends at the next pass, the value untouched.
    h->FadeInConstant();
    Pass(true);
    Pass(false);
    EXPECT_FALSE(h->fading);
    EXPECT_EQ(h->fadeValue, 1.0f);
}

TEST_F(HighlightTest, ConstantSwitchesSetTheFadeAtOnceAndClearAllKeepsTheOccluder)
{
    struct Case
    {
        const char* name;
        void (*act)(ObjectHighlight*);
        bool constant;
        float fadeValue;
    };
    const Case cases[] = {
        {"toggle from off", [](ObjectHighlight* h) { h->ToggleConstant(); }, true, 1.0f},
        {"toggle twice", [](ObjectHighlight* h) { h->ToggleConstant(), h->ToggleConstant(); }, false, 0.0f},
        {"show then hide", [](ObjectHighlight* h) { h->ShowConstant(), h->HideConstant(); }, false, 0.0f},
        {"show then clear", [](ObjectHighlight* h) { h->ShowConstant(), h->ClearAll(); }, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque")});
        h->EnableOccluder();
        h->StartFlashing();
        c.act(h.get());
        EXPECT_EQ(h->constant, c.constant);
        EXPECT_EQ(h->fadeValue, c.fadeValue);
        EXPECT_FALSE(h->fading);
        EXPECT_TRUE(h->occluder);
        EXPECT_EQ(h->flashing, std::string(c.name) != "show then clear");
    }
}

TEST_F(HighlightTest, AnotherDepthVariantRebuildsTheEntriesWithTheOtherShaders)
{
    Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque"), SourceMaterial("Test/Cutout")});
    h->ShowConstant();
    Pass(true, false);
    EXPECT_EQ((*Shown(h))[1]->get_shader()->get_name()->ToUTF8(), "Game/Highlight/PlainAlphaTested");
    Pass(false);
    Pass(true, true);
    EXPECT_TRUE(h->depthVariant);
    EXPECT_EQ((*Shown(h))[0].get(), h->depthOutlineMaterial.get());
    EXPECT_EQ(h->depthOutlineMaterial->get_shader()->get_name()->ToUTF8(), "Game/Highlight/Depth");
    EXPECT_EQ((*Shown(h))[1]->get_shader()->get_name()->ToUTF8(), "Game/Highlight/DepthAlphaTested");
    EXPECT_EQ(Outline(h), h->constantColor) << "the new materials get the colour";
    Pass(false);
}

TEST_F(HighlightTest, AnUnchangedColourIsNotPushedAgain)
{
    Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque")});
    h->ShowConstant(Color(0, 1, 0, 1));
    Pass(true);
    Pass(false);
    // A mark on the material shows whether the next pass writes it.
    h->GetOutlineMaterial()->SetColor(ObjectHighlight::OutlineColorProperty(), Color(0.5f, 0.5f, 0.5f, 1));
    h->ShowConstant(Color(0, 1, 0.000001f, 1)); // equal within the engine's tolerance
    Pass(true);
    Pass(false);
    EXPECT_EQ(Outline(h), Color(0.5f, 0.5f, 0.5f, 1));
    h->ShowConstant(Color(0, 0, 1, 1));
    Pass(true);
    Pass(false);
    EXPECT_EQ(Outline(h), Color(0, 0, 1, 1));
    // After a rebuild the clear colour counts as pushed already.
    h->MarkMaterialsDirty();
    h->ShowConstant(Color(0, 0, 0, 0));
    Pass(true);
    Pass(false);
    EXPECT_EQ(h->currentColor, Color(0, 0, 0, 0));
}

TEST_F(HighlightTest, DisablingResetsEveryModeAndLeavesThePass)
{
    Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque")});
    h->ShowConstant();
    h->EnableOccluder();
    Pass(true);
    Pass(false);
    Ref<Material> outline = h->plainOutlineMaterial;
    h->set_enabled(false);
    EXPECT_FALSE(h->constant || h->occluder || h->once || h->flashing || h->fading);
    EXPECT_TRUE(h->materialsDirty);
    EXPECT_TRUE(outline == nullptr) << "destroyed at once";
    EXPECT_TRUE(HighlightCameraEffect::S().highlightPass == nullptr);
}

// ---- The camera effect ----

TEST_F(HighlightTest, AFailingStartCheckDisablesTheEffectWithItsOwnWarning)
{
    struct Case
    {
        const char* name;
        bool imageEffects, format, highlightShaders, effectShaders;
        const char* warning; // "" for none
    };
    const Case cases[] = {
        {"no image effects", false, true, true, true, "no image effects"},
        {"no colour format", true, false, true, true, "32-bit colour"},
        {"no outline shaders", true, true, false, true, "plain outline shader"},
        {"no blur", true, true, true, false, "blur shader"},
        {"all there", true, true, true, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().npotRenderTextureSupport = c.imageEffects ? 2 : 0;
        GetGraphicsCaps().supportsImageEffects = c.imageEffects;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = c.format;
        if (!c.highlightShaders)
        {
            for (::Shader* s : highlightShaders)
                ::Object::Destroy(s);
            highlightShaders.clear();
        }
        if (c.effectShaders && effectShaders.empty())
            AddEffectShaders();
        if (!c.effectShaders)
        {
            for (::Shader* s : effectShaders)
                ::Object::Destroy(s);
            effectShaders.clear();
        }
        HighlightCameraEffect::S() = {};
        Ref<GameObject> eye = Make("Eye");
        eye->AddComponent<QuellinEngine::Camera>();
        LogRecorder log;
        Ref<HighlightCameraEffect> effect = eye->AddComponent<HighlightCameraEffect>();
        Frame();
        EXPECT_EQ(effect->get_enabled(), std::string(c.warning).empty());
        if (std::string(c.warning).empty())
        {
            EXPECT_EQ(log.Count(kLogTypeWarning, "HighlightCameraEffect"), 0u);
            EXPECT_FLOAT_EQ(HighlightCameraEffect::GetBlurMaterial()->GetFloat("_Intensity"_s), 0.3f);
        }
        else
            EXPECT_EQ(log.Count(kLogTypeWarning, c.warning), 1u);
        QuellinEngine::Object::Destroy(eye);
        Frame();
        if (!c.highlightShaders)
            for (const char* name : {"Game/Highlight/Plain", "Game/Highlight/PlainAlphaTested", "Game/Highlight/Depth",
                                     "Game/Highlight/DepthAlphaTested"})
                highlightShaders.push_back(
                    MakeShader(ShaderForm(name, {{"_OutlineColor", kSerializedPropertyColor, {1, 0, 0, 1}},
                                                 {"_MainTex", kSerializedPropertyTexture, {}, "white"},
                                                 {"_Cutoff", kSerializedPropertyFloat, {0.5f}}})));
        GetGraphicsCaps().npotRenderTextureSupport = 2;
        GetGraphicsCaps().supportsImageEffects = true;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
    }
}

TEST_F(HighlightTest, EachCameraRaisesItsOwnPassAndNoSubscriberMeansNoBuffer)
{
    AddEffectShaders();
    Ref<GameObject> a = Make("EyeA"), b = Make("EyeB");
    Ref<HighlightCameraEffect> ea, eb;
    for (auto [eye, effect] : {std::pair{a, &ea}, std::pair{b, &eb}})
    {
        eye->AddComponent<QuellinEngine::Camera>()->set_enabled(false);
        *effect = eye->AddComponent<HighlightCameraEffect>();
    }
    eb->bufferDepthBits = 16;
    Frame();
    ea->OnPreRender();
    EXPECT_TRUE(ea->highlightBuffer == nullptr) << "nobody to draw";
    EXPECT_TRUE(ea->highlightCameraObject == nullptr);

    Ref<PassCounter> counter = PassCounter::New();
    HighlightCameraEffect::add_HighlightPass(scriptrt::Bind<&PassCounter::Seen>(counter.get()));
    Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque")});
    h->ShowConstant();
    TakeCalls();
    ea->OnPreRender();
    eb->OnPreRender();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"pass(1,0)", "pass(0,0)", "pass(1,1)", "pass(0,0)"}));
    EXPECT_TRUE(h->depthVariant) << "the second camera's buffer has depth";
    ASSERT_NE(ea->highlightCamera, nullptr);
    EXPECT_FALSE(ea->highlightCamera->get_enabled());
    EXPECT_EQ(ea->highlightCamera->get_cullingMask(), 128);
    EXPECT_EQ(ea->highlightCamera->get_clearFlags(), QuellinEngine::CameraClearFlags::SolidColor);
    EXPECT_EQ(ea->highlightCamera->get_backgroundColor(), Color(0, 0, 0, 0));
    EXPECT_EQ(h->get_gameObject()->get_layer(), 3) << "the pass ended";
    HighlightCameraEffect::remove_HighlightPass(scriptrt::Bind<&PassCounter::Seen>(counter.get()));
}

TEST_F(HighlightTest, TheBlurChainEndsInTheBufferItWroteLast)
{
    AddEffectShaders();
    struct Case
    {
        int32_t iterations, downsample;
        float lastOffset; // the blur material's offset after the frame
        int32_t blurredWidth;
    };
    for (const Case& c : {Case{0, 4, 1.0f, 80}, Case{1, 4, 0.65f, 80}, Case{2, 4, 0.9f, 80}, Case{3, 0, 1.15f, 320}})
    {
        SCOPED_TRACE(c.iterations);
        Ref<GameObject> eye = Make("Eye");
        Ref<QuellinEngine::Camera> camera = eye->AddComponent<QuellinEngine::Camera>();
        camera->set_enabled(false);
        Ref<QuellinEngine::RenderTexture> target = QuellinEngine::RenderTexture::New(320, 240, 0);
        camera->set_targetTexture(target);
        Ref<HighlightCameraEffect> effect = eye->AddComponent<HighlightCameraEffect>();
        effect->iterations = c.iterations;
        effect->downsampleFactor = c.downsample;
        Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque")});
        h->ShowConstant();
        Frame();
        effect->OnPreRender();
        ASSERT_NE(effect->highlightBuffer, nullptr);
        Ref<QuellinEngine::RenderTexture> buffer = effect->highlightBuffer;
        Ref<QuellinEngine::RenderTexture> source = QuellinEngine::RenderTexture::GetTemporary(320, 240, 0, 0);
        Ref<QuellinEngine::RenderTexture> destination = QuellinEngine::RenderTexture::GetTemporary(320, 240, 0, 0);
        effect->OnRenderImage(source, destination);
        EXPECT_TRUE(effect->highlightBuffer == nullptr) << "released with the frame";
        EXPECT_NEAR(HighlightCameraEffect::GetBlurMaterial()->GetFloat("_Offset"_s), c.lastOffset, 1e-5f);
        Ref<QuellinEngine::Material> composite = HighlightCameraEffect::GetCompositeMaterial();
        EXPECT_EQ(composite->GetTexture("_HighlightTex"_s).get(), Ref<QuellinEngine::Texture>(buffer).get());
        Ref<QuellinEngine::Texture> blurred = composite->GetTexture("_BlurredTex"_s);
        ASSERT_NE(blurred, nullptr);
        EXPECT_EQ(blurred->get_width(), c.blurredWidth);
        QuellinEngine::RenderTexture::ReleaseTemporary(source);
        QuellinEngine::RenderTexture::ReleaseTemporary(destination);
        QuellinEngine::Object::Destroy(eye);
        QuellinEngine::Object::Destroy(h->get_gameObject());
        QuellinEngine::Object::Destroy(target);
        Frame();
    }
}
} // namespace EffectsTest

SCRIPT_REFLECT(EffectsTest::PassCounter, "EffectsTest", SCRIPT_METHOD(Seen), SCRIPT_METHOD(ctor));

namespace EffectsTest
{
// A battle unit glows its owner's colour while selected and red for a second after a hit that
// costs it health; the hit's flash gives way to the selection glow, and a destroyed unit is dark.
TEST_F(HighlightTest, AUnitGlowsWhileSelectedAndFlashesRedAfterAHit)
{
    Ref<Game::BattleUnit> unit = Unit("Ship", 1);
    unit->get_gameObject()->AddComponent<QuellinEngine::MeshRenderer>()->set_sharedMaterials(MaterialArray::New(1));
    (*unit->GetComponent<QuellinEngine::Renderer>()->get_sharedMaterials())[0] = SourceMaterial("Test/Opaque");
    Ref<Game::UnitHighlighter> glow = unit->get_gameObject()->AddComponent<Game::UnitHighlighter>();
    Ref<ObjectHighlight> h = unit->GetComponent<ObjectHighlight>();
    ASSERT_TRUE(h != nullptr) << "the highlighter brings its highlight";
    const Color owner = Game::AppBootstrap::get_Instance()->players->get_Item(1)->colour;
    const Color clear(0, 0, 0, 0);
    auto hit = [&](int32_t damage) {
        Game::DamagePackage package{};
        package.damage = damage;
        package.damageObject = unit->get_gameObject();
        glow->TakeDamage(package);
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        double seconds;
        bool flashing;
        Color max;
        float frequency;
    };
    const Color red = glow->hitColour;
    const Step steps[] = {
        {"idle", [] {}, 0.02, false, {}, 0},
        {"selected", [&] { unit->isSelected = true; }, 0.02, true, owner, 1.0f},
        {"a hit of no damage", [&] { hit(0); }, 0.02, true, owner, 1.0f},
        {"a hit", [&] { hit(30); }, 0.02, true, red, 3.0f},
        {"the hit's second", [] {}, 0.5, true, red, 3.0f},
        {"after the hit", [] {}, 0.6, true, owner, 1.0f},
        {"deselected", [&] { unit->isSelected = false; }, 0.02, false, {}, 0},
        {"a hit while not selected", [&] { hit(10); }, 0.02, true, red, 3.0f},
        {"its end", [] {}, 1.1, false, {}, 0},
        {"destroyed and selected",
         [&] {
             unit->state = Game::BattleUnit::kDestroyed;
             unit->isSelected = true;
             hit(50);
         },
         0.02,
         false,
         {},
         0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        Run(step.seconds);
        EXPECT_EQ(h->flashing, step.flashing);
        if (!step.flashing)
            continue;
        EXPECT_TRUE(h->flashColorMin == clear);
        EXPECT_TRUE(h->flashColorMax == step.max);
        EXPECT_FLOAT_EQ(h->flashFrequency, step.frequency);
    }
}

// The unit's paint can change after the highlight gathered its materials (the faction paint is
// applied at set-up): a pass after the glow starts puts back the paint the unit has now.
TEST_F(HighlightTest, AUnitsGlowPutsBackItsCurrentPaint)
{
    Ref<Game::BattleUnit> unit = Unit("Ship", 0);
    Ref<QuellinEngine::MeshRenderer> renderer = unit->get_gameObject()->AddComponent<QuellinEngine::MeshRenderer>();
    Ref<MaterialArray> first = MaterialArray::New(1);
    (*first)[0] = SourceMaterial("Test/Opaque");
    renderer->set_sharedMaterials(first);
    unit->get_gameObject()->AddComponent<Game::UnitHighlighter>();
    Ref<ObjectHighlight> h = unit->GetComponent<ObjectHighlight>();
    h->HighlightOnce();
    Pass(true); // entries built from the first paint
    Pass(false);
    Ref<MaterialArray> paint = MaterialArray::New(1);
    (*paint)[0] = SourceMaterial("Test/Opaque");
    renderer->set_sharedMaterials(paint);
    unit->isSelected = true;
    Run(0.02);
    ASSERT_TRUE(h->flashing);
    Pass(true);
    Pass(false);
    EXPECT_EQ((*renderer->get_sharedMaterials())[0].get(), (*paint)[0].get());
}
} // namespace EffectsTest

namespace EffectsTest
{
// A pass in which no object glows draws no buffer (the composite would add nothing: the image
// passes through), unless a subscriber that is not an object highlight listens, which may draw on
// the layer by itself; the pass is raised and ended either way.
TEST_F(HighlightTest, APassWithNothingGlowingDrawsNoBufferUnlessAnotherSubscriberListens)
{
    AddEffectShaders();
    Ref<GameObject> eye = Make("Eye");
    eye->AddComponent<QuellinEngine::Camera>()->set_enabled(false);
    Ref<HighlightCameraEffect> effect = eye->AddComponent<HighlightCameraEffect>();
    Frame();
    Ref<ObjectHighlight> h = Highlighted({SourceMaterial("Test/Opaque")});
    struct Case
    {
        const char* what;
        bool glowing, listener, buffer;
    };
    for (const Case& c : {Case{"idle", false, false, false}, Case{"glowing", true, false, true},
                          Case{"idle with a listener", false, true, true}, Case{"idle again", false, false, false}})
    {
        SCOPED_TRACE(c.what);
        if (c.glowing)
            h->ShowConstant();
        else
            h->HideConstant();
        Ref<PassCounter> counter = PassCounter::New();
        if (c.listener)
            HighlightCameraEffect::add_HighlightPass(scriptrt::Bind<&PassCounter::Seen>(counter.get()));
        // The hidden camera is made again by a pass that draws the buffer.
        if (effect->highlightCameraObject != nullptr)
            QuellinEngine::Object::DestroyImmediate(effect->highlightCameraObject);
        effect->highlightCameraObject = nullptr;
        effect->highlightCamera = nullptr;
        TakeCalls();
        effect->OnPreRender();
        EXPECT_EQ(effect->highlightCameraObject != nullptr, c.buffer);
        if (c.listener)
        {
            EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"pass(1,0)", "pass(0,0)"}));
            HighlightCameraEffect::remove_HighlightPass(scriptrt::Bind<&PassCounter::Seen>(counter.get()));
        }
        EXPECT_EQ(h->get_gameObject()->get_layer(), 3) << "the pass ended";
        if (effect->highlightBuffer != nullptr)
        {
            QuellinEngine::RenderTexture::ReleaseTemporary(effect->highlightBuffer);
            effect->highlightBuffer = nullptr;
        }
    }
    EXPECT_EQ(HighlightCameraEffect::S().foreignSubscribers, 0);
}
} // namespace EffectsTest
