#include "Runtime/Camera/ImageFilters/ImageFilters.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
// Hide and don't save, unloaded with the scene never.
constexpr uint32_t kBlitMaterialHideFlags = 61;
// The texture usage mode of an image padded into a larger texture.
constexpr int32_t kUsageModePadded = 6;
// Render-texture colour formats that hold depth: depth and shadow map.
constexpr int32_t kRTFormatDepthColor = 1;
constexpr int32_t kRTFormatShadowMapColor = 3;

// By instance identifier: the materials go with the object table, and their shaders with the
// data they were loaded from.
int32_t s_BlitCopyMaterial = 0;
int32_t s_BlitCopyDepthMaterial = 0;

// The chain being run: saved on entry to a chain and restored on exit.
struct ChainState
{
    bool filterRunning = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
ChainState s_Chain;

bool CanUseRenderTextures()
{
    return GetGraphicsCaps().npotRenderTextureSupport != 0;
}

int32_t ComponentIndex(Object* component)
{
    auto* asComponent = dynamic_cast<Component*>(component);
    GameObject* go = asComponent != nullptr ? asComponent->GetGameObjectPtr() : nullptr;
    return go != nullptr ? go->GetComponentIndex(asComponent) : -1;
}

void RemoveEqual(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](const ImageFilter& f) { return f.SameAs(filter); }),
               list.end());
}

Material* FindBlitMaterial(int32_t& cache, const char* shaderName)
{
    // The material follows the shader the name finds now: one made on a shader since unloaded or
    // replaced (a new data set, a new device) would blit nothing.
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    Material* cached = cache != 0 ? dynamic_cast<Material*>(Object::IDToPointer(cache)) : nullptr;
    if (cached != nullptr && shader != nullptr && cached->GetShader() == shader)
        return cached;
    if (cached != nullptr)
        Object::Destroy(cached);
    cache = 0;
    if (shader == nullptr)
    {
        LogErrorMessage("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kBlitMaterialHideFlags);
    cache = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// The surfaces a filter writes: null for the back buffer's.
bool GetTargetSurfaces(RenderTexture* target, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    GfxDevice& device = GetGfxDevice();
    if (target == nullptr)
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return true;
    }
    if (!target->IsCreated() && !target->Create())
        return false;
    RenderTexture* source = s_Chain.source;
    if (target == s_Chain.destination && s_Chain.filterRunning && source != nullptr &&
        target->GetWidth() == source->GetWidth() && target->GetHeight() == source->GetHeight() &&
        (source->IsCreated() || source->Create()))
    {
        color = target->GetColorSurface();
        depth = source->GetDepthSurface();
        return true;
    }
    color = target->GetColorSurface();
    depth = target->GetDepthSurface();
    return true;
}

std::unordered_map<const Camera*, ImageFilters*>& CameraFilters()
{
    static std::unordered_map<const Camera*, ImageFilters*> s_Filters;
    return s_Filters;
}
} // namespace

// ==== Filter lists ===============================================================================

ImageFilters::~ImageFilters()
{
    ReleaseTemporaries();
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    RemoveEqual(m_OpaqueFilters, filter);
    RemoveEqual(m_FinalFilters, filter);
    dynamic_array<ImageFilter>& list = filter.afterOpaque ? m_OpaqueFilters : m_FinalFilters;
    const int32_t index = ComponentIndex(filter.component);
    size_t at = 0;
    for (size_t i = list.size(); i-- > 0;)
        if (ComponentIndex(list[i].component) <= index)
        {
            at = i + 1;
            break;
        }
    list.insert(list.begin() + at, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    RemoveEqual(m_OpaqueFilters, filter);
    RemoveEqual(m_FinalFilters, filter);
}

// ==== Temporaries ================================================================================

RenderTexture* ImageFilters::GetTemporary(bool withDepth, bool hdr, int32_t antiAliasing, bool halfWidth,
                                          bool halfHeight)
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int32_t format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    RenderTexture* texture = GetRenderTextureTempManager().GetTemporary(
        halfWidth ? -2 : -1, halfHeight ? -2 : -1, withDepth ? 2 : 0, format, 0, 0, 0, std::max(antiAliasing, 1));
    if (texture != nullptr)
    {
        RenderTexture::CorrectVerticalTexelSize(texture, true);
        texture->SetName("ImageEffects Temp");
    }
    return texture;
}

void ImageFilters::PrepareTemporaries(bool needIntermediate, bool hdr, int32_t antiAliasing)
{
    if (!HasFilters() && !needIntermediate)
        return;
    if (!CanUseRenderTextures())
    {
        static bool s_Told = false;
        if (!s_Told)
        {
            s_Told = true;
            LogErrorMessage("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    ReleaseTemporaries();
    m_FirstTemporary = GetTemporary(true, hdr, antiAliasing, false, false);
    bool hdr2 = hdr;
    for (const ImageFilter& filter : m_OpaqueFilters)
        if (filter.transformsToLDR)
            hdr2 = false;
    m_SecondTemporary = GetTemporary(false, hdr2, antiAliasing, false, false);
}

void ImageFilters::ReleaseTemporary(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (m_CurrentTarget == texture)
        m_CurrentTarget = nullptr;
    GetRenderTextureTempManager().ReleaseTemporary(texture);
    texture = nullptr;
}

void ImageFilters::ReleaseTemporaries()
{
    ReleaseTemporary(m_FirstTemporary);
    ReleaseTemporary(m_SecondTemporary);
}

RenderTexture* ImageFilters::GetFinalChainSource(bool needIntermediate, bool renderedToScreen) const
{
    if (m_OpaqueFilters.empty() || (m_FinalFilters.empty() && !needIntermediate) ||
        (!needIntermediate && renderedToScreen))
        return m_FirstTemporary;
    return m_SecondTemporary;
}

// ==== Chains =====================================================================================

void ImageFilters::RenderImageFilters(GlobalShaderState& state, RenderTexture* destination, bool needIntermediate,
                                      bool afterOpaque, bool renderedToScreen, bool hdr)
{
    if (!CanUseRenderTextures() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    m_CurrentTarget = RenderTexture::GetActive(0);

    const dynamic_array<ImageFilter>& list = afterOpaque ? m_OpaqueFilters : m_FinalFilters;
    RenderTexture* source;
    RenderTexture* chainDestination;
    if (afterOpaque)
    {
        source = m_FirstTemporary;
        chainDestination =
            needIntermediate || (!renderedToScreen && !m_FinalFilters.empty()) ? m_SecondTemporary : destination;
    }
    else
    {
        source = GetFinalChainSource(needIntermediate, renderedToScreen);
        chainDestination = destination;
    }

    const ChainState saved = s_Chain;
    s_Chain.filterRunning = false;
    s_Chain.source = source;
    s_Chain.destination = chainDestination;

    // A copy: filters added or removed by a callback take effect next frame.
    const dynamic_array<ImageFilter> filters(list);
    RenderTexture* cur = source;
    RenderTexture* spare = nullptr;
    bool chainHdr = hdr;
    auto releaseChainTexture = [&](RenderTexture*& texture) {
        if (texture == m_FirstTemporary)
            m_FirstTemporary = nullptr;
        else if (texture == m_SecondTemporary)
            m_SecondTemporary = nullptr;
        if (texture != nullptr)
            GetRenderTextureTempManager().ReleaseTemporary(texture);
        texture = nullptr;
    };
    for (size_t i = 0; i < filters.size(); ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* target;
        if (i + 1 == filters.size())
            target = chainDestination;
        else
        {
            if (filter.transformsToLDR && chainHdr)
            {
                RenderTexture* ldr = GetTemporary(false, false, 1, false, false);
                if (spare == m_FirstTemporary)
                    m_FirstTemporary = ldr;
                else if (spare == m_SecondTemporary)
                    m_SecondTemporary = ldr;
                if (spare != nullptr)
                    GetRenderTextureTempManager().ReleaseTemporary(spare);
                spare = ldr;
                chainHdr = false;
            }
            if (spare == nullptr)
                spare = GetTemporary(false, chainHdr, 1, false, false);
            target = spare;
        }

        s_Chain.filterRunning = true;
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        if (GetTargetSurfaces(target, color, depth))
        {
            // Render textures here keep no contents between frames, so a filter's target starts blank.
            if (color != nullptr && color != device.GetBackBufferColorSurface())
                device.DiscardContents(color);
            if (depth != nullptr)
            {
                const bool sharedDepth = source != nullptr && (depth == source->GetDepthSurface() ||
                                                               depth == device.GetBackBufferDepthSurface());
                if (sharedDepth)
                    device.ClearSurfaceFlag(depth);
                else
                    device.DiscardContents(depth);
            }
            filter.render(filter.component, cur, target);
        }
        s_Chain.filterRunning = false;
        if (filter.transformsToLDR && hdr && cur != nullptr && !chainHdr)
            releaseChainTexture(cur);
        if (cur != nullptr)
            RenderTexture::CorrectVerticalTexelSize(cur, true);
        // Ping-pong: the next filter reads what this one wrote, and writes what this one read.
        RenderTexture* read = cur;
        if (spare != nullptr && spare != target && spare != m_FirstTemporary && spare != m_SecondTemporary &&
            spare != chainDestination)
            GetRenderTextureTempManager().ReleaseTemporary(spare);
        cur = target;
        spare = read;
    }

    bool copied = false;
    if (needIntermediate && !afterOpaque && filters.empty())
    {
        if (destination == nullptr)
            RenderTexture::DiscardSurfaceContents(nullptr, false, true);
        Graphics::Blit(state, source, destination);
        copied = true;
    }

    // Geometry drawn after the chain keeps depth testing against the scene's depth.
    if (source != nullptr && source->GetDepthSurface() != nullptr && chainDestination != nullptr)
    {
        RenderSurfaceBase* activeColor = device.GetActiveRenderColorSurface(0);
        RenderSurfaceBase* activeDepth = device.GetActiveRenderDepthSurface();
        RenderTexture* active = RenderTexture::GetActive(0);
        if (activeDepth != nullptr && activeDepth != source->GetDepthSurface() && active != nullptr &&
            active->GetWidth() == source->GetWidth() && active->GetHeight() == source->GetHeight() &&
            active->GetAntiAliasing() == source->GetAntiAliasing())
        {
            RenderTexture* textures[1] = {active};
            RenderTexture::SetActiveSurfaces(1, &activeColor, source->GetDepthSurface(), textures, 0, -1, 0, 0);
        }
    }

    if (!filters.empty() || copied)
        m_CurrentTarget = chainDestination;

    for (RenderTexture* left : {cur, spare})
        if (left != nullptr && left != m_FirstTemporary && left != m_SecondTemporary && left != destination &&
            left != chainDestination)
            GetRenderTextureTempManager().ReleaseTemporary(left);
    if (!afterOpaque)
        ReleaseTemporaries();
    s_Chain = saved;
}

// ==== Blits ======================================================================================

Material* ImageFilters::GetBlitCopyMaterial()
{
    return FindBlitMaterial(s_BlitCopyMaterial, "Hidden/BlitCopy");
}

Material* ImageFilters::GetBlitCopyDepthMaterial()
{
    return FindBlitMaterial(s_BlitCopyDepthMaterial, "Hidden/BlitCopyDepth");
}

void ImageFilters::ForgetBlitMaterials()
{
    s_BlitCopyMaterial = 0;
    s_BlitCopyDepthMaterial = 0;
}

void ImageFilters::SetBlitTarget(RenderTexture* destination, uint32_t flags, int32_t face)
{
    RenderTexture* active = RenderTexture::GetActive(0);
    const bool activeMultisampled = active != nullptr && active->GetAntiAliasing() > 1;
    if ((flags & kBlitSetRenderTarget) == 0 && !activeMultisampled && !GetGfxDevice().HasActiveRandomWriteTarget())
        return;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (destination != nullptr)
    {
        if (!destination->IsCreated() && !destination->Create())
            return;
        color = destination->GetColorSurface();
        depth = destination->GetDepthSurface();
    }
    else
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    RenderTexture* textures[1] = {destination};
    RenderTexture::SetActiveSurfaces(1, &color, depth, textures, 0, face, 0, activeMultisampled ? 2u : 0u);
}

void ImageFilters::Blit(GlobalShaderState& state, RenderTexture* source, RenderTexture* destination, Material* material,
                        int32_t pass, uint32_t flags, int32_t face, const Vector2f& textureScale,
                        const Vector2f& textureOffset)
{
    if (material == nullptr)
        return;
    static const FastPropertyName kMainTex("_MainTex");
    if (material->HasProperty(kMainTex))
        flags |= kBlitSetMainTexture;
    BlitMaterial(state, source, destination, material, material->GetName(), material->GetShader(), pass, flags, face,
                 textureScale, textureOffset);
}

void ImageFilters::BlitMaterial(GlobalShaderState& state, Texture* source, RenderTexture* destination,
                                Material* material, const char* materialName, Shader* shader, int32_t pass,
                                uint32_t flags, int32_t face, const Vector2f& textureScale,
                                const Vector2f& textureOffset)
{
    if (!IsGfxDevice() || material == nullptr)
        return;
    Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return;
    Velmar::SubShader& subShader = *runtime->subShaders[0];
    const int32_t count = int32_t(subShader.passes.size());
    if (pass != -1 && (pass < 0 || pass >= count))
    {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                      materialName != nullptr ? materialName : "", count);
        LogErrorMessage(message);
        return;
    }

    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices savedMatrices(device);
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    SetBlitTarget(destination, flags, face);

    const bool flip = source != nullptr && source->GetTexelSizeY() < 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    if (source != nullptr && source->GetUsageMode() == kUsageModePadded && source->GetDeviceWidth() > 0 &&
        source->GetDeviceHeight() > 0)
    {
        width = float(source->GetDataWidth()) / float(source->GetDeviceWidth());
        height = float(source->GetDataHeight()) / float(source->GetDeviceHeight());
    }

    ShaderPropertySheet sheet(kMemTempAlloc);
    if ((flags & kBlitSetMainTexture) != 0 && source != nullptr)
    {
        ShaderTextureInfo info;
        source->GetShaderTextureInfo(info);
        const float scale[2] = {textureScale.x, textureScale.y};
        const float offset[2] = {textureOffset.x, textureOffset.y};
        static const FastPropertyName kMainTex("_MainTex");
        sheet.SetTextureWithScaleOffset(kMainTex, &info, scale, offset);
    }
    const int32_t first = pass == -1 ? 0 : pass;
    const int32_t last = pass == -1 ? count - 1 : pass;
    for (int32_t i = first; i <= last; ++i)
    {
        // The material's keywords count for this pass only (restored by the pass application).
        if (material->ApplyPass(*subShader.passes[size_t(i)], state, shader) == nullptr)
            continue;
        device.SetShaderPropertiesCopied(sheet);
        DrawImmediateQuad(device, flip, 0.0f, 0.0f, width, height);
    }
}

void Graphics::Blit(GlobalShaderState& state, RenderTexture* source, RenderTexture* destination)
{
    if (source == nullptr)
    {
        if (destination == nullptr)
        {
            LogErrorMessage("Graphics.Blit needs a source or a destination texture");
            return;
        }
        RenderManager* manager = GetRenderManagerPtr();
        Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        const RectInt rect = camera != nullptr ? RectfToRectInt(camera->GetCameraTargetRect())
                                               : RectInt{0, 0, destination->GetWidth(), destination->GetHeight()};
        RenderTexture::GrabPixels(destination, rect.x, rect.y, rect.width, rect.height);
        return;
    }
    const int32_t format = source->GetColorFormat();
    Material* material = format == kRTFormatDepthColor || format == kRTFormatShadowMapColor
                             ? ImageFilters::GetBlitCopyDepthMaterial()
                             : ImageFilters::GetBlitCopyMaterial();
    if (material != nullptr)
        ImageFilters::Blit(state, source, destination, material, -1, kBlitSetRenderTarget, -1, Vector2f(1, 1),
                           Vector2f(0, 0));
}

// ==== Per camera =================================================================================

ImageFilters* FindImageFilters(const Camera& camera)
{
    auto found = CameraFilters().find(&camera);
    return found != CameraFilters().end() ? found->second : nullptr;
}

ImageFilters& GetOrCreateImageFilters(Camera& camera)
{
    ImageFilters*& filters = CameraFilters()[&camera];
    if (filters == nullptr)
        filters = new ImageFilters();
    return *filters;
}

void ForgetImageFilters(const Camera& camera)
{
    auto found = CameraFilters().find(&camera);
    if (found == CameraFilters().end())
        return;
    delete found->second;
    CameraFilters().erase(found);
}
