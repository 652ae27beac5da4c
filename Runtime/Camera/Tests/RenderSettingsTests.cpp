// Render settings: fog built-ins and keywords, the ambient probe, consistency clamps and the
// upgrade of old stored layouts.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
struct SettingsScope
{
    SettingsScope() : settings(NewObject<RenderSettings>()) { settings->ResetToDefaults(); }
    ~SettingsScope() { DestroyObjectChecked(settings, true); }
    RenderSettings* settings;
};

Vector4f Builtin(const char* name)
{
    return GetBuiltinVector(GetGfxDevice(), name);
}

bool FogKeyword(int bit)
{
    return GetGlobalShaderState() != nullptr && GetGlobalShaderState()->keywords.IsEnabled(bit);
}

void ExpectNear(const Vector4f& expected, const Vector4f& actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}
} // namespace

TEST(RenderSettings, FogBuiltinsAndKeywords)
{
    ASSERT_TRUE(IsGfxDevice());
    const bool madeState = GetGlobalShaderState() == nullptr;
    GlobalShaderState::Create();
    SettingsScope s;
    RenderSettings& r = *s.settings;
    struct Case
    {
        const char* name;
        bool fog;
        int32_t mode;
        float density, start, end;
        Vector4f start4, end4, density4, params;
        int keyword; // -1: none
    } cases[] = {
        {"off, whatever the mode", false, 1, 0.3f, 5, 50, Vector4f(10000, 10000, 10000, 10000),
         Vector4f(20000, 20000, 20000, 20000), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), -1},
        {"linear with start = end", true, 1, 0.3f, 40, 40, Vector4f(40, 40, 40, 40), Vector4f(40, 40, 40, 40),
         Vector4f(0.3f, 0.3f, 0.3f, 0.3f), Vector4f(0.3f * 1.2011224f, 0.3f * 1.4426950f, 0, 0), 15},
        {"linear", true, 1, 0, 10, 50, Vector4f(10, 10, 10, 10), Vector4f(50, 50, 50, 50), Vector4f(0, 0, 0, 0),
         Vector4f(0, 0, -1.0f / 40, 50.0f / 40), 15},
        {"exponential", true, 2, 0.5f, 0, 300, Vector4f(0, 0, 0, 0), Vector4f(300, 300, 300, 300),
         Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Vector4f(0.6005612f, 0.7213475f, 0, 0), 16},
        {"exponential squared", true, 3, 0.5f, 0, 300, Vector4f(0, 0, 0, 0), Vector4f(300, 300, 300, 300),
         Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Vector4f(0.6005612f, 0.7213475f, 0, 0), 17},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        r.SetLinearFogRange(c.start, c.end);
        r.SetFogDensity(c.density);
        r.SetFogMode(c.mode);
        r.SetUseFog(c.fog);
        ExpectNear(c.start4, Builtin("quellin_FogStart"));
        ExpectNear(c.end4, Builtin("quellin_FogEnd"));
        ExpectNear(c.density4, Builtin("quellin_FogDensity"));
        ExpectNear(c.params, Builtin("quellin_FogParams"));
        for (int bit = 15; bit <= 17; ++bit)
            EXPECT_EQ(bit == c.keyword, FogKeyword(bit)) << bit;
    }
    r.SetUseFog(false);
    if (madeState)
        GlobalShaderState::Destroy();
}

TEST(RenderSettings, AmbientProbeFromColours)
{
    SettingsScope s;
    RenderSettings& r = *s.settings;
    r.SetAmbientMode(RenderSettings::kAmbientFlat);
    r.SetAmbientSkyColor(ColorRGBAf(1, 0, 0, 1));
    r.UpdateAmbientProbe();
    SphericalHarmonicsL2 red;
    red.SetZero();
    red.GetCoefficient(0, 0) = 1.0f;
    EXPECT_EQ(red, r.GetRenderingAmbientProbe());

    const ColorRGBAf grey(0.4f, 0.5f, 0.6f, 1);
    r.SetAmbientSkyColor(grey);
    r.UpdateAmbientProbe();
    const SphericalHarmonicsL2 flat = r.GetRenderingAmbientProbe();
    r.SetAmbientMode(RenderSettings::kAmbientTrilight);
    r.SetAmbientEquatorColor(grey);
    r.SetAmbientGroundColor(grey);
    r.UpdateAmbientProbe();
    EXPECT_EQ(flat, r.GetRenderingAmbientProbe());
    // Skybox mode without a skybox: flat from the sky colour, whatever the other colours are.
    r.SetAmbientEquatorColor(ColorRGBAf(0, 0, 1, 1));
    r.SetAmbientMode(RenderSettings::kAmbientSkybox);
    r.UpdateAmbientProbe();
    EXPECT_EQ(flat, r.GetRenderingAmbientProbe());
    // Trilight: sky above, ground below.
    r.SetAmbientMode(RenderSettings::kAmbientTrilight);
    r.SetAmbientSkyColor(ColorRGBAf(1, 1, 1, 1));
    r.SetAmbientGroundColor(ColorRGBAf(0, 0, 0, 1));
    r.UpdateAmbientProbe();
    EXPECT_GT(r.GetRenderingAmbientProbe().GetCoefficient(0, 1), 0.0f); // the y term grows upwards
}

TEST(RenderSettings, SetupAmbientAndIndirectSpecular)
{
    SettingsScope s;
    RenderSettings& r = *s.settings;
    r.SetAmbientSkyColor(ColorRGBAf(0.4f, 0.2f, 0.1f, 1));
    r.UpdateIndirectSpecularColor();
    r.SetupAmbient(GetGfxDevice());
    ExpectNear(Vector4f(0.2f, 0.1f, 0.05f, 0.5f), Builtin("glstate_lightmodel_ambient"));
    ExpectNear(Vector4f(0.4f, 0.2f, 0.1f, 1), Builtin("quellin_AmbientSky"));
    ExpectNear(Vector4f(0, 0, 0, 1), Builtin("quellin_IndirectSpecColor")); // no skybox
}

TEST(RenderSettings, CheckConsistencyClamps)
{
    SettingsScope s;
    RenderSettings& r = *s.settings;
    r.SetLinearFogRange(50, 10);
    r.SetFogDensity(3);
    r.SetReflectionBounces(0);
    r.CheckConsistency();
    EXPECT_FLOAT_EQ(50.01f, r.GetLinearFogEnd());
    EXPECT_FLOAT_EQ(1.0f, r.GetFogDensity());
    EXPECT_EQ(1, r.GetReflectionBounces());
    r.SetReflectionBounces(9);
    r.CheckConsistency();
    EXPECT_EQ(5, r.GetReflectionBounces());
}

TEST(RenderSettings, VersionOneAmbientLightLoadsAsFlatAmbient)
{
    SettingsScope source;
    source.settings->SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    source.settings->SetAmbientIntensity(0.5f);
    std::vector<uint8_t> bytes = WriteBytes(*source.settings);
    // The old layout: version 1, the sky colour stored as "m_AmbientLight".
    TypeTree tree = TreeOf(*source.settings);
    tree.GetNode(tree.Root()).m_Version = 1;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
        if (std::string(tree.GetString(tree.GetNode(i).m_NameStrOffset)) == "m_AmbientSkyColor")
            tree.GetNode(TypeTreeIterator(&tree, i)).m_NameStrOffset = tree.InternString("m_AmbientLight");

    SettingsScope loaded;
    ASSERT_TRUE(ReadThroughTree(*loaded.settings, tree, bytes));
    RenderSettings& r = *loaded.settings;
    EXPECT_EQ(RenderSettings::kAmbientFlat, r.GetAmbientMode());
    for (const ColorRGBAf& c : {r.GetAmbientSkyColor(), r.GetAmbientEquatorColor(), r.GetAmbientGroundColor()})
    {
        EXPECT_NEAR(0.1f, c.r, 1e-6f);
        EXPECT_NEAR(0.1f, c.b, 1e-6f);
        EXPECT_NEAR(0.5f, c.a, 1e-6f);
    }
}

TEST(RenderSettings, StoredFormRoundTrips)
{
    SettingsScope source;
    source.settings->SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    source.settings->GetAmbientProbe().GetCoefficient(2, 8) = 4.0f;
    const std::vector<uint8_t> bytes = WriteBytes(*source.settings);
    SettingsScope copy;
    ASSERT_TRUE(ReadBytes(*copy.settings, bytes, false));
    EXPECT_EQ(bytes, WriteBytes(*copy.settings));
    EXPECT_FLOAT_EQ(4.0f, copy.settings->GetAmbientProbe().GetCoefficient(2, 8));
    // The probe's fields are named with the index right-aligned in two characters.
    const TypeTree tree = TreeOf(*copy.settings);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
        names.push_back(tree.GetString(tree.GetNode(i).m_NameStrOffset));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "sh[ 9]"));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "sh[26]"));
}

TEST(RenderSettings, SkyboxDrivesIndirectSpecularAndTheGeneratedReflection)
{
    SettingsScope s;
    RenderSettings& r = *s.settings;
    // Any object stands in for the generated cubemap: only resolving matters.
    Material* sky = Material::CreateEmpty(4, kMemBaseObject);
    SettingsScope cube;
    r.SetGeneratedSkyboxReflection(cube.settings->GetInstanceID());
    r.GetAmbientProbe().GetCoefficient(0, 0) = 0.25f;
    r.SetSkyboxMaterial(sky);
    EXPECT_TRUE(r.HasSkybox());
    EXPECT_EQ(sky, r.GetSkyboxMaterial());
    const ColorRGBAf& specular = r.GetIndirectSpecularColor();
    EXPECT_NEAR(0.25f, GammaToLinearSpace(specular.r), 1e-5f); // gamma colour space: encoded
    EXPECT_FLOAT_EQ(1.0f, specular.a);
    // Skybox ambient: the probe weighted by the decoded intensity.
    r.UpdateAmbientProbe();
    EXPECT_FLOAT_EQ(0.25f, r.GetRenderingAmbientProbe().GetCoefficient(0, 0));

    r.SetSkyboxMaterial(nullptr);
    EXPECT_EQ(0, r.GetGeneratedSkyboxReflection());
    EXPECT_EQ(0, r.GetDefaultReflection());
    EXPECT_FLOAT_EQ(0.0f, r.GetIndirectSpecularColor().r);
    EXPECT_FLOAT_EQ(1.0f, r.GetIndirectSpecularColor().a);
    Object::Destroy(sky);
}
