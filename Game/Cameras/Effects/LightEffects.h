#pragma once
// Effects that animate lights and materials (scaled game time):
//
// LightFade: drives `fadedLight`'s intensity from 1 down to 0 over `duration` seconds, starting
// at Start whatever the light's intensity was; the light stays on at 0. A duration of 0 never
// touches the intensity.
//
// LightFlicker: switches its object's Light on and off every `interval` seconds for as long as it
// lives; the first switch is in the first frame (a lit light goes dark at once). An interval of
// 0 switches every frame.
//
// SpriteSheetDecal: on every activation (pooled decals too) shows one random frame of a
// `columns` x `rows` texture atlas on its four-vertex quad, optionally turned by a random angle
// about its Z axis, and fades its tint (the effect shaders' tint property) out over the last
// `fadePercent` percent of `lifetime` seconds. It stays in place, fully transparent.
//
//     Ref<SpriteSheetDecal> scorch = quad->AddComponent<SpriteSheetDecal>();  // colour captured
//     scorch->columns = 4; scorch->rows = 2;
//     quad->SetActive(false); quad->SetActive(true);                          // a fresh frame
//
// A mesh without exactly four vertices, or `columns` or `rows` below 1, is reported once and
// its texture coordinates are left alone.
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Light.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Array.h"
#include "scriptrt/Coroutine.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
using scriptrt::Ref;

class LightFade : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(LightFade, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Light> fadedLight;
    float duration; // seconds
    float elapsed;

    void Start();
    Ref<System::Collections::IEnumerator> Fade();
};

class LightFlicker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(LightFlicker, QuellinEngine::CodeBehaviour);

public:
    float interval; // seconds between switches; default 0.05
    float countdown;

    void ctor() { interval = 0.05f; }
    void Start();
    Ref<System::Collections::IEnumerator> Flicker();
    // Turns the object's Light off when on and on when off.
    void SwitchLight();
};

class SpriteSheetDecal : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SpriteSheetDecal, QuellinEngine::CodeBehaviour);

public:
    float lifetime;    // seconds from activation to full transparency; default 10
    float fadePercent; // share of the lifetime, in percent, spent fading at the end; default 80
    float columns;
    float rows;
    bool randomRotation;
    float timeLeft;
    float fadeDuration;
    QuellinEngine::Color colour;
    float baseAlpha;
    bool badMeshReported;

    // Vertex k of the quad shows corner k of a frame: (0, 0), (0, 1), (1, 0), (1, 1).
    static const QuellinEngine::Vector2 cornerUvs[4];

    void ctor()
    {
        lifetime = 10.0f;
        fadePercent = 80.0f;
    }
    // Creation: the tint colour is read from the renderer's own material.
    void Awake() { CaptureColour(); }
    // Each activation starts a fresh frame and lifetime.
    void OnEnable() { Activate(); }
    void CaptureColour();
    void Activate();
    // Writes frame `index` (row-major from column 0 of row 0) to the quad's texture coordinates;
    // false (reported once) when the mesh or the atlas size cannot take it.
    bool ShowFrame(int32_t index);
    Ref<System::Collections::IEnumerator> FadeAway();

private:
    void WriteTint();
};
} // namespace Game
