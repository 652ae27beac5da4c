#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
constexpr int32_t kKeywordShadowsSoft = 8;
constexpr int32_t kKeywordShadowsSplitSpheres = 9;
constexpr const char* kDisabledMessage = "Screenspace cascaded shadow map support is disabled in graphics settings";

// The one material of the feature, made from the graphics settings' shader on first use.
PPtr<Material> s_Material;
bool s_DisabledLogged = false;

int32_t FindPassWithTagValue(const Velmar::SubShader& subShader, int32_t tag, const char* value)
{
    const int32_t wanted = ShaderTagMap::GetOrCreate(value);
    for (size_t i = 0; i < subShader.passes.size(); ++i)
    {
        const Velmar::TagMap& tags = subShader.passes[i]->tags;
        const auto found = tags.find(tag);
        if (found != tags.end() && found->second == wanted)
            return int32_t(i);
    }
    return -1;
}

Material* ScreenSpaceMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
    // No shader in the settings turns the feature off, whatever material an earlier one made.
    if (static_cast<Shader*>(PPtr<Shader>(entry.m_Shader.GetInstanceID())) == nullptr)
        return nullptr;
    CheckCustomRenderPathShader(entry, s_Material, 1);
    Material* material = s_Material;
    return material != nullptr && material->GetShader() != nullptr ? material : nullptr;
}

void SetSplitSpheresKeyword(GlobalShaderState& passContext, int32_t shadowType, int32_t projection)
{
    if (projection == 1 && shadowType != 0)
        passContext.keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        passContext.keywords.Disable(kKeywordShadowsSplitSpheres);
}

// The quad over the viewport: texture coordinates are the corner, the normal the camera-space
// point (z forward) seen through that corner on the far plane.
void DrawViewportQuad(GfxDevice& device, const Matrix4x4f& inverseProjection)
{
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (const auto& corner : corners)
    {
        Vector3f ray = inverseProjection.MultiplyPoint3(Vector3f(corner[0] * 2.0f - 1.0f, corner[1] * 2.0f - 1.0f, 1));
        device.ImmediateNormal(ray.x, ray.y, -ray.z);
        device.ImmediateTexCoordAll(corner[0], corner[1], 0);
        device.ImmediateVertex(corner[0], corner[1], 0.1f);
    }
    device.ImmediateEnd();
}
} // namespace

int32_t ChooseScreenSpaceShadowPass(const Velmar::SubShader& subShader, bool soft, bool inverseProjection)
{
    const int32_t tag = ShaderTagMap::GetOrCreate("ShadowmapFilter");
    int32_t pass = -1;
    if (soft && inverseProjection)
        pass = FindPassWithTagValue(subShader, tag, "PCF_5x5_FORCE_INV_PROJECTION_IN_PS");
    if (soft && pass < 0)
        pass = FindPassWithTagValue(subShader, tag, "PCF_5x5");
    if (!soft && inverseProjection)
        pass = FindPassWithTagValue(subShader, tag, "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    return pass < 0 ? 0 : pass;
}

RenderTexture* CollectScreenSpaceShadows(Camera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                         int32_t projection, bool soft, GlobalShaderState& passContext)
{
    const int32_t shadowType = light.m_Shadows.m_Type;
    RenderTexturePool& pool = GetRenderTextureTempManager();
    Material* material = ScreenSpaceMaterial();
    const RectInt rect = camera.GetScreenViewportRectInt();
    if (material == nullptr || !IsGfxDevice())
    {
        if (!s_DisabledLogged)
        {
            s_DisabledLogged = true;
            LogMessage(kDisabledMessage, 0, "", __LINE__, kLogModeWarning, camera.GetInstanceID());
        }
        if (shadowMap != nullptr)
            pool.ReleaseTemporary(shadowMap);
        return nullptr;
    }
    // Drawing the mask reads the map through the screen-space shader's cascade search.
    for (int32_t keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSplitSpheres; ++keyword)
        passContext.keywords.Disable(keyword);
    SetSplitSpheresKeyword(passContext, shadowType, projection);
    passContext.keywords.Enable(kKeywordShadowsDepth);

    RenderTexture* mask = nullptr;
    if (rect.width > 0 && rect.height > 0 && shadowMap != nullptr)
        mask = pool.GetTemporary(rect.width, rect.height, kDepthFormatNone, kRTFormatARGB32, 0, 1, 0, 1);
    if (mask != nullptr)
    {
        mask->SetName("Screenspace ShadowMap");
        if (!RenderTexture::SetActive(mask, 0, -1, 0, 0))
        {
            pool.ReleaseTemporary(mask);
            mask = nullptr;
        }
    }
    if (mask != nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        // One mask texel per depth texel: both are read with nearest sampling.
        mask->SetFilterMode(kTexFilterNearest);
        mask->ApplySettings();
        device.SetViewport({0, 0, rect.width, rect.height});
        const float clearColor[4] = {1, 0, 1, 0};
        GraphicsHelper::Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, clearColor, 1.0f, 0);
        // The light's command buffers before the mask draw into it; the quad's matrices come after.
        RunLightEvent(light.ownerInstanceID, kLightEventBeforeScreenspaceMask, mask);
        device.SetViewport({0, 0, rect.width, rect.height});
        const Matrix4x4f world = device.GetWorldMatrix();
        const Matrix4x4f view = device.GetViewMatrix();
        const Matrix4x4f projectionMatrix = device.GetProjectionMatrix();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        material->SetTexture(FastPropertyName("_ShadowMapTexture"), shadowMap);

        Shader* shader = material->GetShader();
        const int32_t subShader = shader->GetActiveSubShaderIndex();
        const Matrix4x4f& cameraProjection = camera.GetProjectionMatrix();
        const bool inverse =
            !camera.HasOwnProjection() && (cameraProjection.Get(3, 0) != 0.0f || cameraProjection.Get(3, 1) != 0.0f ||
                                           cameraProjection.Get(3, 2) != 0.0f || cameraProjection.Get(3, 3) != 1.0f);
        // The 5x5 filter needs shader model 3.0; below it the light's shadows stay hard.
        const bool filtered = soft && shadowType == 2 && GetGraphicsCaps().shaderLevel >= 30;
        const int32_t pass =
            ChooseScreenSpaceShadowPass(shader->GetRuntimeShader()->GetActiveSubShader(), filtered, inverse);
        if (material->SetPass(pass, passContext, subShader) != nullptr)
        {
            Matrix4x4f inverseProjection;
            Matrix4x4f::Invert_Full(cameraProjection, inverseProjection);
            DrawViewportQuad(device, inverseProjection);
        }
        device.SetWorldMatrix(world);
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projectionMatrix);
        RunLightEvent(light.ownerInstanceID, kLightEventAfterScreenspaceMask, mask);
    }
    // The mask replaces the map for every receiver.
    if (shadowMap != nullptr)
        pool.ReleaseTemporary(shadowMap);
    if (shadowType == 2)
        passContext.keywords.Enable(kKeywordShadowsSoft);
    else
        passContext.keywords.Disable(kKeywordShadowsSoft);
    SetSplitSpheresKeyword(passContext, shadowType, projection);
    passContext.keywords.Enable(kKeywordShadowsScreen);
    passContext.keywords.Disable(kKeywordShadowsDepth);
    passContext.keywords.Disable(kKeywordShadowsCube);
    return mask;
}

void ReleaseScreenSpaceShadowMaterial()
{
    s_Material = PPtr<Material>();
    s_DisabledLogged = false;
}
