// A script's view of render textures: construction order and defaults, size setters before and
// after creation (refusals reach the log), temporaries, and the active target.
#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptAPI/RenderTexture.h"
#include "Tests/Support/LogRecorder.h"

using scriptrt::Ref;
namespace Q = QuellinEngine;

namespace
{
bool Linear()
{
    return true;
}

// Keeps the bound setup so the active target can be asked back.
class ActiveTargetDevice : public TestGfxDevice
{
public:
    void SetRenderTargets(const RenderTargetSetup& setup) override { active = setup; }
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override
    {
        return index < active.colorCount ? active.color[index] : nullptr;
    }
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return active.depth; }
    int32_t GetActiveRenderTargetCount() const override { return active.colorCount; }
    RenderTargetSetup active = {};
};

class RenderTextureBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.ResetToDefaults();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
    }
    void TearDown() override
    {
        DestroyRenderTextureTempManager();
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        SetActiveColorSpaceIsLinearFunction(nullptr);
        GetGraphicsCaps().ResetToDefaults();
    }
    static ::RenderTexture* NativeOf(Ref<Q::RenderTexture> texture)
    {
        return dynamic_cast<::RenderTexture*>(ScriptingObjectGetCachedPtr(Engine(texture.get())));
    }
    ActiveTargetDevice device;
};
} // namespace

TEST_F(RenderTextureBindings, ConstructionSetsSizeDepthFormatAndColourSpace)
{
    Ref<Q::RenderTexture> texture = Q::RenderTexture::New(320, 200, 16);
    ::RenderTexture* native = NativeOf(texture);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(texture->get_width(), 320);
    EXPECT_EQ(texture->get_height(), 200);
    EXPECT_EQ(native->GetDepthFormat(), 1);
    EXPECT_EQ(native->GetColorFormat(), device.GetDefaultRTFormat()); // format Default
    EXPECT_TRUE(native->IsCreatedFromScript());
    EXPECT_FALSE(native->GetSRGBReadWrite()); // gamma space
    EXPECT_FALSE(texture->IsCreated());

    // A linear project (the player settings' colour space, which the script side reads through
    // QualitySettings.activeColorSpace) makes them read and write sRGB.
    PlayerSettings* before = GetPlayerSettings();
    auto* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->m_ActiveColorSpace = 1;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    SetActiveColorSpaceIsLinearFunction(&Linear);
    Ref<Q::RenderTexture> linear = Q::RenderTexture::New(8, 8, 0, int32_t(Q::RenderTextureFormat::ARGB32));
    EXPECT_TRUE(NativeOf(linear)->GetSRGBReadWrite());
    EXPECT_EQ(NativeOf(linear)->GetDepthFormat(), 0);
    EXPECT_EQ(Q::QualitySettings::get_activeColorSpace(), Q::ColorSpace::Linear);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, before);
    Object::Destroy(settings);
    Object::Destroy(NativeOf(linear));
    Object::Destroy(native);
}

TEST_F(RenderTextureBindings, SettersWorkUntilCreatedThenLogTheirRefusal)
{
    Ref<Q::RenderTexture> texture = Q::RenderTexture::New(64, 64, 24);
    LogRecorder log;
    texture->set_antiAliasing(3);
    EXPECT_EQ(log.Count("Invalid antiAliasing value (must be 1, 2, 4 or 8)"), 1u);
    texture->set_format(23);
    EXPECT_EQ(log.Count("Invalid RenderTextureFormat!"), 1u);
    texture->set_width(128);
    texture->set_isPowerOfTwo(false); // no effect
    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(texture->get_width(), 128);
    texture->set_width(16);
    texture->set_height(16);
    texture->set_format(int32_t(Q::RenderTextureFormat::ARGBHalf));
    EXPECT_EQ(log.Count("Setting width of already created render texture is not supported!"), 1u);
    EXPECT_EQ(log.Count("Setting height of already created render texture is not supported!"), 1u);
    EXPECT_EQ(log.Count("Setting color format of already created render texture is not supported!"), 1u);
    EXPECT_EQ(texture->get_width(), 128);
    texture->DiscardContents();
    texture->Release();
    EXPECT_FALSE(texture->IsCreated());
    Object::Destroy(NativeOf(texture));
    EXPECT_NE(RaisedBy([&] { texture->Create(); }).find("NullReferenceException"), std::string::npos);
}

TEST_F(RenderTextureBindings, TemporariesComeFromThePoolAndOnlyTheyGoBack)
{
    Ref<Q::RenderTexture> temp = Q::RenderTexture::GetTemporary(256, 128, 24);
    ASSERT_NE(temp.get(), nullptr);
    ::RenderTexture* native = NativeOf(temp);
    EXPECT_EQ(native->GetDepthFormat(), 2);
    EXPECT_EQ(native->GetAntiAliasing(), 1);
    EXPECT_TRUE(native->IsCreatedFromScript());
    Q::RenderTexture::ReleaseTemporary(temp);
    EXPECT_EQ(GetRenderTextureTempManager().GetFreeCount(), 1);
    EXPECT_EQ(Q::RenderTexture::GetTemporary(256, 128, 24).get(), temp.get());
    EXPECT_EQ(Q::RenderTexture::GetTemporary(64, 64, 0, int32_t(Q::RenderTextureFormat::Default),
                                             Q::RenderTextureReadWrite::Default, 3)
                  .get(),
              nullptr);

    Ref<Q::RenderTexture> own = Q::RenderTexture::New(32, 32, 0);
    LogRecorder log;
    Q::RenderTexture::ReleaseTemporary(own);
    Q::RenderTexture::ReleaseTemporary(nullptr);
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1u);
    Object::Destroy(NativeOf(own));
}

TEST_F(RenderTextureBindings, ActiveIsTheBoundTextureOrNullForTheScreen)
{
    Ref<Q::RenderTexture> texture = Q::RenderTexture::New(32, 32, 24);
    EXPECT_EQ(Q::RenderTexture::get_active().get(), nullptr);
    Q::RenderTexture::set_active(texture);
    EXPECT_TRUE(texture->IsCreated()); // binding creates it
    EXPECT_EQ(Q::RenderTexture::get_active().get(), texture.get());
    Q::RenderTexture::set_active(nullptr);
    EXPECT_EQ(Q::RenderTexture::get_active().get(), nullptr);
    Object::Destroy(NativeOf(texture));
}
