#include "Runtime/Camera/Probes/CubemapFilters.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr float kDepthStep = 1.0f / 65536.0f;
constexpr float kFirstDepth = 1.0f - kDepthStep;
// Hidden in the hierarchy and the inspector, never saved.
constexpr uint32_t kFilterMaterialHideFlags = 61;

// Texture-coordinate directions of the quad corners (0,0), (1,0), (1,1), (0,1) per face
// (+X, -X, +Y, -Y, +Z, -Z).
const float kFaceDirections[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

struct FilterMaterial
{
    const char* shaderName;
    Material* material = nullptr;
    bool looked = false;
};
FilterMaterial s_Blend{"Hidden/CubeBlend"};
FilterMaterial s_Copy{"Hidden/CubeCopy"};
FilterMaterial s_Blur{"Hidden/CubeBlur"};

// Looked up once; a shader found later (content loaded after the first call) is still taken.
Material* GetFilterMaterial(FilterMaterial& entry)
{
    if (entry.material != nullptr)
        return entry.material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(entry.shaderName) : nullptr;
    entry.looked = true;
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr || shader->GetRuntimeShader()->subShaders.empty())
        return nullptr;
    entry.material = Material::CreateMaterial(shader, kFilterMaterialHideFlags);
    return entry.material;
}

bool FaceInMask(int32_t mask, int32_t face)
{
    return (mask & (1 << face)) != 0;
}

int32_t MipCount(int32_t width)
{
    int32_t count = 0;
    while ((width >> count) > 0)
        ++count;
    return count;
}

void SetTexture(ShaderPropertySheet& sheet, const char* name, Texture* texture)
{
    if (texture == nullptr)
        return;
    ShaderTextureInfo info;
    texture->GetShaderTextureInfo(info);
    sheet.SetTexture(FastPropertyName(name), &info);
}

// Orthographic projection over the unit square, identity view, matrices restored on leaving.
struct FilterScope
{
    explicit FilterScope(GfxDevice& d) : device(d), saved(d)
    {
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        if (GlobalShaderState* global = GetGlobalShaderState())
            state.CopyFrom(*global);
    }
    ~FilterScope() { RenderTexture::SetActive(nullptr, 0, -1, 0, 0); }
    bool Apply(Material& material)
    {
        Shader* shader = material.GetShader();
        Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->subShaders.empty() || runtime->subShaders[0]->passes.empty())
            return false;
        return material.ApplyPass(*runtime->subShaders[0]->passes[0], state, shader) != nullptr;
    }
    GfxDevice& device;
    SavedDeviceMatrices saved;
    GlobalShaderState state;
};
} // namespace

void ForgetCubemapFilterMaterials()
{
    for (FilterMaterial* entry : {&s_Blend, &s_Copy, &s_Blur})
    {
        if (entry->material != nullptr)
            Object::Destroy(entry->material);
        entry->material = nullptr;
        entry->looked = false;
    }
}

float CubemapBlendWeight(float t)
{
    return std::clamp(t, 0.0f, 1.0f);
}

float CubemapRoughnessLevel(int32_t width, int32_t mip)
{
    if ((width >> mip) <= 1)
        return 7.0f;
    const float roughness = float(mip) * 0.16666667f;
    const float j = std::pow(roughness, 1.9f) * 2.0f * float(width);
    int32_t k = 8;
    while (k > -30 && std::ldexp(1.0f, k) > j)
        --k;
    const float low = std::ldexp(1.0f, k);
    return float(k - 1) + (j - low) / (2.0f * low - low);
}

CubemapBlurPlan PlanCubemapBlur(int32_t width, bool same, int32_t flags, int32_t faceMask, int32_t firstMip,
                                int32_t lastMip, bool finish)
{
    CubemapBlurPlan plan;
    const uint32_t last = uint32_t(lastMip); // -1: no bound
    bool reachedEnd = false;
    if (width / 2 >= 1)
    {
        for (int32_t i = 1; (width >> (i - 1)) > 1; ++i)
        {
            const int32_t size = width >> i;
            const float texel = 1.0f / float(size);
            if (uint32_t(i) > last)
                continue;
            if (i < firstMip)
            {
                if (!same && i == firstMip - 1 && (i & 1) != 0 && (flags & 1) == 0)
                    for (int32_t face = 0; face < 6; ++face)
                        if (FaceInMask(faceMask, face))
                            plan.draws.push_back({0, false, true, i, face, float(i), 0.0f});
                continue;
            }
            const bool odd = (i & 1) != 0;
            for (int32_t face = 0; face < 6; ++face)
                if (FaceInMask(faceMask, face))
                    plan.draws.push_back({1, !odd, odd, i, face, float(i - 1), texel});
            if (size == 1)
                reachedEnd = true;
        }
    }
    if (reachedEnd && finish)
    {
        const int32_t mips = MipCount(width);
        for (int32_t face = 0; face < 6; ++face)
        {
            if (!FaceInMask(faceMask, face))
                continue;
            for (int32_t j = 0; j < mips; ++j)
                if (j < firstMip || (j & 1) == 0)
                    plan.draws.push_back({0, false, true, j, face, float(j), 0.0f});
        }
        plan.trilinearB = true;
        for (int32_t g = 1; (width >> (g - 1)) > 1; ++g)
        {
            const float level = CubemapRoughnessLevel(width, g);
            for (int32_t face = 0; face < 6; ++face)
                if (FaceInMask(faceMask, face))
                    plan.draws.push_back({0, true, false, g, face, level, 0.0f});
        }
        plan.result = FaceInMask(faceMask, 5) ? 1 : 0;
        return plan;
    }
    if (!same && width >= 2)
    {
        int32_t lastCopied = -1;
        const int32_t mips = MipCount(width);
        for (int32_t i = 1; i < mips; i += 2)
        {
            if (i < firstMip || uint32_t(i) > last)
                continue;
            for (int32_t face = 0; face < 6; ++face)
                if (FaceInMask(faceMask, face))
                    plan.draws.push_back({0, true, false, i, face, float(i), 0.0f});
            lastCopied = i;
        }
        plan.result = lastCopied >= 0 && (width >> lastCopied) == 1 && FaceInMask(faceMask, 5) ? 1 : 0;
    }
    return plan;
}

void DrawCubeFaceQuad(GfxDevice& device, RenderTexture& target, int32_t mip, int32_t face, float depth)
{
    RenderTexture::SetActive(&target, mip, face, 0, 0);
    const float(*dirs)[3] = kFaceDirections[face];
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    device.ImmediateColor(1, 1, 1, 1);
    for (int c : {0, 3, 2, 1})
    {
        device.ImmediateTexCoordAll(dirs[c][0], dirs[c][1], dirs[c][2]);
        device.ImmediateVertex(corners[c][0], corners[c][1], depth);
    }
    device.ImmediateEnd();
}

bool CubemapBlend(Texture* a, Texture* b, RenderTexture* destination, float t)
{
    Material* material = GetFilterMaterial(s_Blend);
    if (material == nullptr)
        return false;
    if (destination == nullptr || !IsGfxDevice())
        return true;
    GfxDevice& device = GetGfxDevice();
    FilterScope scope(device);
    ShaderPropertySheet sheet(kMemTempAlloc);
    SetTexture(sheet, "_TexA", a);
    SetTexture(sheet, "_TexB", b);
    sheet.SetFloat(FastPropertyName("_value"), 0, CubemapBlendWeight(t));
    const int32_t mips = destination->HasMipMap() ? MipCount(destination->GetWidth()) : 1;
    for (int32_t mip = 0; mip < mips; ++mip)
        for (int32_t face = 0; face < 6; ++face)
        {
            sheet.SetFloat(FastPropertyName("_Level"), 0, float(mip));
            if (!scope.Apply(*material))
                return true;
            device.SetShaderPropertiesCopied(sheet);
            DrawCubeFaceQuad(device, *destination, mip, face, kFirstDepth);
        }
    return true;
}

int32_t CubemapBlur(RenderTexture* a, RenderTexture* b, int32_t flags, int32_t faceMask, int32_t firstMip,
                    int32_t lastMip, bool finish)
{
    if (a == nullptr || b == nullptr)
        return -1;
    Material* copy = GetFilterMaterial(s_Copy);
    Material* blur = GetFilterMaterial(s_Blur);
    if (copy == nullptr || blur == nullptr)
        return -1;
    a->SetFilterMode(kTexFilterNearest);
    b->SetFilterMode(kTexFilterNearest);
    const CubemapBlurPlan plan = PlanCubemapBlur(a->GetWidth(), a == b, flags, faceMask, firstMip, lastMip, finish);
    if (IsGfxDevice() && !plan.draws.empty())
    {
        GfxDevice& device = GetGfxDevice();
        const bool beginFrame = !device.IsInsideFrame();
        if (beginFrame)
            device.BeginFrame();
        {
            FilterScope scope(device);
            float depth = kFirstDepth;
            for (const CubemapFilterDraw& draw : plan.draws)
            {
                Material& material = draw.kind == 1 ? *blur : *copy;
                ShaderPropertySheet sheet(kMemTempAlloc);
                SetTexture(sheet, "_MainTex", draw.sourceIsB ? b : a);
                sheet.SetFloat(FastPropertyName("_Level"), 0, draw.level);
                if (draw.kind == 1)
                {
                    sheet.SetFloat(FastPropertyName("_Texel"), 0, draw.texel);
                    sheet.SetFloat(FastPropertyName("_Scale"), 0, 1.0f);
                    sheet.SetFloat(FastPropertyName("_Radius"), 0, 3.0f);
                }
                if (!scope.Apply(material))
                    continue;
                device.SetShaderPropertiesCopied(sheet);
                DrawCubeFaceQuad(device, draw.destinationIsB ? *b : *a, draw.mip, draw.face, depth);
                depth -= kDepthStep;
            }
        }
        if (beginFrame)
            device.EndFrame();
    }
    if (plan.trilinearB)
        b->SetFilterMode(kTexFilterTrilinear);
    if (plan.result == 1)
        a->SetFilterMode(kTexFilterTrilinear);
    return plan.result;
}
