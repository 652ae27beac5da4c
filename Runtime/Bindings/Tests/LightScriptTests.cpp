// QuellinEngine.Light, RenderSettings and QualitySettings as script code uses them.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/PreferencesTestFolder.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptAPI/Light.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptAPI/RenderSettings.h"
#include "ScriptAPI/Skybox.h"

using scriptrt::Ref;

namespace
{
struct LightObject
{
    LightObject() : go(MakeGameObject("Lamp"))
    {
        native = static_cast<::Light*>(AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID("Light")));
        script = scriptrt::Cast<QuellinEngine::Light>(Ref<System::Object>(WrapperOf(native)));
    }
    ~LightObject() { DestroyObjectChecked(&go, true); }
    GameObject& go;
    ::Light* native;
    Ref<QuellinEngine::Light> script;
};
} // namespace

TEST(LightScript, ColourAndIntensityReachTheLight)
{
    LightObject lamp;
    lamp.script->set_color(QuellinEngine::Color(1, 0.5f, 0.25f, 1));
    EXPECT_FLOAT_EQ(0.5f, lamp.native->GetColor().g);
    EXPECT_FLOAT_EQ(0.25f, lamp.script->get_color().b);
    lamp.script->set_intensity(20);
    EXPECT_FLOAT_EQ(8.0f, lamp.script->get_intensity());
}

TEST(LightScript, ShadowStrengthIsClampedWithAWarning)
{
    LightObject lamp;
    struct Case
    {
        float given, stored;
        size_t warnings;
    } cases[] = {{1.5f, 1.0f, 1}, {0.5f, 0.5f, 0}, {-2.0f, 0.0f, 1}, {std::nanf(""), 1.0f, 1}};
    for (const Case& c : cases)
    {
        LogRecorder log;
        lamp.script->set_shadowStrength(c.given);
        EXPECT_FLOAT_EQ(c.stored, lamp.script->get_shadowStrength()) << c.given;
        EXPECT_EQ(c.warnings, log.Count(kLogTypeWarning, "was clamped to 0..1 range.")) << c.given;
    }
    LogRecorder log;
    lamp.script->set_shadowStrength(1.5f);
    EXPECT_EQ(1u, log.Count(kLogTypeWarning, "Shadow strength 1.500000 was clamped to 0..1 range."));
}

TEST(LightScript, RenderSettingsOfTheActiveScene)
{
    RenderSettings* settings = static_cast<RenderSettings*>(
        Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->ResetToDefaults();
    Object* previous = GetGlobalManager(ManagerContext::kRenderSettings);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    QuellinEngine::RenderSettings::set_fog(true);
    QuellinEngine::RenderSettings::set_fogDensity(0.25f);
    QuellinEngine::RenderSettings::set_fogColor(QuellinEngine::Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_TRUE(settings->GetUseFog());
    EXPECT_TRUE(QuellinEngine::RenderSettings::get_fog());
    EXPECT_FLOAT_EQ(0.25f, QuellinEngine::RenderSettings::get_fogDensity());
    EXPECT_FLOAT_EQ(0.2f, QuellinEngine::RenderSettings::get_fogColor().g);
    ::Material* sky = ::Material::CreateEmpty(4, kMemBaseObject);
    QuellinEngine::RenderSettings::set_skybox(
        scriptrt::Cast<QuellinEngine::Material>(Ref<System::Object>(WrapperOf(sky))));
    EXPECT_EQ(sky, settings->GetSkyboxMaterial());
    QuellinEngine::RenderSettings::set_skybox(nullptr);
    EXPECT_EQ(nullptr, settings->GetSkyboxMaterial());
    DestroyObjectChecked(sky, true);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, previous);
    DestroyObjectChecked(settings, true);
}

TEST(LightScript, MaxQueuedFramesAreClamped)
{
    // The bindings run without a device: one stands in for the test.
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    TestGfxDevice device;
    SetGfxDevice(&device);
    const struct
    {
        int32_t given, stored;
    } cases[] = {{25, 10}, {-5, -1}, {2, 2}};
    for (const auto& c : cases)
    {
        QuellinEngine::QualitySettings::set_maxQueuedFrames(c.given);
        EXPECT_EQ(c.stored, GetGfxDevice().GetMaxBufferedFrames()) << c.given;
    }
    SetGfxDevice(previous);
}

class QualityLevelScript : public PreferencesTestFolder
{
};

TEST_F(QualityLevelScript, SetQualityLevelIsRememberedInThePreferences)
{
    auto* quality = static_cast<::QualitySettings*>(
        Object::Produce(TypeOf<::QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->ResetToDefaults();
    ASSERT_GT(quality->GetLevelCount(), 2);
    Object* previous = GetGlobalManager(ManagerContext::kQualitySettings);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    // The player's start-up routes the level to the player preferences; this program starts
    // without them, so the test routes it the same way.
    const QualitySettingsHooks before = GetQualitySettingsHooks();
    QualitySettingsHooks hooks = before;
    hooks.getIntPreference = [](const char* key, int32_t value) { return PlayerPrefs::GetInt(key, value); };
    hooks.setIntPreference = [](const char* key, int32_t value) { PlayerPrefs::SetInt(key, value); };
    SetQualitySettingsHooks(hooks);
    QuellinEngine::QualitySettings::SetQualityLevel(2, false);
    SetQualitySettingsHooks(before);
    EXPECT_EQ(2, QuellinEngine::QualitySettings::GetQualityLevel());
    EXPECT_EQ(2, QuellinEngine::PlayerPrefs::GetInt("QuellinGraphicsQuality"_s));
    EXPECT_EQ(quality->GetCurrent().antiAliasing, QuellinEngine::QualitySettings::get_antiAliasing());
    SetManagerPtrInContext(ManagerContext::kQualitySettings, previous);
    DestroyObjectChecked(quality, true);
}

TEST(LightScript, SkyboxMaterialIsStoredByReferenceAndNullClearsIt)
{
    GameObject& go = MakeGameObject("Eye");
    auto* native = static_cast<::Skybox*>(AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID("Skybox")));
    ASSERT_NE(nullptr, native);
    Ref<QuellinEngine::Skybox> skybox = scriptrt::Cast<QuellinEngine::Skybox>(Ref<System::Object>(WrapperOf(native)));
    EXPECT_EQ(nullptr, skybox->get_material().get());
    ::Material* sky = ::Material::CreateEmpty(4, kMemBaseObject);
    Ref<QuellinEngine::Material> script = scriptrt::Cast<QuellinEngine::Material>(Ref<System::Object>(WrapperOf(sky)));
    skybox->set_material(script);
    EXPECT_EQ(sky, native->GetMaterial());
    EXPECT_EQ(script.get(), skybox->get_material().get());
    skybox->set_material(nullptr);
    EXPECT_EQ(nullptr, native->GetMaterial());
    EXPECT_EQ(nullptr, skybox->get_material().get());
    DestroyObjectChecked(sky, true);
    DestroyObjectChecked(&go, true);
}
