#pragma once
// Soft glowing outlines around chosen objects, in two halves that meet only through the static
// pass event and the highlight layer (7):
//
// ObjectHighlight, on any object that can glow, holds its modes (once: this frame only;
// flashing: between two colours in real time, also while the game is paused; constant, faded in
// and out; occluder: drawn nearly black so it hides the glow of what is behind it). While a
// camera's highlight pass runs it moves its renderers' objects onto layer 7 and swaps their
// materials for flat outline materials (alpha-tested copies for cut-out and transparent
// materials, which keep their texture and cut-off), and puts everything back when the pass ends.
//
// HighlightCameraEffect, on a camera, raises the pass before its camera renders, draws layer 7
// with a hidden copy of the camera into a temporary buffer, then downsamples and blurs that buffer
// and composites the glow over the camera's image.
//
//     ship->AddComponent<ObjectHighlight>()->StartFlashing(Color(0, 0, 0, 0), teamColour, 1.0f);
//     battleCamera->AddComponent<HighlightCameraEffect>();
#include <cstdint>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/RenderTexture.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Shader.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Delegate.h"

namespace Game
{
using scriptrt::Ref;

// (active: true before the highlight camera renders, false after; depthVariant: the buffer has
// depth, so the depth-tested outline shaders are used).
SCRIPT_DELEGATE(HighlightPassHandler, "Game", void(bool, bool));

class ObjectHighlight : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ObjectHighlight, QuellinEngine::CodeBehaviour);

public:
    // One renderer's material swap.
    class RendererEntry : public System::Object
    {
        SCRIPT_CLASS(RendererEntry, System::Object);

    public:
        Ref<QuellinEngine::Renderer> renderer;
        Ref<QuellinEngine::GameObject> gameObject;
        Ref<scriptrt::Array<Ref<QuellinEngine::Material>>> sourceMaterials;
        Ref<scriptrt::Array<Ref<QuellinEngine::Material>>> replacementMaterials;
        Ref<System::Collections::Generic::List<int32_t>> alphaTestedSlots;

        void ctor(Ref<QuellinEngine::Renderer> source, Ref<scriptrt::Array<Ref<QuellinEngine::Material>>> materials,
                  Ref<QuellinEngine::Material> outline, bool depthVariant);
        void SetHighlighted(bool on);
        void SetAlphaTestedColor(QuellinEngine::Color color);
        // The alpha-tested copies this entry made, destroyed when the entries are rebuilt.
        void DestroyCopies();
    };

    static constexpr int32_t kHighlightLayer = 7;
    static constexpr float kFadeInSpeed = 4.5f;
    static constexpr float kFadeOutSpeed = 4.0f;
    static constexpr float kDefaultCutoff = 0.5f;
    static constexpr int32_t kHiddenNeverSaved = 61;

    // The game's shader names and property names.
    static Ref<System::String> PlainShaderName();
    static Ref<System::String> PlainAlphaShaderName();
    static Ref<System::String> DepthShaderName();
    static Ref<System::String> DepthAlphaShaderName();
    static Ref<System::String> OutlineColorProperty();
    static Ref<System::String> CutoffProperty();

    Ref<System::Collections::Generic::List<Ref<RendererEntry>>> renderers;
    Ref<scriptrt::Array<int32_t>> savedLayers;
    bool materialsDirty;
    bool activeThisPass;
    QuellinEngine::Color currentColor;
    bool fading;
    float fadeValue;
    float flashFrequency;
    bool once;
    QuellinEngine::Color onceColor;
    bool flashing;
    QuellinEngine::Color flashColorMin;
    QuellinEngine::Color flashColorMax;
    bool constant;
    QuellinEngine::Color constantColor;
    bool occluder;
    bool depthVariant;
    QuellinEngine::Color occluderColor;
    Ref<QuellinEngine::Material> plainOutlineMaterial;
    Ref<QuellinEngine::Material> depthOutlineMaterial;

    void ctor();
    void OnEnable();
    void OnDisable();

    void MarkMaterialsDirty() { materialsDirty = true; }
    void MarkMaterialsDirtyWithWarning();
    void SetOnceColor(QuellinEngine::Color color) { onceColor = color; }
    void HighlightOnce() { once = true; }
    void HighlightOnce(QuellinEngine::Color color);
    void SetFlashingParameters(QuellinEngine::Color min, QuellinEngine::Color max, float frequency);
    void StartFlashing() { flashing = true; }
    void StartFlashing(QuellinEngine::Color min, QuellinEngine::Color max);
    void StartFlashing(QuellinEngine::Color min, QuellinEngine::Color max, float frequency);
    void StartFlashing(float frequency);
    void StopFlashing() { flashing = false; }
    void ToggleFlashing() { flashing = !flashing; }
    void SetConstantColor(QuellinEngine::Color color) { constantColor = color; }
    void FadeInConstant();
    void FadeInConstant(QuellinEngine::Color color);
    void FadeOutConstant();
    void ToggleConstantFade();
    void ShowConstant();
    void ShowConstant(QuellinEngine::Color color);
    void HideConstant();
    void ToggleConstant();
    void EnableOccluder() { occluder = true; }
    void DisableOccluder() { occluder = false; }
    void ToggleOccluder() { occluder = !occluder; }
    void ClearAll();
    void Remove();

    Ref<QuellinEngine::Material> GetOutlineMaterial();
    Ref<QuellinEngine::Material> GetDepthOutlineMaterial();
    Ref<QuellinEngine::Material> GetPlainOutlineMaterial();
    void InitializeRenderers(bool depthVariant);
    void AddRenderers(Ref<scriptrt::Array<Ref<QuellinEngine::Renderer>>> list);
    void SetOutlineColor(QuellinEngine::Color color);
    void UpdateOutlineColor();
    void AdvanceConstantFade();
    void OnHighlightPass(bool active, bool depthVariant);
    Ref<System::Collections::IEnumerator> ClearOnceAtEndOfFrame();

    // One of the four highlight shaders by name, cached for the program (a destroyed one is looked
    // up again).
    static Ref<QuellinEngine::Shader> HighlightShader(int32_t which);
    static void SetHideFlags(const Ref<QuellinEngine::Object>& object, int32_t flags);

    struct Statics
    {
        Ref<QuellinEngine::Shader> shaders[4]; // plain, plain alpha-tested, depth, depth alpha-tested
    };
    static Statics& S();

private:
    void ClearEntries();
};

class HighlightCameraEffect : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HighlightCameraEffect, QuellinEngine::CodeBehaviour);

public:
    static Ref<System::String> BlurShaderName();
    static Ref<System::String> CompositeShaderName();
    static Ref<System::String> OffsetProperty();
    static Ref<System::String> IntensityProperty();
    static Ref<System::String> HighlightTextureProperty();
    static Ref<System::String> BlurredTextureProperty();
    static Ref<System::String> HighlightCameraName();

    int32_t bufferDepthBits;
    int32_t downsampleFactor; // values below 1 count as 1
    int32_t iterations;
    float blurMinSpread;
    float blurSpread;
    float blurIntensity;
    int32_t cullingMask;
    Ref<QuellinEngine::GameObject> ownObject;
    Ref<QuellinEngine::GameObject> highlightCameraObject;
    Ref<QuellinEngine::Camera> highlightCamera;
    Ref<QuellinEngine::RenderTexture> highlightBuffer;
    Ref<QuellinEngine::Camera> referenceCamera;

    struct Statics
    {
        Ref<HighlightPassHandler> highlightPass;
        Ref<QuellinEngine::Shader> blurShader, compositeShader;
        Ref<QuellinEngine::Material> blurMaterial, compositeMaterial;
        // Object highlights that took part in the pass being raised, and subscribers that are not
        // object highlights (they may draw on the layer without saying so). With neither, the
        // buffer would stay empty and add nothing to the image: no buffer is drawn.
        int32_t participants = 0;
        int32_t foreignSubscribers = 0;
    };
    static Statics& S();
    static void add_HighlightPass(Ref<HighlightPassHandler> handler);
    static void remove_HighlightPass(Ref<HighlightPassHandler> handler);

    void ctor();
    void Awake();
    void Start();
    void OnPreRender();
    void OnRenderImage(Ref<QuellinEngine::RenderTexture> source, Ref<QuellinEngine::RenderTexture> destination);
    void OnDisable();
    void OnPostRender() {}

    static Ref<QuellinEngine::Shader> GetBlurShader();
    static Ref<QuellinEngine::Shader> GetCompositeShader();
    static Ref<QuellinEngine::Material> GetBlurMaterial();
    static Ref<QuellinEngine::Material> GetCompositeMaterial();
    void DownsamplePass(Ref<QuellinEngine::RenderTexture> source, Ref<QuellinEngine::RenderTexture> destination);
    void BlurPass(Ref<QuellinEngine::RenderTexture> source, Ref<QuellinEngine::RenderTexture> destination,
                  int32_t iteration);
};
} // namespace Game
