// Per-object light selection for forward rendering and the light constants of its passes.
#include "Runtime/Camera/Lights/ForwardObjectLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderKeywords.h"

// ---- built-in values -----------------------------------------------------------------------------

namespace
{
Vector4f s_NoVector(0, 0, 0, 0);

int VectorIndex(const char* name)
{
    int index = -1;
    return FindBuiltinVectorParam(name, index) ? index : -1;
}
} // namespace

void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    const int index = VectorIndex(name);
    if (index >= 0)
        device.GetBuiltinParamValues().vectors[index] = value;
}

const Vector4f& GetBuiltinVector(const GfxDevice& device, const char* name)
{
    const int index = VectorIndex(name);
    return index >= 0 ? device.GetBuiltinParamValues().vectors[index] : s_NoVector;
}

void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, index))
        device.GetBuiltinParamValues().matrices[index] = value;
}

namespace
{
// The vector numbers of the per-object constants, resolved on first use.
struct LightVectorIndices
{
    int lightPos0, lightColor0;
    int fourPosX, fourPosY, fourPosZ, fourAtten;
    int vertexColor[8], vertexPosition[8], spotDirection[8], atten[8];
    int vertexParams;
    int worldToLight;

    LightVectorIndices()
    {
        lightPos0 = VectorIndex("_WorldSpaceLightPos0");
        lightColor0 = VectorIndex("_LightColor0");
        fourPosX = VectorIndex("quellin_4LightPosX0");
        fourPosY = VectorIndex("quellin_4LightPosY0");
        fourPosZ = VectorIndex("quellin_4LightPosZ0");
        fourAtten = VectorIndex("quellin_4LightAtten0");
        char name[64];
        for (int i = 0; i < 8; ++i)
        {
            snprintf(name, sizeof(name), "quellin_LightColor%d", i);
            vertexColor[i] = VectorIndex(name);
            snprintf(name, sizeof(name), "quellin_LightPosition%d", i);
            vertexPosition[i] = VectorIndex(name);
            snprintf(name, sizeof(name), "quellin_SpotDirection%d", i);
            spotDirection[i] = VectorIndex(name);
            snprintf(name, sizeof(name), "quellin_LightAtten%d", i);
            atten[i] = VectorIndex(name);
        }
        vertexParams = VectorIndex("quellin_VertexLightParams");
        worldToLight = -1;
        FindBuiltinMatrixParam("quellin_WorldToLight", worldToLight);
    }
};

const LightVectorIndices& Indices()
{
    static const LightVectorIndices indices;
    return indices;
}

void Put(GfxDevice& device, int index, const Vector4f& value)
{
    if (index >= 0)
        device.GetBuiltinParamValues().vectors[index] = value;
}
} // namespace

// ---- attenuation and ranking ---------------------------------------------------------------------

float LightAttenuateNormalized(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    const float fadeStart = 0.64000005f;
    if (x < fadeStart)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * ((x - fadeStart) / -0.35999995f + 1.0f);
}

void LightAttenuate4(const float squaredDistances[4], const float squaredRanges[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / (1.0f + 25.0f * squaredDistances[i] / squaredRanges[i]);
}

float GetLightRenderModeBias(int32_t renderMode)
{
    switch (renderMode)
    {
        case kLightRenderModeImportant: return 1000.0f;
        case kLightRenderModeNotImportant: return -1000.0f;
        default: return 0.0f;
    }
}

// ---- SH ---------------------------------------------------------------------------------------------

void AddLightToSH(const AABB& bounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight)
{
    Vector3f direction;
    ColorRGBAf color;
    if (light.m_Type == kLightDirectional)
    {
        direction = -light.GetForward();
        color = light.finalColor;
    }
    else
    {
        const Vector3f v = light.GetWorldPosition() - bounds.m_Center;
        const float d2 = SqrMagnitude(v);
        direction = d2 > 1e-5f ? v / std::sqrt(d2) : Vector3f(0, 0, 0);
        const float r2 = SqrMagnitude(bounds.m_Extent);
        const float range = light.m_Type == kLightArea ? light.areaLightRange : light.m_Range;
        const float R2 = range * range;
        float attenuation = 1.0f / (1.0f + 25.0f * std::max(d2, r2) / R2);
        // An object larger than the light's reach takes only the share the light can cover.
        if (r2 > R2)
            attenuation *= R2 / r2;
        color = light.finalColor * attenuation;
    }
    sh.AddDirectionalLight(direction, color * weight);
}

// ---- selection ---------------------------------------------------------------------------------------

namespace
{
// A list of light pointers kept on the stack for the usual few lights; a long ranked list of
// important lights spills to the temporary allocator. Objects are set up by the thousand per
// frame, so the common case allocates nothing.
class ShortLightList
{
public:
    explicit ShortLightList(size_t capacity) : m_Spill(kMemTempAlloc)
    {
        if (capacity > kInline)
        {
            m_Spill.resize_uninitialized(capacity);
            m_Data = m_Spill.data();
        }
    }
    ShortLightList(const ShortLightList&) = delete;
    ShortLightList& operator=(const ShortLightList&) = delete;

    void push_back(const ActiveLight* light) { m_Data[m_Size++] = light; }
    void push_front(const ActiveLight* light)
    {
        for (size_t i = m_Size; i > 0; --i)
            m_Data[i] = m_Data[i - 1];
        m_Data[0] = light;
        ++m_Size;
    }
    void pop_back() { --m_Size; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    const ActiveLight* const* begin() const { return m_Data; }
    const ActiveLight* const* end() const { return m_Data + m_Size; }

private:
    static constexpr size_t kInline = 16;
    const ActiveLight* m_Inline[kInline];
    dynamic_array<const ActiveLight*> m_Spill;
    const ActiveLight** m_Data = m_Inline;
    size_t m_Size = 0;
};
} // namespace

size_t SetupForwardObjectLights(dynamic_array<uint8_t>& buffer, const RankedLight* ranked, int32_t count,
                                const ActiveLights& active, const ForwardObjectInfo& object, bool onlyOnScreen,
                                const ForwardLightsSettings& settings)
{
    const uint32_t flags = settings.flags;
    RankedLight filteredInline[16];
    dynamic_array<RankedLight> filteredSpill(kMemTempAlloc);
    if ((flags & kForwardLightsVertexLit) == 0 && onlyOnScreen)
    {
        RankedLight* filtered = filteredInline;
        if (count > 16)
        {
            filteredSpill.resize_uninitialized(size_t(count));
            filtered = filteredSpill.data();
        }
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i)
            if (!active.lights[ranked[i].activeIndex].offScreen)
                filtered[kept++] = ranked[i];
        ranked = filtered;
        count = kept;
    }
    const int32_t n = count;

    ForwardLightsBlock block;
    block.sh.SetZero();
    block.mainLight = nullptr;
    block.pixelLightCount = 0;
    block.vertexLightCount = 0;
    block.pixelFade = 1.0f;
    block.vertexFade = 1.0f;
    block.mainLightProbeFactor = 1.0f;

    ShortLightList pixelLights(n);
    // At most 8 in vertex-lit mode, else 4 plus the one inserted before the last drops out.
    ShortLightList vertexLights(9);

    if ((flags & kForwardLightsVertexLit) != 0)
    {
        for (int32_t i = 0; i < std::min(n, 8); ++i)
            vertexLights.push_back(&active.lights[ranked[i].activeIndex]);
        // The vertex lights are evaluated one by one; the ambient light comes as SH, the object's
        // probes when it is probe-lit, as on the per-pixel path.
        if ((flags & kForwardLightsProbeSH) == 0)
            block.sh = settings.ambientSH;
        else if (object.lightProbeUsage == 1 && object.getProbeSH != nullptr)
        {
            SphericalHarmonicsL2 probe;
            probe.SetZero();
            float factor = 1.0f;
            object.getProbeSH(object, probe, factor);
            block.sh.Add(probe);
        }
    }
    else
    {
        if (active.hasMainLight && !active.lights.empty())
        {
            const ActiveLight& main = active.lights[0];
            if ((main.cullingMask & (1u << (object.layer & 31))) != 0 && !main.hasCookie)
                block.mainLight = &main;
        }
        if ((flags & kForwardLightsProbeSH) == 0)
            block.sh = settings.ambientSH;

        const bool noVertexOrSH = (flags & kForwardLightsNoVertexOrSH) != 0;
        const bool noAdditional = (flags & kForwardLightsNoAdditionalPixel) != 0;
        int32_t fadeIndex = -1;
        if ((flags & kForwardLightsMainAndAmbientOnly) == 0)
        {
            for (int32_t i = 0; i < n; ++i)
            {
                const ActiveLight& light = active.lights[ranked[i].activeIndex];
                const bool realtimeExcluded = noVertexOrSH && light.bakeState == kLightBakeRealtime;
                if (ranked[i].activeIndex == 0 && block.mainLight != nullptr && !realtimeExcluded)
                    continue;
                if (block.mainLight == nullptr && light.lightType == kLightDirectional &&
                    light.renderMode != kLightRenderModeNotImportant && !light.hasCookie && !realtimeExcluded)
                {
                    block.mainLight = &light;
                    continue;
                }
                bool added = false;
                if (light.renderMode == kLightRenderModeImportant)
                {
                    if (!noAdditional)
                    {
                        pixelLights.push_back(&light);
                        added = true;
                    }
                }
                else if (light.renderMode == kLightRenderModeAuto && !noAdditional &&
                         static_cast<int32_t>(pixelLights.size()) < settings.pixelLightCount)
                {
                    pixelLights.push_back(&light);
                    added = true;
                    if (static_cast<int32_t>(pixelLights.size()) == settings.pixelLightCount)
                        fadeIndex = i;
                }
                if (added || noVertexOrSH)
                    continue;
                if (light.lightType == kLightDirectional)
                    AddLightToSH(object.worldBounds, *light.light, block.sh, 1.0f);
                else if (vertexLights.size() < 4)
                    vertexLights.push_back(&light);
                else
                    AddLightToSH(object.worldBounds, *light.light, block.sh, 1.0f);
            }

            // Fades between the ranks that decided where a light went.
            const int32_t pixelCount = static_cast<int32_t>(pixelLights.size());
            const int32_t vertexCountBefore = static_cast<int32_t>(vertexLights.size());
            bool dropped = false;
            const int32_t f = fadeIndex;
            if (f >= 1 && f < n - 1 && ranked[f - 1].rank - ranked[f + 1].rank < 1000.0f)
            {
                const float fade =
                    (ranked[f].rank - ranked[f + 1].rank) / (ranked[f - 1].rank - ranked[f + 1].rank + 0.001f);
                block.pixelFade = std::clamp(fade, 0.0f, 1.0f);
                if (!noVertexOrSH)
                {
                    const ActiveLight& fading = active.lights[ranked[f].activeIndex];
                    if (fading.lightType == kLightDirectional)
                        AddLightToSH(object.worldBounds, *fading.light, block.sh, 1.0f - block.pixelFade);
                    else
                    {
                        dropped = vertexLights.size() == 4;
                        vertexLights.push_front(&fading);
                        if (vertexLights.size() > 4)
                            vertexLights.pop_back();
                    }
                }
            }
            if (vertexCountBefore >= 1)
            {
                const int32_t k = pixelCount + vertexCountBefore - 1 - (dropped ? 1 : 0);
                if (k >= 1 && k < n - 1 && ranked[k - 1].rank - ranked[k + 1].rank < 1000.0f)
                {
                    const float fade =
                        (ranked[k].rank - ranked[k + 1].rank) / (ranked[k - 1].rank - ranked[k + 1].rank + 0.001f);
                    block.vertexFade = std::clamp(fade, 0.0f, 1.0f);
                }
            }
        }

        if ((flags & kForwardLightsProbeSH) != 0 && object.lightProbeUsage == 1 && object.getProbeSH != nullptr)
        {
            SphericalHarmonicsL2 probe;
            probe.SetZero();
            float factor = 1.0f;
            object.getProbeSH(object, probe, factor);
            block.mainLightProbeFactor = factor;
            block.sh.Add(probe);
        }
    }

    block.pixelLightCount = static_cast<int32_t>(pixelLights.size());
    block.vertexLightCount = static_cast<int32_t>(vertexLights.size());
    const size_t offset = buffer.size();
    const size_t entries = pixelLights.size() + vertexLights.size();
    buffer.resize_uninitialized(offset + sizeof(ForwardLightsBlock) + entries * sizeof(const ActiveLight*));
    std::memcpy(buffer.data() + offset, &block, sizeof(block));
    const ActiveLight** out = reinterpret_cast<const ActiveLight**>(buffer.data() + offset + sizeof(block));
    for (const ActiveLight* l : pixelLights)
        *out++ = l;
    for (const ActiveLight* l : vertexLights)
        *out++ = l;
    return offset;
}

// ---- constants ---------------------------------------------------------------------------------------

bool CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& out)
{
    const Matrix4x4f& W = light.worldToLocal;
    Matrix4x4f S;
    switch (light.m_Type)
    {
        case kLightSpot:
        {
            Matrix4x4f P;
            P.SetIdentity();
            P.Get(3, 2) = 2.0f / light.cotanHalfSpotAngle;
            P.Get(3, 3) = 0.0f;
            const float s = 1.0f / light.m_Range;
            S.SetScale(Vector3f(s, s, s));
            Matrix4x4f PS;
            MultiplyMatrices4x4(P, S, PS);
            MultiplyMatrices4x4(PS, W, out);
            return true;
        }
        case kLightPoint:
        {
            const float s = 1.0f / light.m_Range;
            S.SetScale(Vector3f(s, s, s));
            MultiplyMatrices4x4(S, W, out);
            return true;
        }
        case kLightDirectional:
        {
            if (!light.hasCookie)
                return false;
            const float s = 1.0f / light.m_CookieSize;
            S.SetScale(Vector3f(s, s, 0.0f));
            Matrix4x4f T;
            T.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            Matrix4x4f TS;
            MultiplyMatrices4x4(T, S, TS);
            MultiplyMatrices4x4(TS, W, out);
            return true;
        }
        default: return false;
    }
}

void SetLightKeywords(const SharedLightData& light, ShaderKeywordSet& keywords)
{
    for (int bit = kLightKeywordSpot; bit <= kLightKeywordPointCookie; ++bit)
        keywords.Disable(bit);
    switch (light.m_Type)
    {
        case kLightSpot: keywords.Enable(kLightKeywordSpot); break;
        case kLightDirectional:
            keywords.Enable(light.hasCookie ? kLightKeywordDirectionalCookie : kLightKeywordDirectional);
            break;
        case kLightPoint: keywords.Enable(light.hasCookie ? kLightKeywordPointCookie : kLightKeywordPoint); break;
        default: break;
    }
}

void SetLightColorAndTexture(const SharedLightData& light, ShaderKeywordSet&, const LightCookieInfo& cookie,
                             const DefaultLightTextures& defaults, float scale, GfxDevice& device)
{
    const Vector4f& c = light.shaderData.color;
    Put(device, Indices().lightColor0, Vector4f(c.x * scale, c.y * scale, c.z * scale, c.w * scale));
    TextureID texture = 0;
    int32_t dimension = 2;
    switch (light.m_Type)
    {
        case kLightSpot: texture = light.hasCookie ? TextureID(cookie.textureID) : defaults.spot; break;
        case kLightPoint:
            texture = light.hasCookie ? TextureID(cookie.textureID) : defaults.point;
            dimension = light.hasCookie ? cookie.dimension : 2;
            break;
        case kLightDirectional:
            if (!light.hasCookie)
                return;
            texture = TextureID(cookie.textureID);
            break;
        default: return;
    }
    if (GlobalShaderState* state = GetGlobalShaderState())
        state->properties.SetTextureID(FastPropertyName("_LightTexture0"), texture, dimension, 0);
}

void SetupPixelLight(const ActiveLight& active, ShaderKeywordSet& keywords, const LightCookieInfo& cookie,
                     const DefaultLightTextures& defaults, float scale, GfxDevice& device)
{
    const SharedLightData& light = *active.light;
    if (light.m_Type == kLightDirectional)
    {
        const Vector3f f = light.GetForward();
        Put(device, Indices().lightPos0, Vector4f(-f.x, -f.y, -f.z, 0.0f));
    }
    else
    {
        const Vector3f p = light.GetWorldPosition();
        Put(device, Indices().lightPos0, Vector4f(p.x, p.y, p.z, 1.0f));
    }
    Matrix4x4f matrix;
    if (CalculateLightMatrix(light, matrix) && Indices().worldToLight >= 0)
        device.GetBuiltinParamValues().matrices[Indices().worldToLight] = matrix;
    SetLightKeywords(light, keywords);
    SetLightColorAndTexture(light, keywords, cookie, defaults, scale, device);
}

void SetupForwardBaseLights(const ForwardLightsBlock& block, ShaderKeywordSet& keywords,
                            const DefaultLightTextures& defaults, GfxDevice& device)
{
    const LightVectorIndices& ix = Indices();
    const ActiveLight* const* lights = block.GetLights();
    const int32_t vertexCount = std::min(block.vertexLightCount, 4);
    float x[4], y[4], z[4], atten[4];
    Vector4f colors[4];
    for (int32_t j = 0; j < 4; ++j)
    {
        if (j < vertexCount)
        {
            const SharedLightData& light = *lights[block.pixelLightCount + j]->light;
            const Vector3f p = light.GetWorldPosition();
            x[j] = p.x;
            y[j] = p.y;
            z[j] = p.z;
            const float range = light.m_Type == kLightArea ? light.areaLightRange : light.m_Range;
            atten[j] = 25.0f / (range * range);
            float f = 1.0f;
            if (j == 0 && block.pixelFade != 1.0f)
                f = 1.0f - block.pixelFade;
            else if (j == vertexCount - 1)
                f = block.vertexFade;
            const Vector4f& c = light.shaderData.color;
            colors[j] = Vector4f(c.x * f, c.y * f, c.z * f, c.w * f);
        }
        else
        {
            x[j] = y[j] = z[j] = 0.0f;
            atten[j] = 1.0f;
            colors[j] = Vector4f(0, 0, 0, 0);
        }
    }
    if (vertexCount > 0)
    {
        Put(device, ix.fourPosX, Vector4f(x[0], x[1], x[2], x[3]));
        Put(device, ix.fourPosY, Vector4f(y[0], y[1], y[2], y[3]));
        Put(device, ix.fourPosZ, Vector4f(z[0], z[1], z[2], z[3]));
        Put(device, ix.fourAtten, Vector4f(atten[0], atten[1], atten[2], atten[3]));
        for (int j = 0; j < 4; ++j)
            Put(device, ix.vertexColor[j], colors[j]);
        keywords.Enable(kLightKeywordVertexLightOn);
    }
    else
        keywords.Disable(kLightKeywordVertexLightOn);

    if (block.mainLight != nullptr)
    {
        const SharedLightData& light = *block.mainLight->light;
        const Vector3f f = light.GetForward();
        Put(device, ix.lightPos0, Vector4f(-f.x, -f.y, -f.z, 0.0f));
        Matrix4x4f matrix;
        if (CalculateLightMatrix(light, matrix) && ix.worldToLight >= 0)
            device.GetBuiltinParamValues().matrices[ix.worldToLight] = matrix;
        SetLightKeywords(light, keywords);
        SetLightColorAndTexture(light, keywords, block.mainLight->cookie, defaults, block.mainLightProbeFactor, device);
    }
    else
    {
        Put(device, ix.lightPos0, Vector4f(0, 0, 0, 0));
        Put(device, ix.lightColor0, Vector4f(0, 0, 0, 0));
    }
}

void SetupVertexLitLights(int32_t count, const ActiveLight* lights, ShaderKeywordSet& keywords, GfxDevice& device)
{
    const int32_t n = std::min(count, 8);
    LightShaderData records[8];
    for (int32_t i = 0; i < n; ++i)
    {
        records[i] = lights[i].light->shaderData;
        records[i].color.x *= lights[i].fade;
        records[i].color.y *= lights[i].fade;
        records[i].color.z *= lights[i].fade;
        records[i].color.w = 1.0f;
    }
    SetVertexLitLightConstants(n, records, keywords, device);
}

void SetVertexLitLightConstants(int32_t count, const LightShaderData* records, ShaderKeywordSet& keywords,
                                GfxDevice& device)
{
    const LightVectorIndices& ix = Indices();
    const Matrix4x4f& V = device.GetBuiltinParamValues().matrices[kShaderMatView];
    const int32_t n = std::min(count, 8);
    bool anySpot = false, anyLocal = false;
    for (int32_t i = 0; i < n; ++i)
    {
        const LightShaderData& r = records[i];
        Put(device, ix.vertexColor[i], r.color);
        if (r.type == kLightDirectional)
        {
            const Vector3f d = V.MultiplyVector3(Vector3f(r.position.x, r.position.y, r.position.z));
            Put(device, ix.vertexPosition[i], Vector4f(-d.x, -d.y, -d.z, 0.0f));
        }
        else
        {
            const Vector3f p = V.MultiplyPoint3(Vector3f(r.position.x, r.position.y, r.position.z));
            Put(device, ix.vertexPosition[i], Vector4f(p.x, p.y, p.z, 1.0f));
            anyLocal = true;
        }
        const float range2 = r.range * r.range;
        if (r.type == kLightSpot && r.spotAngle > 0.0f)
        {
            anySpot = true;
            const Vector3f d = V.MultiplyVector3(Vector3f(r.spotDirection.x, r.spotDirection.y, r.spotDirection.z));
            Put(device, ix.spotDirection[i], Vector4f(-d.x, -d.y, -d.z, 0.0f));
            const float a = r.spotAngle / 360.0f * 2.0f * 3.14159265358979f;
            const float cosHalf = std::cos(a * 0.5f);
            const float difference = std::cos(a * 0.25f) - cosHalf;
            Put(device, ix.atten[i],
                Vector4f(cosHalf, difference != 0.0f ? 1.0f / difference : 1.0f, r.quadAtten, range2));
        }
        else
        {
            Put(device, ix.spotDirection[i], Vector4f(0, 0, 1, 0));
            Put(device, ix.atten[i], Vector4f(-1, 1, r.quadAtten, range2));
        }
    }
    for (int32_t i = n; i < 8; ++i)
    {
        Put(device, ix.vertexPosition[i], Vector4f(0, 0, 1, 0));
        Put(device, ix.vertexColor[i], Vector4f(0, 0, 0, 0));
    }
    Put(device, ix.vertexParams, Vector4f(static_cast<float>(n), 0, 1, 0));
    for (int bit = kLightKeywordSpot; bit <= kLightKeywordPointCookie; ++bit)
        keywords.Disable(bit);
    if (anySpot)
        keywords.Enable(kLightKeywordSpot);
    else if (anyLocal)
        keywords.Enable(kLightKeywordPoint);
}
