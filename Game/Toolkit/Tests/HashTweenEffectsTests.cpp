// HashTween's tints, sound fades and one-shot clips and the screen-fade overlay, on the virtual
// clock: the colour target chosen and its rows, the end colour's keys, the children a tint
// reaches, a oneshot's length and the source it adds, and the overlay's life.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/Toolkit/HashTween.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/AudioSource.h"
#include "ScriptAPI/GUITexture.h"
#include "ScriptAPI/Light.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Box.h"

namespace
{
using Game::HashTween;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Box;
using scriptrt::Ref;
using scriptrt::Unbox;
using System::String;

#define EXPECT_COLOR_NEAR(X, Y)         \
    do                                  \
    {                                   \
        const Color ca = (X), cb = (Y); \
        EXPECT_NEAR(ca.r, cb.r, 1e-4f); \
        EXPECT_NEAR(ca.g, cb.g, 1e-4f); \
        EXPECT_NEAR(ca.b, cb.b, 1e-4f); \
        EXPECT_NEAR(ca.a, cb.a, 1e-4f); \
    } while (0)

class HashTweenEffects : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Start(true);
        HashTween::get_Registry()->Clear();
    }
    void TearDown() override
    {
        if (HashTween::HasFadeOverlay())
            QuellinEngine::Object::DestroyImmediate(HashTween::S().fadeOverlay);
        HashTween::S().fadeOverlay = nullptr;
        ReplaceSceneAsSingleLoad();
        HashTween::get_Registry()->Clear();
        for (::AudioClip* clip : clips)
            Object::Destroy(clip);
        clips.clear();
        world.Stop();
    }
    void Run(double seconds) { world.Run(seconds); }
    static Ref<GameObject> Thing(const char* name = "Thing") { return GameObject::New(String::FromUTF8(name)); }
    static Ref<QuellinEngine::Material> NewMaterial(Color main, Color tint)
    {
        Ref<QuellinEngine::Material> m = QuellinEngine::Material::New(""_s);
        m->SetColor("_Color"_s, main);
        m->SetColor("_TintColor"_s, tint);
        return m;
    }
    // A clip that only knows its length.
    Ref<QuellinEngine::AudioClip> Clip(float seconds)
    {
        ::AudioClip* clip = NewObject<::AudioClip>();
        clip->m_Length = seconds;
        clips.push_back(clip);
        return Ref<QuellinEngine::AudioClip>(
            reinterpret_cast<QuellinEngine::AudioClip*>(GetOrCreateScriptingWrapper(clip)));
    }
    static Ref<HashTween> TweenOf(const Ref<GameObject>& g) { return g->GetComponent<HashTween>(); }

    VirtualFrameWorld world;
    std::vector<::AudioClip*> clips;
};

TEST_F(HashTweenEffects, ARendererFadesEveryMaterialFromItsOwnStartThroughTheNamedSlot)
{
    Ref<GameObject> g = Thing();
    Ref<QuellinEngine::MeshRenderer> r = g->AddComponent<QuellinEngine::MeshRenderer>();
    auto materials = scriptrt::Array<Ref<QuellinEngine::Material>>::New(3);
    const Color starts[] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    for (int32_t i = 0; i < 3; ++i)
        (*materials)[i] = NewMaterial(Color(0.2f, 0.2f, 0.2f, 1), starts[i]);
    r->set_sharedMaterials(materials);
    const Color goal(1, 1, 1, 0.5f);
    HashTween::TintTo(g, HashTween::Hash({"tint"_s, Box(goal), "duration"_s, Box(1.0f), "tintslot"_s, "_TintColor"_s,
                                          "curve"_s, Box(HashTween::CurveKind::Linear)}));
    Run(0.05);
    Ref<HashTween> tween = TweenOf(g);
    ASSERT_TRUE(bool(tween));
    ASSERT_EQ(tween->tints->get_Length(), 9) << "three rows of start, end and current";
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_COLOR_NEAR((*tween->tints)[i * 3], starts[i]);
        EXPECT_COLOR_NEAR((*tween->tints)[i * 3 + 1], goal);
    }
    Run(0.5);
    auto now = r->get_materials();
    EXPECT_GT((*now)[0]->GetColor("_TintColor"_s).g, 0.2f);
    EXPECT_LT((*now)[0]->GetColor("_TintColor"_s).g, 0.8f);
    Run(0.6);
    now = r->get_materials();
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_COLOR_NEAR((*now)[i]->GetColor("_TintColor"_s), goal);
        EXPECT_COLOR_NEAR((*now)[i]->GetColor("_Color"_s), Color(0.2f, 0.2f, 0.2f, 1)); // the other slot stays
    }
}

TEST_F(HashTweenEffects, TheEndColourTakesItsChannelsAndAlphaByTheKeysPrecedence)
{
    const Color start(0.2f, 0.4f, 0.6f, 0.8f);
    // Keys with a value; NAN marks one left out. The boxes are made in the loop: a collection
    // could not see them in a table of cases.
    const float none = NAN;
    struct Case
    {
        const char* name;
        bool withTint;
        float opacity, extent, red, green, alpha;
        Color end;
    };
    const Case cases[] = {
        {"tint alone", true, none, none, none, none, none, Color(1, 1, 1, 1)},
        {"opacity beats the tint's alpha", true, 0.25f, none, none, none, none, Color(1, 1, 1, 0.25f)},
        {"extent beats both", true, 0.25f, 0.75f, none, none, none, Color(1, 1, 1, 0.75f)},
        {"redpart alone keeps the other channels", false, none, none, 1.0f, none, none, Color(1, 0.4f, 0.6f, 0.8f)},
        {"parts without a tint", false, none, none, none, 0.0f, 0.0f, Color(0.2f, 0, 0.6f, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<GameObject> g = Thing();
        Ref<QuellinEngine::Light> light = g->AddComponent<QuellinEngine::Light>();
        light->set_color(start);
        Ref<HashTween::Table> table = HashTween::Hash({"duration"_s, Box(0.2f)});
        if (c.withTint)
            table->set_Item("tint"_s, Box(Color(1, 1, 1, 1)));
        const std::pair<Ref<String>, float> numbers[] = {{"opacity"_s, c.opacity},
                                                         {"extent"_s, c.extent},
                                                         {"redpart"_s, c.red},
                                                         {"greenpart"_s, c.green},
                                                         {"alphapart"_s, c.alpha}};
        for (const auto& [key, value] : numbers)
            if (!std::isnan(value))
                table->set_Item(key, Box(value));
        HashTween::TintTo(g, table);
        Run(0.4);
        EXPECT_COLOR_NEAR(light->get_color(), c.end);
        QuellinEngine::Object::DestroyImmediate(g);
    }
}

TEST_F(HashTweenEffects, AGuiTextureIsTintedBeforeALightAndAnObjectWithNeitherRunsItsTime)
{
    Ref<GameObject> g = Thing();
    Ref<QuellinEngine::GUITexture> picture = g->AddComponent<QuellinEngine::GUITexture>();
    Ref<QuellinEngine::Light> light = g->AddComponent<QuellinEngine::Light>();
    picture->set_color(Color(0.5f, 0.5f, 0.5f, 1));
    light->set_color(Color(1, 1, 1, 1));
    HashTween::FadeAlphaTo(g, 0.0f, 0.2f);
    Run(0.4);
    EXPECT_FLOAT_EQ(picture->get_color().a, 0.0f);
    EXPECT_COLOR_NEAR(light->get_color(), Color(1, 1, 1, 1));

    Ref<GameObject> bare = Thing("Bare");
    HashTween::TintTo(bare, Color(1, 0, 0, 1), 0.2f);
    Run(0.1);
    ASSERT_TRUE(bool(TweenOf(bare)));
    EXPECT_TRUE(TweenOf(bare)->running);
    Run(0.3);
    EXPECT_FALSE(bool(TweenOf(bare))) << "ended like any other tween";
}

TEST_F(HashTweenEffects, ATintReachesEveryDescendantChildrenFirstAndOnlyTheTopCallsBack)
{
    Ref<GameObject> top = Thing("Top");
    for (const char* name : {"A", "B"})
    {
        Ref<GameObject> child = Thing(name);
        child->get_transform()->SetParent(top->get_transform(), false);
        Ref<GameObject> grandchild = Thing((std::string(name) + "1").c_str());
        grandchild->get_transform()->SetParent(child->get_transform(), false);
    }
    HashTween::TintTo(top, HashTween::Hash({"tint"_s, Box(Color(1, 0, 0, 1)), "onend"_s, "Done"_s}));
    auto registry = HashTween::get_Registry();
    ASSERT_EQ(registry->get_Count(), 5);
    // Newest first: the top object was launched last.
    EXPECT_EQ(scriptrt::Cast<GameObject>((*registry)[0]->get_Item("host"_s)).object(), top.object());
    int copies = 0;
    for (int32_t i = 0; i < 5; ++i)
    {
        Ref<HashTween::Table> t = (*registry)[i];
        EXPECT_EQ(Unbox<HashTween::CurveKind>(t->get_Item("curve"_s)), HashTween::CurveKind::CircOut);
        copies += t->ContainsKey("childcopy"_s) ? 1 : 0;
    }
    EXPECT_EQ(copies, 4);
    EXPECT_FALSE((*registry)[0]->ContainsKey("childcopy"_s));

    HashTween::get_Registry()->Clear();
    Ref<GameObject> alone = Thing("Alone");
    Thing("Child")->get_transform()->SetParent(alone->get_transform(), false);
    HashTween::TintTo(alone, HashTween::Hash({"tint"_s, Box(Color(1, 0, 0, 1)), "withchildren"_s, Box(false)}));
    EXPECT_EQ(HashTween::get_Registry()->get_Count(), 1);
}

TEST_F(HashTweenEffects, TintBackJumpsAndReturnsWithExtentWinningAndRemoved)
{
    Ref<GameObject> g = Thing();
    Ref<QuellinEngine::Light> light = g->AddComponent<QuellinEngine::Light>();
    light->set_color(Color(0.2f, 0.2f, 0.2f, 1));
    HashTween::TintBack(g, HashTween::Hash({"tint"_s, Box(Color(1, 1, 1, 1)), "opacity"_s, Box(0.5f), "extent"_s,
                                            Box(0.1f), "duration"_s, Box(0.2f)}));
    EXPECT_COLOR_NEAR(light->get_color(), Color(1, 1, 1, 0.1f));
    Ref<HashTween::Table> launched = (*HashTween::get_Registry())[0];
    EXPECT_FALSE(launched->ContainsKey("extent"_s));
    EXPECT_TRUE(launched->ContainsKey("opacity"_s));
    EXPECT_COLOR_NEAR(Unbox<Color>(launched->get_Item("tint"_s)), Color(0.2f, 0.2f, 0.2f, 1));
}

TEST_F(HashTweenEffects, SoundTweensFadeVolumeAndPitchAndNeedASource)
{
    Ref<GameObject> g = Thing();
    Ref<QuellinEngine::AudioSource> source = g->AddComponent<QuellinEngine::AudioSource>();
    source->set_volume(1.0f);
    source->set_pitch(1.0f);
    HashTween::SoundTo(g, 0.0f, 2.0f, 0.5f);
    Run(0.7);
    EXPECT_FLOAT_EQ(source->get_volume(), 0.0f);
    EXPECT_FLOAT_EQ(source->get_pitch(), 2.0f);

    HashTween::SoundBack(g, 1.0f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(source->get_volume(), 1.0f) << "the jump";
    Run(0.7);
    EXPECT_FLOAT_EQ(source->get_volume(), 0.0f) << "and back";
    EXPECT_FLOAT_EQ(source->get_pitch(), 2.0f);

    Ref<GameObject> mute = Thing("Mute");
    {
        LogRecorder log;
        HashTween::SoundTo(mute, 0.5f, 1.0f, 0.5f);
        Run(0.1);
        EXPECT_EQ(log.Count("needs an audio source"), 1u);
        EXPECT_EQ(HashTween::Count(mute), 0) << "retired at preparation";
    }
    {
        LogRecorder log;
        HashTween::SoundBack(mute, 0.5f, 1.0f, 0.5f);
        EXPECT_EQ(log.Count("needs an audio source"), 1u);
        EXPECT_EQ(HashTween::Count(mute), 0) << "nothing launched";
    }
}

TEST_F(HashTweenEffects, AOneshotLastsTheClipOverThePitchAndAddsASourceThatStays)
{
    struct Case
    {
        float pitch;
        float lasts;
    };
    for (const Case& c : {Case{2.0f, 1.0f}, Case{0.5f, 4.0f}})
    {
        SCOPED_TRACE(c.pitch);
        Ref<GameObject> g = Thing();
        HashTween::PlayClip(g, HashTween::Hash({"clip"_s, Clip(2.0f), "tone"_s, Box(c.pitch)}));
        Run(0.04);
        ASSERT_TRUE(bool(TweenOf(g)));
        EXPECT_FLOAT_EQ(TweenOf(g)->duration, c.lasts);
        Ref<QuellinEngine::AudioSource> added = g->GetComponent<QuellinEngine::AudioSource>();
        ASSERT_TRUE(bool(added));
        EXPECT_FALSE(added->get_playOnAwake());
        Run(c.lasts - 0.2);
        EXPECT_TRUE(bool(TweenOf(g)));
        Run(0.4);
        EXPECT_FALSE(bool(TweenOf(g)));
        EXPECT_TRUE(bool(g->GetComponent<QuellinEngine::AudioSource>())) << "the source stays";
        QuellinEngine::Object::DestroyImmediate(g);
    }
    {
        SCOPED_TRACE("pitch 0: the clip's own length, one warning");
        LogRecorder log;
        Ref<GameObject> g = Thing();
        HashTween::PlayClip(g, HashTween::Hash({"clip"_s, Clip(2.0f), "tone"_s, Box(0.0f)}));
        Run(0.04);
        ASSERT_TRUE(bool(TweenOf(g)));
        EXPECT_FLOAT_EQ(TweenOf(g)->duration, 2.0f);
        EXPECT_EQ(log.Count("pitch 0"), 1u);
    }
}

TEST_F(HashTweenEffects, PlayClipsNumberIsAWaitBeforeTheClip)
{
    Ref<GameObject> g = Thing();
    HashTween::PlayClip(g, Clip(0.5f), 1.0f);
    Run(0.5);
    ASSERT_TRUE(bool(TweenOf(g)));
    EXPECT_FALSE(TweenOf(g)->running) << "still waiting";
    EXPECT_FLOAT_EQ(TweenOf(g)->wait, 1.0f);
    Run(0.7);
    EXPECT_TRUE(TweenOf(g)->running);
    EXPECT_FLOAT_EQ(TweenOf(g)->duration, 0.5f);
}

TEST_F(HashTweenEffects, TheFadeOverlayIsAddedOnceReTexturedMovedAndRemoved)
{
    {
        LogRecorder log;
        HashTween::ScreenFadeTo(1.0f, 1.0f);
        EXPECT_EQ(log.Count("fade overlay"), 1u);
        EXPECT_EQ(HashTween::get_Registry()->get_Count(), 0);
    }
    Ref<QuellinEngine::Texture2D> first = QuellinEngine::Texture2D::New(2, 2);
    Ref<GameObject> overlay = HashTween::AddFadeOverlay(first);
    ASSERT_TRUE(bool(overlay));
    Ref<QuellinEngine::GUITexture> picture = overlay->GetComponent<QuellinEngine::GUITexture>();
    EXPECT_COLOR_NEAR(picture->get_color(), Color(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(overlay->get_transform()->get_position().z, 999999.0f);
    EXPECT_FALSE(bool(HashTween::AddFadeOverlay())) << "one overlay at a time";
    EXPECT_EQ(picture->get_texture().object(), first.object());

    HashTween::SetFadeOverlayDepth(5);
    const Vector3 p = overlay->get_transform()->get_position();
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 0.5f);
    EXPECT_FLOAT_EQ(p.z, 5.0f);
    Ref<QuellinEngine::Texture2D> second = QuellinEngine::Texture2D::New(2, 2);
    HashTween::SetFadeOverlayTexture(second);
    EXPECT_EQ(picture->get_texture().object(), second.object());

    HashTween::ScreenFadeTo(1.0f, 0.2f);
    Run(0.4);
    EXPECT_FLOAT_EQ(picture->get_color().a, 1.0f);
    HashTween::ScreenFadeBack(0.0f, 0.2f);
    EXPECT_FLOAT_EQ(picture->get_color().a, 0.0f) << "jumps clear";
    Run(0.4);
    EXPECT_FLOAT_EQ(picture->get_color().a, 1.0f) << "and fades back to black";

    HashTween::RemoveFadeOverlay();
    Run(0.04);
    EXPECT_FALSE(HashTween::HasFadeOverlay());
    Ref<GameObject> again = HashTween::AddFadeOverlay();
    ASSERT_TRUE(bool(again));
    Ref<QuellinEngine::Texture2D> black =
        scriptrt::Cast<QuellinEngine::Texture2D>(again->GetComponent<QuellinEngine::GUITexture>()->get_texture());
    ASSERT_TRUE(bool(black));
    EXPECT_COLOR_NEAR(black->GetPixel(0, 0), Color(0, 0, 0, 1));
}
} // namespace
