// The default reflection rendered from the sky: when a scene wants one, and which reflection the
// render settings hand out when a stored one, a rendered one or none exists. The rendering itself
// is checked on the real device by the "Reflection" render scene.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Camera/Probes/SkyboxReflection.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

TEST(SkyboxReflection, IsWantedForASkyWithoutAStoredReflection)
{
    Material* sky = Material::CreateEmpty(4, kMemBaseObject);
    Material* stored = Material::CreateEmpty(4, kMemBaseObject); // stands in for a stored cubemap
    const struct
    {
        const char* name;
        int32_t mode;
        bool skybox, storedCube, wanted;
    } cases[] = {
        {"sky, skybox mode", 0, true, false, true},
        {"custom mode", 1, true, false, false},
        {"no sky", 0, false, false, false},
        {"a stored cube wins", 0, true, true, false},
    };
    for (const auto& c : cases)
    {
        RenderSettings* settings = NewObject<RenderSettings>();
        settings->ResetToDefaults();
        settings->SetDefaultReflectionMode(c.mode);
        settings->SetSkyboxMaterial(c.skybox ? sky : nullptr);
        settings->SetGeneratedSkyboxReflection(c.storedCube ? stored->GetInstanceID() : 0);
        EXPECT_EQ(WantsSkyReflection(*settings), c.wanted) << c.name;
        // Without a rendered cube the settings hand out the stored one, or nothing.
        EXPECT_EQ(settings->GetDefaultReflection(), c.storedCube && c.mode == 0 ? stored->GetInstanceID() : 0)
            << c.name;
        DestroyObjectChecked(settings, true);
    }
    Object::Destroy(sky);
    Object::Destroy(stored);
}

TEST(SkyboxReflection, NothingIsRenderedWhereNoCubeCanBe)
{
    SceneSettingsScope scope;
    Material* sky = Material::CreateEmpty(4, kMemBaseObject);
    scope.settings->SetSkyboxMaterial(sky);
    ASSERT_TRUE(WantsSkyReflection(*scope.settings));
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.supportsRenderToCubemap;
    caps.supportsRenderToCubemap = false;
    const int32_t before = GetSkyReflectionRenderCount();
    EXPECT_FALSE(UpdateSkyReflection());
    EXPECT_EQ(GetSkyReflectionRenderCount(), before);
    EXPECT_EQ(GetSkyReflection(), 0);
    EXPECT_EQ(scope.settings->GetDefaultReflection(), 0);
    if (ReflectionProbeManager* probes = GetReflectionProbeManager())
    {
        EXPECT_EQ(probes->GetDefaultReflection(), 0);
    }
    caps.supportsRenderToCubemap = saved;
    scope.settings->SetSkyboxMaterial(nullptr);
    Object::Destroy(sky);
}

// A device that makes cubes but not the HDR format the sky's cube and its face temporaries resolve
// to, as the device-less client's capabilities say (a run without graphics): no reflection, and
// nothing logged. Such a run once logged a failed temporary and a failed cube render per scene.
TEST(SkyboxReflection, NothingIsRenderedNorLoggedWhereTheHDRFormatCannotBeMade)
{
    SceneSettingsScope scope;
    Material* sky = Material::CreateEmpty(4, kMemBaseObject);
    scope.settings->SetSkyboxMaterial(sky);
    ASSERT_TRUE(WantsSkyReflection(*scope.settings));
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    ClearRecordingDevice device;
    SetGfxDevice(&device);
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t hdr = device.GetDefaultHDRRTFormat();
    ASSERT_TRUE(hdr >= 0 && hdr < kRTFormatCount);
    const bool savedCube = caps.supportsRenderToCubemap;
    const bool savedHdr = caps.supportsRenderTextureFormat[hdr];
    const bool savedAlias = caps.supportsRenderTextureFormat[kRTFormatDefaultHDR];
    caps.supportsRenderToCubemap = true;
    caps.supportsRenderTextureFormat[hdr] = false;
    caps.supportsRenderTextureFormat[kRTFormatDefaultHDR] = true;
    const int32_t before = GetSkyReflectionRenderCount();
    {
        LogRecorder log;
        EXPECT_FALSE(UpdateSkyReflection());
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
        EXPECT_EQ(log.Count(kLogTypeWarning, ""), 0u);
    }
    EXPECT_EQ(GetSkyReflectionRenderCount(), before);
    EXPECT_EQ(GetSkyReflection(), 0);
    EXPECT_EQ(scope.settings->GetDefaultReflection(), 0);
    caps.supportsRenderToCubemap = savedCube;
    caps.supportsRenderTextureFormat[hdr] = savedHdr;
    caps.supportsRenderTextureFormat[kRTFormatDefaultHDR] = savedAlias;
    ReleaseSkyReflection();
    SetGfxDevice(previous);
    scope.settings->SetSkyboxMaterial(nullptr);
    Object::Destroy(sky);
}
