// Per-object lights: attenuation and rank bias, which light goes where for one object, SH folding
// and the vertex-lit constants.
#include <gtest/gtest.h>

#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/Lights/Tests/LightTestUtilities.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Active-light records made straight from lights, as culling would for visible lights.
void AddRecord(ActiveLights& active, Light* light)
{
    ActiveLight& r = active.Add();
    std::memset(static_cast<void*>(&r), 0, sizeof(r));
    SharedLightData& d = *light->GetSharedLightData();
    d.AddRef();
    r.light = &d;
    r.shadowedLightIndex = -1;
    r.visible = true;
    r.bakeState = d.GetBakeState();
    r.cullingMask = d.m_CullingMask;
    r.hasCookie = d.hasCookie;
    r.renderMode = d.m_RenderMode;
    r.lightType = d.m_Type;
    r.fade = 1.0f;
}

const ForwardLightsBlock& Block(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}

ForwardObjectInfo SmallObject()
{
    ForwardObjectInfo object;
    object.worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    return object;
}
} // namespace

TEST(ForwardObjectLights, AttenuationAndRankBias)
{
    const struct
    {
        float x, expected;
    } cases[] = {{0, 1}, {0.5f, 1 / 13.5f}, {0.82f, 0.5f / 21.5f}, {1, 0}, {1.2f, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, LightAttenuateNormalized(c.x), 1e-5f) << c.x;
    EXPECT_EQ(0.0f, GetLightRenderModeBias(kLightRenderModeAuto));
    EXPECT_EQ(1000.0f, GetLightRenderModeBias(kLightRenderModeImportant));
    EXPECT_EQ(-1000.0f, GetLightRenderModeBias(kLightRenderModeNotImportant));
}

TEST(ForwardObjectLights, PixelLightsFadeIntoVertexLights)
{
    LightScope s;
    ActiveLights active;
    RankedLight ranked[5];
    for (int i = 0; i < 5; ++i)
    {
        AddRecord(active, s.Add(kLightPoint, Vector3f(float(i), 0, 2)));
        ranked[i] = RankedLight{uint32_t(i), float(5 - i)};
    }
    ForwardLightsSettings settings;
    settings.pixelLightCount = 2;
    settings.ambientSH.SetZero();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const size_t at = SetupForwardObjectLights(buffer, ranked, 5, active, SmallObject(), true, settings);
    const ForwardLightsBlock& block = Block(buffer, at);
    EXPECT_EQ(nullptr, block.mainLight);
    ASSERT_EQ(2, block.pixelLightCount);
    ASSERT_EQ(4, block.vertexLightCount);
    EXPECT_FLOAT_EQ((4.0f - 3.0f) / (5.0f - 3.0f + 0.001f), block.pixelFade);
    EXPECT_FLOAT_EQ(1.0f, block.vertexFade);
    const ActiveLight* const* lights = block.GetLights();
    const int expected[6] = {0, 1, 1, 2, 3, 4}; // two pixel lights, the fading one first among vertex lights
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(&active.lights[expected[i]], lights[i]) << i;
}

TEST(ForwardObjectLights, CookieKeepsALightFromBeingMain)
{
    LightScope s;
    Light* cookieSun = s.Add(kLightDirectional, Vector3f(0, 0, 0));
    cookieSun->SetIntensity(3);
    Light* sun = s.Add(kLightDirectional, Vector3f(0, 0, 0));
    ActiveLights active;
    AddRecord(active, cookieSun);
    AddRecord(active, sun);
    active.lights[0].hasCookie = true;
    active.hasMainLight = true;
    RankedLight ranked[2] = {{0, 3}, {1, 1}};
    ForwardLightsSettings settings;
    settings.ambientSH.SetZero();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const ForwardLightsBlock& block =
        Block(buffer, SetupForwardObjectLights(buffer, ranked, 2, active, SmallObject(), true, settings));
    EXPECT_EQ(&active.lights[1], block.mainLight);
    ASSERT_EQ(1, block.pixelLightCount);
    EXPECT_EQ(&active.lights[0], block.GetLights()[0]);
}

// A vertex-lit object keeps its lights as vertex lights and carries the ambient light as SH: the
// scene's, or its probes' alone when it is probe-lit, as the per-pixel objects do.
TEST(ForwardObjectLights, VertexLitObjectsCarryTheAmbientOrTheirProbeSH)
{
    LightScope s;
    ActiveLights active;
    AddRecord(active, s.Add(kLightPoint, Vector3f(0, 0, 1)));
    RankedLight ranked[1] = {{0, 1}};
    ForwardLightsSettings settings;
    settings.ambientSH.SetZero();
    for (int i = 0; i < 3; ++i)
        settings.ambientSH.sh[i * 9] = 0.25f * float(i + 1);
    const auto probe = [](const ForwardObjectInfo&, SphericalHarmonicsL2& out, float& factor) {
        out.sh[0] = 2.0f;
        out.sh[1] = -1.0f;
        factor = 0.5f;
    };
    const struct
    {
        const char* name;
        bool probeLit;
    } cases[] = {{"ambient", false}, {"probe-lit", true}};
    for (const auto& c : cases)
    {
        ForwardLightsSettings objectSettings = settings;
        objectSettings.flags = kForwardLightsVertexLit | (c.probeLit ? kForwardLightsProbeSH : 0u);
        ForwardObjectInfo object = SmallObject();
        if (c.probeLit)
        {
            object.lightProbeUsage = 1;
            object.getProbeSH = probe;
        }
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        const ForwardLightsBlock& block =
            Block(buffer, SetupForwardObjectLights(buffer, ranked, 1, active, object, true, objectSettings));
        EXPECT_EQ(0, block.pixelLightCount) << c.name;
        EXPECT_EQ(1, block.vertexLightCount) << c.name << ": the light stays a vertex light";
        for (int k = 0; k < 27; ++k)
        {
            const float expected = c.probeLit ? (k == 0 ? 2.0f : k == 1 ? -1.0f : 0.0f) : settings.ambientSH.sh[k];
            EXPECT_FLOAT_EQ(expected, block.sh.sh[k]) << c.name << " coefficient " << k;
        }
    }
}

TEST(ForwardObjectLights, LargeObjectTakesAShareOfAPointLightInSH)
{
    LightScope s;
    Light* light = s.Add(kLightPoint, Vector3f(0, 10, 0));
    light->SetRange(2);
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(30, 40, 0)); // half-diagonal 50
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    AddLightToSH(bounds, light->GetLightData(), sh, 1.0f);
    const float r2 = 2500.0f, R2 = 4.0f;
    const float attenuation = 1.0f / (1.0f + 25.0f * r2 / R2) * (R2 / r2);
    SphericalHarmonicsL2 expected;
    expected.SetZero();
    expected.AddDirectionalLight(Vector3f(0, 1, 0), light->GetLightData().finalColor * attenuation);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_NEAR(expected.sh[i], sh.sh[i], 1e-9f) << i;
}

TEST(ForwardObjectLights, VertexLitConstants)
{
    TestGfxDevice device;
    ShaderKeywordSet keywords;
    keywords.Enable(kLightKeywordDirectional);
    LightShaderData records[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        records[i].type = kLightPoint;
        records[i].position = Vector4f(float(i), 0, 0, 1);
        records[i].color = Vector4f(1, 1, 1, 1);
        records[i].range = 10;
        records[i].quadAtten = 0.25f;
        records[i].spotAngle = -1;
    }
    SetVertexLitLightConstants(3, records, keywords, device);
    EXPECT_EQ(Vector4f(-1, 1, 0.25f, 100), GetBuiltinVector(device, "quellin_LightAtten2"));
    EXPECT_EQ(Vector4f(0, 0, 1, 0), GetBuiltinVector(device, "quellin_SpotDirection0"));
    for (int i = 3; i < 8; ++i)
    {
        EXPECT_EQ(Vector4f(0, 0, 1, 0),
                  GetBuiltinVector(device, ("quellin_LightPosition" + std::to_string(i)).c_str()));
        EXPECT_EQ(Vector4f(0, 0, 0, 0), GetBuiltinVector(device, ("quellin_LightColor" + std::to_string(i)).c_str()));
    }
    EXPECT_EQ(Vector4f(3, 0, 1, 0), GetBuiltinVector(device, "quellin_VertexLightParams"));
    EXPECT_TRUE(keywords.IsEnabled(kLightKeywordPoint));
    EXPECT_FALSE(keywords.IsEnabled(kLightKeywordDirectional));

    SetVertexLitLightConstants(0, nullptr, keywords, device);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Vector4f(0, 0, 1, 0),
                  GetBuiltinVector(device, ("quellin_LightPosition" + std::to_string(i)).c_str()));
        EXPECT_EQ(Vector4f(0, 0, 0, 0), GetBuiltinVector(device, ("quellin_LightColor" + std::to_string(i)).c_str()));
    }
    EXPECT_EQ(Vector4f(0, 0, 1, 0), GetBuiltinVector(device, "quellin_VertexLightParams"));
    for (int bit = 0; bit <= 4; ++bit)
        EXPECT_FALSE(keywords.IsEnabled(bit)) << bit;
}

TEST(ForwardObjectLights, BaseLightsWithoutVertexLightsKeepTheFourLightConstants)
{
    TestGfxDevice device;
    SetBuiltinVector(device, "quellin_4LightPosX0", Vector4f(7, 7, 7, 7));
    ShaderKeywordSet keywords;
    keywords.Enable(kLightKeywordVertexLightOn);
    ForwardLightsBlock block = {};
    block.pixelFade = block.vertexFade = block.mainLightProbeFactor = 1.0f;
    SetupForwardBaseLights(block, keywords, DefaultLightTextures(), device);
    EXPECT_FALSE(keywords.IsEnabled(kLightKeywordVertexLightOn));
    EXPECT_EQ(Vector4f(7, 7, 7, 7), GetBuiltinVector(device, "quellin_4LightPosX0"));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), GetBuiltinVector(device, "_LightColor0"));
}
