// HashTween's tints, sound fades and one-shot clips, their entry points, and the screen-fade
// overlay the screen fades tint.
#include <algorithm>

#include "Game/Toolkit/HashTween.h"
#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GUIText.h"
#include "ScriptAPI/GUITexture.h"
#include "ScriptAPI/Light.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Screen.h"
#include "scriptrt/Box.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Exception.h"

namespace Game
{
using QuellinEngine::AudioSource;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::GUIText;
using QuellinEngine::GUITexture;
using QuellinEngine::Light;
using QuellinEngine::Renderer;
using scriptrt::Box;
using scriptrt::Unbox;
using System::String;

namespace
{
Ref<String> TintSlotName(int32_t slot)
{
    switch (HashTween::TintSlot(slot))
    {
        case HashTween::TintSlot::_TintColor: return "_TintColor"_s;
        case HashTween::TintSlot::_EmissionColor: return "_EmissionColor"_s;
        default: return "_Color"_s;
    }
}

float FloatOf(const Ref<HashTween::Table>& table, Ref<String> key)
{
    return Unbox<float>(table->get_Item(key));
}

// The colour a return tint starts from and writes: the first of GUI texture, GUI text material,
// renderer material and light the object has.
bool ReadColour(const Ref<GameObject>& target, Color& colour)
{
    if (auto t = target->GetComponent<GUITexture>())
        colour = t->get_color();
    else if (auto text = target->GetComponent<GUIText>())
        colour = text->get_material()->get_color();
    else if (auto r = target->GetComponent<Renderer>())
        colour = r->get_material()->get_color();
    else if (auto light = target->GetComponent<Light>())
        colour = light->get_color();
    else
        return false;
    return true;
}

void WriteColour(const Ref<GameObject>& target, Color colour)
{
    if (auto t = target->GetComponent<GUITexture>())
        t->set_color(colour);
    else if (auto text = target->GetComponent<GUIText>())
        text->get_material()->set_color(colour);
    else if (auto r = target->GetComponent<Renderer>())
        r->get_material()->set_color(colour);
    else if (auto light = target->GetComponent<Light>())
        light->set_color(colour);
}

// The end colour of a tint: the whole `tint`, or the given channels over `from`; then `extent`,
// else `opacity`, as its alpha.
Color GoalColour(const Ref<HashTween::Table>& table, Color from)
{
    Color goal = from;
    if (table->ContainsKey("tint"_s))
        goal = Unbox<Color>(table->get_Item("tint"_s));
    else
    {
        if (table->ContainsKey("redpart"_s))
            goal.r = FloatOf(table, "redpart"_s);
        if (table->ContainsKey("greenpart"_s))
            goal.g = FloatOf(table, "greenpart"_s);
        if (table->ContainsKey("bluepart"_s))
            goal.b = FloatOf(table, "bluepart"_s);
        if (table->ContainsKey("alphapart"_s))
            goal.a = FloatOf(table, "alphapart"_s);
    }
    return goal;
}

void LaunchTint(Ref<GameObject> target, Ref<HashTween::Table> table)
{
    table->set_Item("kind"_s, "tint"_s);
    table->set_Item("mode"_s, "goal"_s);
    HashTween::LaunchTable(target, table);
}

void CurveWhenAbsent(const Ref<HashTween::Table>& table)
{
    if (!table->ContainsKey("curve"_s))
        table->set_Item("curve"_s, Box(HashTween::CurveKind(HashTween::kDatumCurve)));
}

using TintFn = void (*)(Ref<GameObject>, Ref<HashTween::Table>);

// Every direct child, in the engine's order, gets the same call with a copy marked as a child's:
// the recursion reaches all descendants, before the object itself.
void TintChildren(const Ref<GameObject>& target, const Ref<HashTween::Table>& table, TintFn same)
{
    if (table->ContainsKey("withchildren"_s) && !Unbox<bool>(table->get_Item("withchildren"_s)))
        return;
    Ref<QuellinEngine::Transform> t = target->get_transform();
    const int32_t count = t->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<HashTween::Table> copy = HashTween::Table::New(table->get_Count() + HashTween::kLaunchEntries + 1);
        for (auto entry : *table)
            copy->Add(entry.Key, entry.Value);
        copy->set_Item("childcopy"_s, Box(true));
        same(t->GetChild(i)->get_gameObject(), copy);
    }
}

Ref<AudioSource> SourceOf(const Ref<GameObject>& target, const Ref<HashTween::Table>& table)
{
    if (table->ContainsKey("soundsource"_s))
        return scriptrt::Cast<AudioSource>(table->get_Item("soundsource"_s));
    return target->GetComponent<AudioSource>();
}
} // namespace

// ---------------------------------------------------------------- entry points

void HashTween::TintTo(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    TintChildren(target, table, &HashTween::TintTo);
    CurveWhenAbsent(table);
    LaunchTint(target, table);
}

void HashTween::TintBack(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    TintChildren(target, table, &HashTween::TintBack);
    CurveWhenAbsent(table);
    Color current(0.0f, 0.0f, 0.0f, 0.0f);
    ReadColour(target, current);
    Color jump = GoalColour(table, current);
    if (table->ContainsKey("extent"_s))
    {
        jump.a = FloatOf(table, "extent"_s);
        table->Remove("extent"_s);
    }
    else if (table->ContainsKey("opacity"_s))
    {
        jump.a = FloatOf(table, "opacity"_s);
        table->Remove("opacity"_s);
    }
    WriteColour(target, jump);
    table->set_Item("tint"_s, Box(current));
    LaunchTint(target, table);
}

void HashTween::FadeAlphaTo(Ref<GameObject> target, Ref<Table> table)
{
    TintTo(target, table);
}

void HashTween::FadeAlphaBack(Ref<GameObject> target, Ref<Table> table)
{
    TintBack(target, table);
}

void HashTween::SoundTo(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    CurveWhenAbsent(table);
    table->set_Item("kind"_s, "sound"_s);
    table->set_Item("mode"_s, "goal"_s);
    LaunchTable(target, table);
}

void HashTween::SoundBack(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    Ref<AudioSource> source = SourceOf(target, table);
    if (source == nullptr)
    {
        QuellinEngine::Debug::LogError("HashTween.SoundBack: the object needs an audio source"_s);
        return;
    }
    const float volume = source->get_volume();
    const float pitch = source->get_pitch();
    if (table->ContainsKey("loudness"_s))
        source->set_volume(FloatOf(table, "loudness"_s));
    if (table->ContainsKey("tone"_s))
        source->set_pitch(FloatOf(table, "tone"_s));
    table->set_Item("loudness"_s, Box(volume));
    table->set_Item("tone"_s, Box(pitch));
    CurveWhenAbsent(table);
    table->set_Item("kind"_s, "sound"_s);
    table->set_Item("mode"_s, "goal"_s);
    LaunchTable(target, table);
}

void HashTween::PlayClip(Ref<GameObject> target, Ref<Table> table)
{
    table = NormalizeArgs(table);
    table->set_Item("kind"_s, "oneshot"_s);
    LaunchTable(target, table);
}

void HashTween::ScreenFadeTo(Ref<Table> table)
{
    if (!HasFadeOverlay())
    {
        QuellinEngine::Debug::LogError("HashTween: a screen fade needs the fade overlay; add it first"_s);
        return;
    }
    TintTo(S().fadeOverlay, table);
}

void HashTween::ScreenFadeBack(Ref<Table> table)
{
    if (!HasFadeOverlay())
    {
        QuellinEngine::Debug::LogError("HashTween: a screen fade needs the fade overlay; add it first"_s);
        return;
    }
    TintBack(S().fadeOverlay, table);
}

void HashTween::TintTo(Ref<GameObject> target, Color tint, float duration)
{
    TintTo(target, Hash({"tint"_s, Box(tint), "duration"_s, Box(duration)}));
}

void HashTween::TintBack(Ref<GameObject> target, Color tint, float duration)
{
    TintBack(target, Hash({"tint"_s, Box(tint), "duration"_s, Box(duration)}));
}

void HashTween::FadeAlphaTo(Ref<GameObject> target, float opacity, float duration)
{
    FadeAlphaTo(target, Hash({"opacity"_s, Box(opacity), "duration"_s, Box(duration)}));
}

void HashTween::FadeAlphaBack(Ref<GameObject> target, float opacity, float duration)
{
    FadeAlphaBack(target, Hash({"opacity"_s, Box(opacity), "duration"_s, Box(duration)}));
}

void HashTween::SoundTo(Ref<GameObject> target, float loudness, float tone, float duration)
{
    SoundTo(target, Hash({"loudness"_s, Box(loudness), "tone"_s, Box(tone), "duration"_s, Box(duration)}));
}

void HashTween::SoundBack(Ref<GameObject> target, float loudness, float tone, float duration)
{
    SoundBack(target, Hash({"loudness"_s, Box(loudness), "tone"_s, Box(tone), "duration"_s, Box(duration)}));
}

void HashTween::PlayClip(Ref<GameObject> target, Ref<QuellinEngine::AudioClip> clip, float wait)
{
    PlayClip(target, Hash({"clip"_s, clip, "wait"_s, Box(wait)}));
}

void HashTween::ScreenFadeTo(float extent, float duration)
{
    if (!HasFadeOverlay())
    {
        QuellinEngine::Debug::LogError("HashTween: a screen fade needs the fade overlay; add it first"_s);
        return;
    }
    ScreenFadeTo(Hash({"extent"_s, Box(extent), "duration"_s, Box(duration)}));
}

void HashTween::ScreenFadeBack(float extent, float duration)
{
    if (!HasFadeOverlay())
    {
        QuellinEngine::Debug::LogError("HashTween: a screen fade needs the fade overlay; add it first"_s);
        return;
    }
    ScreenFadeBack(Hash({"extent"_s, Box(extent), "duration"_s, Box(duration)}));
}

// ---------------------------------------------------------------- tint

void HashTween::PrepareTint()
{
    Ref<GameObject> self = get_gameObject();
    int32_t rows = 1;
    Ref<Renderer> renderer;
    Color start(0.0f, 0.0f, 0.0f, 0.0f);
    if (auto t = self->GetComponent<GUITexture>())
        start = t->get_color();
    else if (auto text = self->GetComponent<GUIText>())
        start = text->get_material()->get_color();
    else if ((renderer = self->GetComponent<Renderer>()) != nullptr)
        rows = renderer->get_materials()->get_Length();
    else if (auto light = self->GetComponent<Light>())
        start = light->get_color();
    tints = scriptrt::Array<Color>::New(rows * 3);
    Ref<String> slotName = TintSlotName(tintSlot);
    for (int32_t i = 0; i < rows; ++i)
    {
        // The renderer hands out its material array anew for each row.
        const Color own = renderer != nullptr ? (*renderer->get_materials())[i]->GetColor(slotName) : start;
        (*tints)[i * 3 + 0] = own;
        (*tints)[i * 3 + 1] = own;
    }
    for (int32_t i = 0; i < rows; ++i)
    {
        Color end = GoalColour(args, (*tints)[i * 3 + 1]);
        if (args->ContainsKey("extent"_s))
            end.a = FloatOf(args, "extent"_s);
        else if (args->ContainsKey("opacity"_s))
            end.a = FloatOf(args, "opacity"_s);
        (*tints)[i * 3 + 1] = end;
    }
    applyStep = int32_t(ApplyStep::Tint);
}

void HashTween::WriteTint(int32_t slot)
{
    Ref<GameObject> self = get_gameObject();
    if (auto t = self->GetComponent<GUITexture>())
        t->set_color((*tints)[slot]);
    else if (auto text = self->GetComponent<GUIText>())
        text->get_material()->set_color((*tints)[slot]);
    else if (auto renderer = self->GetComponent<Renderer>())
    {
        Ref<String> slotName = TintSlotName(tintSlot);
        const int32_t rows = tints->get_Length() / 3;
        for (int32_t i = 0; i < rows; ++i)
        {
            Ref<scriptrt::Array<Ref<QuellinEngine::Material>>> materials = renderer->get_materials();
            if (i < materials->get_Length())
                (*materials)[i]->SetColor(slotName, (*tints)[i * 3 + slot]);
        }
    }
    else if (auto light = self->GetComponent<Light>())
        light->set_color((*tints)[slot]);
}

void HashTween::StepTint()
{
    const int32_t rows = tints->get_Length() / 3;
    for (int32_t i = 0; i < rows; ++i)
    {
        const Color s = (*tints)[i * 3 + 0];
        const Color e = (*tints)[i * 3 + 1];
        (*tints)[i * 3 + 2] = Color(Ease(s.r, e.r, progress), Ease(s.g, e.g, progress), Ease(s.b, e.b, progress),
                                    Ease(s.a, e.a, progress));
    }
    WriteTint(progress == 1.0f ? 1 : 2);
}

// ---------------------------------------------------------------- sound and oneshot

void HashTween::PrepareSound()
{
    soundSource = SourceOf(get_gameObject(), args);
    if (soundSource == nullptr)
    {
        QuellinEngine::Debug::LogError("HashTween: a sound tween needs an audio source"_s);
        Retire();
        return;
    }
    points2 = scriptrt::Array<QuellinEngine::Vector2>::New(3);
    const QuellinEngine::Vector2 now{soundSource->get_volume(), soundSource->get_pitch()};
    (*points2)[0] = now;
    (*points2)[1] = now;
    if (args->ContainsKey("loudness"_s))
        (*points2)[1].x = FloatOf(args, "loudness"_s);
    if (args->ContainsKey("tone"_s))
        (*points2)[1].y = FloatOf(args, "tone"_s);
    applyStep = int32_t(ApplyStep::Sound);
}

void HashTween::StepSound()
{
    const QuellinEngine::Vector2 s = (*points2)[0];
    const QuellinEngine::Vector2 e = (*points2)[1];
    (*points2)[2] = QuellinEngine::Vector2{Ease(s.x, e.x, progress), Ease(s.y, e.y, progress)};
    const QuellinEngine::Vector2 value = progress == 1.0f ? e : (*points2)[2];
    soundSource->set_volume(value.x);
    soundSource->set_pitch(value.y);
}

void HashTween::PrepareOneshot()
{
    soundSource = SourceOf(get_gameObject(), args);
    if (soundSource == nullptr)
    {
        soundSource = get_gameObject()->AddComponent<AudioSource>();
        soundSource->set_playOnAwake(false);
    }
    soundSource->set_clip(scriptrt::Cast<QuellinEngine::AudioClip>(args->get_Item("clip"_s)));
    if (args->ContainsKey("tone"_s))
        soundSource->set_pitch(FloatOf(args, "tone"_s));
    if (args->ContainsKey("loudness"_s))
        soundSource->set_volume(FloatOf(args, "loudness"_s));
    Ref<QuellinEngine::AudioClip> clip = soundSource->get_clip();
    if (clip == nullptr)
        scriptrt::Throw(nullptr); // no clip, no length to wait out
    const float pitch = soundSource->get_pitch();
    if (pitch == 0.0f)
    {
        // A clip at pitch 0 would never end and hold the object's oneshot slot: its own length.
        QuellinEngine::Debug::LogWarning("HashTween: a oneshot at pitch 0 lasts the clip's own length"_s);
        duration = clip->get_length();
    }
    else
        duration = clip->get_length() / pitch;
    applyStep = int32_t(ApplyStep::Oneshot);
}

// ---------------------------------------------------------------- screen-fade overlay

Ref<String> HashTween::FadeOverlayName()
{
    return "HashTween fade overlay"_s;
}

bool HashTween::HasFadeOverlay()
{
    return bool(S().fadeOverlay);
}

Ref<GameObject> HashTween::AddFadeOverlay(Ref<QuellinEngine::Texture2D> texture, int32_t depth)
{
    if (HasFadeOverlay())
        return nullptr;
    Ref<GameObject> overlay = GameObject::New(FadeOverlayName());
    S().fadeOverlay = overlay;
    overlay->get_transform()->set_position(Vector3{0.5f, 0.5f, float(depth)});
    Ref<GUITexture> picture = overlay->AddComponent<GUITexture>();
    picture->set_texture(texture);
    picture->set_color(Color(0.5f, 0.5f, 0.5f, 0.0f));
    return overlay;
}

Ref<GameObject> HashTween::AddFadeOverlay(Ref<QuellinEngine::Texture2D> texture)
{
    return AddFadeOverlay(texture, StandardValues::overlayDepth);
}

Ref<GameObject> HashTween::AddFadeOverlay()
{
    if (HasFadeOverlay())
        return nullptr;
    return AddFadeOverlay(MakeScreenTexture(Color::get_black()), StandardValues::overlayDepth);
}

void HashTween::SetFadeOverlayTexture(Ref<QuellinEngine::Texture2D> texture)
{
    if (HasFadeOverlay())
        S().fadeOverlay->GetComponent<GUITexture>()->set_texture(texture);
}

void HashTween::SetFadeOverlayDepth(int32_t depth)
{
    if (!HasFadeOverlay())
        return;
    Ref<QuellinEngine::Transform> t = S().fadeOverlay->get_transform();
    const Vector3 p = t->get_position();
    t->set_position(Vector3{p.x, p.y, float(depth)});
}

void HashTween::RemoveFadeOverlay()
{
    if (HasFadeOverlay())
        QuellinEngine::Object::Destroy(S().fadeOverlay);
}

Ref<QuellinEngine::Texture2D> HashTween::MakeScreenTexture(Color colour)
{
    // A headless player has no screen: one pixel stands for it.
    const int32_t width = std::max(1, QuellinEngine::Screen::get_width());
    const int32_t height = std::max(1, QuellinEngine::Screen::get_height());
    Ref<QuellinEngine::Texture2D> texture = QuellinEngine::Texture2D::New(width, height, 5, false);
    Ref<scriptrt::Array<Color>> pixels = scriptrt::Array<Color>::New(width * height);
    for (int32_t i = 0; i < width * height; ++i)
        (*pixels)[i] = colour;
    texture->SetPixels(pixels);
    texture->Apply();
    return texture;
}
} // namespace Game
