#include "Game/Cameras/Effects/ObjectHighlight.h"

#include <atomic>
#include <cmath>

#include "Game/Cameras/Effects/ReflectiveWater.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptAPI/SpriteRenderer.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForEndOfFrame.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Material;
using QuellinEngine::Object;
using QuellinEngine::RenderTexture;
using QuellinEngine::Shader;
using System::String;
using MaterialArray = scriptrt::Array<Ref<Material>>;

namespace
{
// The render-type values of alpha-blended and alpha-tested materials.
bool IsAlphaTested(const Ref<String>& renderType)
{
    if (renderType == nullptr)
        return false;
    const std::string type = renderType->ToUTF8();
    return type == "Transparent" || type == "TransparentCutout";
}

constexpr int32_t kArgb32 = 0;
} // namespace

// ---- Names ----

Ref<String> ObjectHighlight::PlainShaderName()
{
    return "Game/Highlight/Plain"_s;
}
Ref<String> ObjectHighlight::PlainAlphaShaderName()
{
    return "Game/Highlight/PlainAlphaTested"_s;
}
Ref<String> ObjectHighlight::DepthShaderName()
{
    return "Game/Highlight/Depth"_s;
}
Ref<String> ObjectHighlight::DepthAlphaShaderName()
{
    return "Game/Highlight/DepthAlphaTested"_s;
}
Ref<String> ObjectHighlight::OutlineColorProperty()
{
    return "_OutlineColor"_s;
}
Ref<String> ObjectHighlight::CutoffProperty()
{
    return "_Cutoff"_s;
}

ObjectHighlight::Statics& ObjectHighlight::S()
{
    static Statics s;
    return s;
}

void ObjectHighlight::SetHideFlags(const Ref<Object>& object, int32_t flags)
{
    SCRIPT_ICALL("QuellinEngine.Object::set_hideFlags(QuellinEngine.HideFlags)", void(System::Object*, int32_t))
    (object.get(), flags);
}

Ref<Shader> ObjectHighlight::HighlightShader(int32_t which)
{
    Ref<Shader>& cached = S().shaders[which];
    if (cached == nullptr)
    {
        static Ref<String> (*const names[4])() = {PlainShaderName, PlainAlphaShaderName, DepthShaderName,
                                                  DepthAlphaShaderName};
        cached = Shader::Find(names[which]());
    }
    return cached;
}

// ---- RendererEntry ----

void ObjectHighlight::RendererEntry::ctor(Ref<QuellinEngine::Renderer> source, Ref<MaterialArray> materials,
                                          Ref<Material> outline, bool depth)
{
    renderer = source;
    gameObject = source->get_gameObject();
    sourceMaterials = materials;
    const int64_t n = materials->get_Length();
    replacementMaterials = MaterialArray::New(n);
    alphaTestedSlots = System::Collections::Generic::List<int32_t>::New();
    for (int64_t i = 0; i < n; ++i)
    {
        Ref<Material> material = (*materials)[i];
        if (material == nullptr)
            continue;
        if (IsAlphaTested(material->GetTag("RenderType"_s, true)))
        {
            Ref<Material> copy = Material::New(HighlightShader(depth ? 3 : 1));
            if (material->HasProperty("_MainTex"_s))
            {
                copy->set_mainTexture(material->get_mainTexture());
                copy->set_mainTextureOffset(material->get_mainTextureOffset());
                copy->set_mainTextureScale(material->get_mainTextureScale());
            }
            copy->SetFloat(CutoffProperty(), material->HasProperty(CutoffProperty())
                                                 ? material->GetFloat(CutoffProperty())
                                                 : kDefaultCutoff);
            (*replacementMaterials)[i] = copy;
            alphaTestedSlots->Add(int32_t(i));
        }
        else
            (*replacementMaterials)[i] = outline;
    }
}

void ObjectHighlight::RendererEntry::SetHighlighted(bool on)
{
    if (renderer != nullptr)
        renderer->set_sharedMaterials(on ? replacementMaterials : sourceMaterials);
}

void ObjectHighlight::RendererEntry::SetAlphaTestedColor(Color color)
{
    for (int32_t i = 0; i < alphaTestedSlots->get_Count(); ++i)
        if (Ref<Material> m = (*replacementMaterials)[alphaTestedSlots->get_Item(i)])
            m->SetColor(OutlineColorProperty(), color);
}

void ObjectHighlight::RendererEntry::DestroyCopies()
{
    for (int32_t i = 0; i < alphaTestedSlots->get_Count(); ++i)
        if (Ref<Material> m = (*replacementMaterials)[alphaTestedSlots->get_Item(i)])
            QuellinEngine::Object::DestroyImmediate(m);
}

// ---- ObjectHighlight ----

void ObjectHighlight::ctor()
{
    materialsDirty = true;
    flashFrequency = 2.0f;
    onceColor = Color(1, 0, 0, 1);
    flashColorMin = Color(0, 1, 1, 0);
    flashColorMax = Color(0, 1, 1, 1);
    constantColor = Color(1.0f, 0.921568632f, 0.0156862754f, 1.0f);
    occluderColor = Color(0, 0, 0, 0.005f);
}

void ObjectHighlight::OnEnable()
{
    StartCoroutine(ClearOnceAtEndOfFrame());
    HighlightCameraEffect::add_HighlightPass(scriptrt::Bind<&ObjectHighlight::OnHighlightPass>(this));
}

void ObjectHighlight::ClearEntries()
{
    if (renderers == nullptr)
        return;
    for (int32_t i = 0; i < renderers->get_Count(); ++i)
        renderers->get_Item(i)->DestroyCopies();
    renderers->Clear();
}

void ObjectHighlight::OnDisable()
{
    StopAllCoroutines();
    HighlightCameraEffect::remove_HighlightPass(scriptrt::Bind<&ObjectHighlight::OnHighlightPass>(this));
    ClearEntries();
    savedLayers = nullptr;
    materialsDirty = true;
    activeThisPass = false;
    currentColor = Color(0, 0, 0, 0);
    fading = false;
    fadeValue = 0.0f;
    once = flashing = constant = occluder = depthVariant = false;
    if (plainOutlineMaterial != nullptr)
        Object::DestroyImmediate(plainOutlineMaterial);
    if (depthOutlineMaterial != nullptr)
        Object::DestroyImmediate(depthOutlineMaterial);
    plainOutlineMaterial = depthOutlineMaterial = nullptr;
}

void ObjectHighlight::MarkMaterialsDirtyWithWarning()
{
    QuellinEngine::Debug::LogWarning("ObjectHighlight: the renderers or materials changed; the outline is rebuilt"_s,
                                     get_gameObject());
    MarkMaterialsDirty();
}

void ObjectHighlight::HighlightOnce(Color color)
{
    onceColor = color;
    once = true;
}

void ObjectHighlight::SetFlashingParameters(Color min, Color max, float frequency)
{
    flashColorMin = min;
    flashColorMax = max;
    flashFrequency = frequency;
}

void ObjectHighlight::StartFlashing(Color min, Color max)
{
    flashColorMin = min;
    flashColorMax = max;
    flashing = true;
}

void ObjectHighlight::StartFlashing(Color min, Color max, float frequency)
{
    SetFlashingParameters(min, max, frequency);
    flashing = true;
}

void ObjectHighlight::StartFlashing(float frequency)
{
    flashFrequency = frequency;
    flashing = true;
}

void ObjectHighlight::FadeInConstant()
{
    constant = true;
    fading = true;
}

void ObjectHighlight::FadeInConstant(Color color)
{
    constantColor = color;
    FadeInConstant();
}

void ObjectHighlight::FadeOutConstant()
{
    constant = false;
    fading = true;
}

void ObjectHighlight::ToggleConstantFade()
{
    constant = !constant;
    fading = true;
}

void ObjectHighlight::ShowConstant()
{
    constant = true;
    fadeValue = 1.0f;
    fading = false;
}

void ObjectHighlight::ShowConstant(Color color)
{
    constantColor = color;
    ShowConstant();
}

void ObjectHighlight::HideConstant()
{
    constant = false;
    fadeValue = 0.0f;
    fading = false;
}

void ObjectHighlight::ToggleConstant()
{
    constant = !constant;
    fadeValue = constant ? 1.0f : 0.0f;
    fading = false;
}

void ObjectHighlight::ClearAll()
{
    once = flashing = constant = false;
    fadeValue = 0.0f;
    fading = false;
}

void ObjectHighlight::Remove()
{
    Object::Destroy(Ref<Object>(this));
}

Ref<Material> ObjectHighlight::GetOutlineMaterial()
{
    return depthVariant ? GetDepthOutlineMaterial() : GetPlainOutlineMaterial();
}

Ref<Material> ObjectHighlight::GetPlainOutlineMaterial()
{
    if (plainOutlineMaterial == nullptr)
    {
        plainOutlineMaterial = Material::New(HighlightShader(0));
        SetHideFlags(plainOutlineMaterial, kHiddenNeverSaved);
    }
    return plainOutlineMaterial;
}

Ref<Material> ObjectHighlight::GetDepthOutlineMaterial()
{
    if (depthOutlineMaterial == nullptr)
    {
        depthOutlineMaterial = Material::New(HighlightShader(2));
        SetHideFlags(depthOutlineMaterial, kHiddenNeverSaved);
    }
    return depthOutlineMaterial;
}

void ObjectHighlight::InitializeRenderers(bool depth)
{
    activeThisPass = false;
    depthVariant = depth;
    ClearEntries();
    renderers = System::Collections::Generic::List<Ref<RendererEntry>>::New();
    auto asRenderers = [](auto found) {
        const int64_t n = found == nullptr ? 0 : found->get_Length();
        Ref<scriptrt::Array<Ref<QuellinEngine::Renderer>>> list = scriptrt::Array<Ref<QuellinEngine::Renderer>>::New(n);
        for (int64_t i = 0; i < n; ++i)
            (*list)[i] = (*found)[i];
        return list;
    };
    AddRenderers(asRenderers(GetComponentsInChildren<QuellinEngine::MeshRenderer>(false)));
    AddRenderers(asRenderers(GetComponentsInChildren<QuellinEngine::SpriteRenderer>(false)));
    materialsDirty = false;
    activeThisPass = false;
    currentColor = Color(0, 0, 0, 0);
}

void ObjectHighlight::AddRenderers(Ref<scriptrt::Array<Ref<QuellinEngine::Renderer>>> list)
{
    if (list == nullptr)
        return;
    for (int64_t i = 0; i < list->get_Length(); ++i)
    {
        Ref<QuellinEngine::Renderer> renderer = (*list)[i];
        Ref<MaterialArray> materials = renderer == nullptr ? nullptr : renderer->get_sharedMaterials();
        if (materials == nullptr)
            continue;
        renderers->Add(RendererEntry::New(renderer, materials, GetOutlineMaterial(), depthVariant));
    }
}

void ObjectHighlight::SetOutlineColor(Color color)
{
    if (color == currentColor)
        return;
    if (Ref<Material> outline = GetOutlineMaterial())
        outline->SetColor(OutlineColorProperty(), color);
    if (renderers != nullptr)
        for (int32_t i = 0; i < renderers->get_Count(); ++i)
            renderers->get_Item(i)->SetAlphaTestedColor(color);
    currentColor = color;
}

void ObjectHighlight::UpdateOutlineColor()
{
    if (!activeThisPass)
        return;
    if (occluder)
        SetOutlineColor(occluderColor);
    else if (once)
        SetOutlineColor(onceColor);
    else if (flashing)
    {
        const float phase = QuellinEngine::Time::get_realtimeSinceStartup() * flashFrequency * 6.2831855f;
        SetOutlineColor(Color::Lerp(flashColorMin, flashColorMax, 0.5f * std::sin(phase) + 0.5f));
    }
    else if (fading)
    {
        Color c = constantColor;
        c.a *= fadeValue;
        SetOutlineColor(c);
    }
    else if (constant)
        SetOutlineColor(constantColor);
}

void ObjectHighlight::AdvanceConstantFade()
{
    if (!fading)
        return;
    const float target = constant ? 1.0f : 0.0f;
    if (fadeValue == target)
    {
        fading = false;
        return;
    }
    const float scale = QuellinEngine::Time::get_timeScale();
    if (scale == 0.0f)
        return;
    fadeValue += QuellinEngine::Time::get_deltaTime() / scale * (constant ? kFadeInSpeed : -kFadeOutSpeed);
    fadeValue = fadeValue < 0.0f ? 0.0f : (fadeValue > 1.0f ? 1.0f : fadeValue);
}

void ObjectHighlight::OnHighlightPass(bool active, bool depth)
{
    if (active)
    {
        if (depth != depthVariant)
            materialsDirty = true;
        if (materialsDirty)
            InitializeRenderers(depth);
        activeThisPass = once || flashing || constant || fading || occluder;
        if (!activeThisPass)
            return;
        ++HighlightCameraEffect::S().participants;
        UpdateOutlineColor();
        AdvanceConstantFade();
        const int32_t n = renderers->get_Count();
        savedLayers = scriptrt::Array<int32_t>::New(n);
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<RendererEntry> entry = renderers->get_Item(i);
            if (entry->gameObject != nullptr)
            {
                (*savedLayers)[i] = entry->gameObject->get_layer();
                entry->gameObject->set_layer(kHighlightLayer);
            }
            entry->SetHighlighted(true);
        }
        return;
    }
    if (!activeThisPass || savedLayers == nullptr)
        return;
    for (int32_t i = 0; i < renderers->get_Count() && i < savedLayers->get_Length(); ++i)
    {
        Ref<RendererEntry> entry = renderers->get_Item(i);
        if (entry->gameObject != nullptr)
            entry->gameObject->set_layer((*savedLayers)[i]);
        entry->SetHighlighted(false);
    }
}

Ref<System::Collections::IEnumerator> ObjectHighlight::ClearOnceAtEndOfFrame()
{
    while (get_enabled())
    {
        co_yield QuellinEngine::WaitForEndOfFrame::New();
        if (!get_enabled())
            break;
        once = false;
    }
}

// ---- HighlightCameraEffect ----

HighlightCameraEffect::Statics& HighlightCameraEffect::S()
{
    static Statics s;
    return s;
}

Ref<String> HighlightCameraEffect::BlurShaderName()
{
    return "Game/Highlight/Blur"_s;
}
Ref<String> HighlightCameraEffect::CompositeShaderName()
{
    return "Game/Highlight/Composite"_s;
}
Ref<String> HighlightCameraEffect::OffsetProperty()
{
    return "_Offset"_s;
}
Ref<String> HighlightCameraEffect::IntensityProperty()
{
    return "_Intensity"_s;
}
Ref<String> HighlightCameraEffect::HighlightTextureProperty()
{
    return "_HighlightTex"_s;
}
Ref<String> HighlightCameraEffect::BlurredTextureProperty()
{
    return "_BlurredTex"_s;
}
Ref<String> HighlightCameraEffect::HighlightCameraName()
{
    return "Highlight Camera"_s;
}

namespace
{
// Whether the subscription changed.
template<bool kAdd>
bool ChangePassHandlers(Ref<HighlightPassHandler>& field, const Ref<HighlightPassHandler>& handler)
{
    std::atomic_ref<System::Object*> slot(*reinterpret_cast<System::Object**>(&field));
    System::Object* old = slot.load();
    for (;;)
    {
        Ref<HighlightPassHandler> current =
            scriptrt::Cast<HighlightPassHandler>(scriptrt::FromObject<System::Object>(old));
        Ref<HighlightPassHandler> next =
            kAdd ? System::Delegate::Combine(current, handler) : System::Delegate::Remove(current, handler);
        if (slot.compare_exchange_weak(old, next.object()))
            return next.object() != old;
    }
}

bool IsObjectHighlight(const Ref<HighlightPassHandler>& handler)
{
    return handler != nullptr && scriptrt::Is<ObjectHighlight>(handler->get_Target());
}

bool Usable(const Ref<Shader>& shader)
{
    return shader != nullptr && shader->get_isSupported();
}
} // namespace

void HighlightCameraEffect::add_HighlightPass(Ref<HighlightPassHandler> handler)
{
    if (ChangePassHandlers<true>(S().highlightPass, handler) && handler != nullptr && !IsObjectHighlight(handler))
        ++S().foreignSubscribers;
}

void HighlightCameraEffect::remove_HighlightPass(Ref<HighlightPassHandler> handler)
{
    if (ChangePassHandlers<false>(S().highlightPass, handler) && handler != nullptr && !IsObjectHighlight(handler) &&
        S().foreignSubscribers > 0)
        --S().foreignSubscribers;
}

void HighlightCameraEffect::ctor()
{
    downsampleFactor = 4;
    iterations = 2;
    blurMinSpread = 0.65f;
    blurSpread = 0.25f;
    blurIntensity = 0.3f;
    cullingMask = 1 << (ObjectHighlight::kHighlightLayer % 32);
}

void HighlightCameraEffect::Awake()
{
    ownObject = get_gameObject();
    referenceCamera = GetComponent<QuellinEngine::Camera>();
}

Ref<Shader> HighlightCameraEffect::GetBlurShader()
{
    if (S().blurShader == nullptr)
        S().blurShader = Shader::Find(BlurShaderName());
    return S().blurShader;
}

Ref<Shader> HighlightCameraEffect::GetCompositeShader()
{
    if (S().compositeShader == nullptr)
        S().compositeShader = Shader::Find(CompositeShaderName());
    return S().compositeShader;
}

Ref<Material> HighlightCameraEffect::GetBlurMaterial()
{
    if (S().blurMaterial == nullptr)
    {
        S().blurMaterial = Material::New(GetBlurShader());
        ObjectHighlight::SetHideFlags(S().blurMaterial, ObjectHighlight::kHiddenNeverSaved);
    }
    return S().blurMaterial;
}

Ref<Material> HighlightCameraEffect::GetCompositeMaterial()
{
    if (S().compositeMaterial == nullptr)
    {
        S().compositeMaterial = Material::New(GetCompositeShader());
        ObjectHighlight::SetHideFlags(S().compositeMaterial, ObjectHighlight::kHiddenNeverSaved);
    }
    return S().compositeMaterial;
}

void HighlightCameraEffect::Start()
{
    // Evaluated in order; the first failure disables the effect.
    auto fail = [this](const char* warning) {
        QuellinEngine::Debug::LogWarning(String::FromUTF8(warning), get_gameObject());
        set_enabled(false);
    };
    if (!QuellinEngine::SystemInfo::get_supportsImageEffects())
        return fail("HighlightCameraEffect: the device has no image effects; highlighting is off");
    if (!QuellinEngine::SystemInfo::get_supportsRenderTextures())
        return fail("HighlightCameraEffect: the device has no render textures; highlighting is off");
    if (!QuellinEngine::SystemInfo::SupportsRenderTextureFormat(QuellinEngine::RenderTextureFormat(kArgb32)))
        return fail("HighlightCameraEffect: the device cannot render into 32-bit colour; highlighting is off");
    if (!Usable(Shader::Find(ObjectHighlight::PlainShaderName())))
        return fail("HighlightCameraEffect: the plain outline shader is missing or unsupported; highlighting is off");
    if (!Usable(Shader::Find(ObjectHighlight::PlainAlphaShaderName())))
        return fail("HighlightCameraEffect: the plain alpha-tested outline shader is missing or unsupported; "
                    "highlighting is off");
    if (!Usable(Shader::Find(ObjectHighlight::DepthShaderName())))
        return fail("HighlightCameraEffect: the depth-tested outline shader is missing or unsupported; highlighting is "
                    "off");
    if (!Usable(Shader::Find(ObjectHighlight::DepthAlphaShaderName())))
        return fail("HighlightCameraEffect: the depth-tested alpha-tested outline shader is missing or unsupported; "
                    "highlighting is off");
    if (!Usable(GetBlurShader()))
        return fail("HighlightCameraEffect: the blur shader is missing or unsupported; highlighting is off");
    if (!Usable(GetCompositeShader()))
        return fail("HighlightCameraEffect: the composite shader is missing or unsupported; highlighting is off");
    GetBlurMaterial()->SetFloat(IntensityProperty(), blurIntensity);
}

void HighlightCameraEffect::OnPreRender()
{
    if (!get_enabled() || !get_gameObject()->get_activeInHierarchy())
        return;
    if (highlightBuffer != nullptr)
    {
        RenderTexture::ReleaseTemporary(highlightBuffer);
        highlightBuffer = nullptr;
    }
    Ref<HighlightPassHandler> pass = S().highlightPass;
    if (pass == nullptr || referenceCamera == nullptr)
        return;
    S().participants = 0;
    pass->Invoke(true, bufferDepthBits > 0);
    if (S().participants == 0 && S().foreignSubscribers == 0)
    {
        // Nothing glows this frame: the composite would add nothing, so the image passes through.
        if (Ref<HighlightPassHandler> after = S().highlightPass)
            after->Invoke(false, false);
        return;
    }
    highlightBuffer = RenderTexture::GetTemporary(referenceCamera->get_pixelWidth(), referenceCamera->get_pixelHeight(),
                                                  bufferDepthBits, kArgb32);
    if (highlightCameraObject == nullptr)
    {
        highlightCameraObject = QuellinEngine::GameObject::New(HighlightCameraName());
        highlightCameraObject->AddComponent<QuellinEngine::Camera>()->set_enabled(false);
        ObjectHighlight::SetHideFlags(highlightCameraObject, ObjectHighlight::kHiddenNeverSaved);
        highlightCamera = nullptr;
    }
    if (highlightCamera == nullptr)
        highlightCamera = highlightCameraObject->GetComponent<QuellinEngine::Camera>();
    highlightCamera->CopyFrom(referenceCamera);
    highlightCamera->set_cullingMask(cullingMask);
    highlightCamera->set_rect(QuellinEngine::Rect(0, 0, 1, 1));
    highlightCamera->set_renderingPath(QuellinEngine::RenderingPath::VertexLit);
    highlightCamera->set_hdr(false);
    highlightCamera->set_useOcclusionCulling(false);
    highlightCamera->set_backgroundColor(Color(0, 0, 0, 0));
    highlightCamera->set_clearFlags(QuellinEngine::CameraClearFlags::SolidColor);
    highlightCamera->set_targetTexture(highlightBuffer);
    // The outlines are flat colour: the hidden camera needs no shadows, and rendering the sun's
    // shadow maps again for it would cost as much as the scene's own.
    const float shadowDistance = QuellinEngine::QualitySettings::get_shadowDistance();
    QuellinEngine::QualitySettings::set_shadowDistance(0.0f);
    highlightCamera->Render();
    QuellinEngine::QualitySettings::set_shadowDistance(shadowDistance);
    if (Ref<HighlightPassHandler> after = S().highlightPass)
        after->Invoke(false, false);
}

void HighlightCameraEffect::DownsamplePass(Ref<RenderTexture> source, Ref<RenderTexture> destination)
{
    Ref<Material> blur = GetBlurMaterial();
    blur->SetFloat(OffsetProperty(), 1.0f);
    QuellinEngine::Graphics::Blit(source, destination, blur, -1);
}

void HighlightCameraEffect::BlurPass(Ref<RenderTexture> source, Ref<RenderTexture> destination, int32_t iteration)
{
    Ref<Material> blur = GetBlurMaterial();
    blur->SetFloat(OffsetProperty(), blurMinSpread + float(iteration) * blurSpread);
    QuellinEngine::Graphics::Blit(source, destination, blur, -1);
    source->DiscardContents();
}

void HighlightCameraEffect::OnRenderImage(Ref<RenderTexture> source, Ref<RenderTexture> destination)
{
    if (highlightBuffer == nullptr)
    {
        QuellinEngine::Graphics::Blit(source, destination);
        return;
    }
    const int32_t factor = downsampleFactor < 1 ? 1 : downsampleFactor;
    const int32_t w = source->get_width() / factor, h = source->get_height() / factor;
    Ref<RenderTexture> a = RenderTexture::GetTemporary(w, h, bufferDepthBits, kArgb32);
    Ref<RenderTexture> b = RenderTexture::GetTemporary(w, h, bufferDepthBits, kArgb32);
    DownsamplePass(highlightBuffer, a);
    for (int32_t i = 0; i < iterations; ++i)
    {
        if (i % 2 == 0)
            BlurPass(a, b, i);
        else
            BlurPass(b, a, i);
    }
    Ref<RenderTexture> blurred = iterations > 0 && iterations % 2 == 1 ? b : a;
    Ref<Material> composite = GetCompositeMaterial();
    composite->SetTexture(HighlightTextureProperty(), highlightBuffer);
    composite->SetTexture(BlurredTextureProperty(), blurred);
    QuellinEngine::Graphics::Blit(source, destination, composite, -1);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(highlightBuffer);
    highlightBuffer = nullptr;
}

void HighlightCameraEffect::OnDisable()
{
    if (highlightCameraObject != nullptr)
        Object::DestroyImmediate(highlightCameraObject);
    highlightCameraObject = nullptr;
    highlightCamera = nullptr;
    S().blurShader = nullptr;
    S().compositeShader = nullptr;
    if (S().blurMaterial != nullptr)
        Object::DestroyImmediate(S().blurMaterial);
    if (S().compositeMaterial != nullptr)
        Object::DestroyImmediate(S().compositeMaterial);
    S().blurMaterial = S().compositeMaterial = nullptr;
    if (highlightBuffer != nullptr)
    {
        RenderTexture::ReleaseTemporary(highlightBuffer);
        highlightBuffer = nullptr;
    }
}
} // namespace Game

using Color_ = QuellinEngine::Color;
SCRIPT_REFLECT(Game::ObjectHighlight::RendererEntry, "Game", SCRIPT_FIELD(renderer), SCRIPT_FIELD(gameObject),
               SCRIPT_FIELD(sourceMaterials), SCRIPT_FIELD(replacementMaterials), SCRIPT_FIELD(alphaTestedSlots),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(SetHighlighted), SCRIPT_METHOD(SetAlphaTestedColor),
               SCRIPT_METHOD(DestroyCopies), SCRIPT_NESTED_IN(Game::ObjectHighlight));
SCRIPT_REFLECT(
    Game::ObjectHighlight, "Game", SCRIPT_FIELD(renderers, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(savedLayers, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(materialsDirty, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(activeThisPass, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(currentColor, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(fading, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(fadeValue, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(flashFrequency), SCRIPT_FIELD(once), SCRIPT_FIELD(onceColor), SCRIPT_FIELD(flashing),
    SCRIPT_FIELD(flashColorMin), SCRIPT_FIELD(flashColorMax), SCRIPT_FIELD(constant), SCRIPT_FIELD(constantColor),
    SCRIPT_FIELD(occluder), SCRIPT_FIELD(depthVariant, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(occluderColor),
    SCRIPT_FIELD(plainOutlineMaterial, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(depthOutlineMaterial, SCRIPT_NONSERIALIZED),
    SCRIPT_METHOD(ctor), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(MarkMaterialsDirty),
    SCRIPT_METHOD(MarkMaterialsDirtyWithWarning), SCRIPT_METHOD(SetOnceColor), SCRIPT_METHOD_SIG(HighlightOnce, void()),
    SCRIPT_METHOD_SIG(HighlightOnce, void(Color_)), SCRIPT_METHOD(SetFlashingParameters),
    SCRIPT_METHOD_SIG(StartFlashing, void()), SCRIPT_METHOD_SIG(StartFlashing, void(Color_, Color_)),
    SCRIPT_METHOD_SIG(StartFlashing, void(Color_, Color_, float)), SCRIPT_METHOD_SIG(StartFlashing, void(float)),
    SCRIPT_METHOD(StopFlashing), SCRIPT_METHOD(ToggleFlashing), SCRIPT_METHOD(SetConstantColor),
    SCRIPT_METHOD_SIG(FadeInConstant, void()), SCRIPT_METHOD_SIG(FadeInConstant, void(Color_)),
    SCRIPT_METHOD(FadeOutConstant), SCRIPT_METHOD(ToggleConstantFade), SCRIPT_METHOD_SIG(ShowConstant, void()),
    SCRIPT_METHOD_SIG(ShowConstant, void(Color_)), SCRIPT_METHOD(HideConstant), SCRIPT_METHOD(ToggleConstant),
    SCRIPT_METHOD(EnableOccluder), SCRIPT_METHOD(DisableOccluder), SCRIPT_METHOD(ToggleOccluder),
    SCRIPT_METHOD(ClearAll), SCRIPT_METHOD(Remove), SCRIPT_METHOD(GetOutlineMaterial),
    SCRIPT_METHOD(GetDepthOutlineMaterial), SCRIPT_METHOD(GetPlainOutlineMaterial), SCRIPT_METHOD(InitializeRenderers),
    SCRIPT_METHOD(AddRenderers), SCRIPT_METHOD(SetOutlineColor), SCRIPT_METHOD(UpdateOutlineColor),
    SCRIPT_METHOD(AdvanceConstantFade), SCRIPT_METHOD(OnHighlightPass), SCRIPT_METHOD(ClearOnceAtEndOfFrame));
SCRIPT_REFLECT(Game::HighlightCameraEffect, "Game", SCRIPT_FIELD(bufferDepthBits), SCRIPT_FIELD(downsampleFactor),
               SCRIPT_FIELD(iterations), SCRIPT_FIELD(blurMinSpread), SCRIPT_FIELD(blurSpread),
               SCRIPT_FIELD(blurIntensity), SCRIPT_FIELD(cullingMask), SCRIPT_FIELD(ownObject, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(highlightCameraObject, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(highlightCamera, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(highlightBuffer, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(referenceCamera, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(OnPreRender), SCRIPT_METHOD(OnRenderImage), SCRIPT_METHOD(OnDisable),
               SCRIPT_METHOD(OnPostRender), SCRIPT_METHOD(add_HighlightPass), SCRIPT_METHOD(remove_HighlightPass),
               SCRIPT_METHOD(GetBlurShader), SCRIPT_METHOD(GetCompositeShader), SCRIPT_METHOD(GetBlurMaterial),
               SCRIPT_METHOD(GetCompositeMaterial), SCRIPT_METHOD(DownsamplePass), SCRIPT_METHOD(BlurPass));
