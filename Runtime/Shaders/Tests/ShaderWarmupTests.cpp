#include "Runtime/Shaders/ShaderWarmup.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

namespace
{
std::string s_Console;
bool Capture(LogType, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    s_Console += buffer;
    return false;
}

SerializedPass VariantPass(int vertexVariants, int fragmentVariants, const char* lightMode = nullptr)
{
    static const std::initializer_list<const char*> kSets[] = {{}, {"WA"}, {"WB"}, {"WC"}, {"WA", "WB"}, {"WA", "WC"}};
    SerializedPass pass;
    pass.m_State.m_Name = "P";
    if (lightMode != nullptr)
        pass.m_State.m_Tags.Set("LightMode", lightMode);
    pass.m_ProgramMask = 6;
    for (int i = 0; i < vertexVariants; ++i)
        pass.programs[1].m_SubPrograms.push_back(FakeVariant("vertex", kSets[i]));
    for (int i = 0; i < fragmentVariants; ++i)
        pass.programs[2].m_SubPrograms.push_back(FakeVariant("fragment", kSets[i]));
    return pass;
}

class ShaderWarmupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GlobalShaderState::Create();
        s_Console.clear();
        SetPrintfRedirect(&Capture);
    }
    void TearDown() override
    {
        SetPrintfRedirect(nullptr);
        GlobalShaderState::Destroy();
    }
};

TEST_F(ShaderWarmupTest, TheProgramWithMoreVariantsDecidesTheCombinations)
{
    ShaderDeviceScope scope;
    Shader* shader = MakeShader(ShaderForm("Test/Warm", {}, {VariantPass(4, 6)}));
    Shader::WarmupAllShaders();
    EXPECT_EQ(scope.device.draws.size(), 6u);
    EXPECT_NE(s_Console.find("Shader warmup: 1 shaders 6 combinations"), std::string::npos) << s_Console;
    Object::Destroy(shader);
}

TEST_F(ShaderWarmupTest, CollectionsWarmOnceAndSkipUnknownPassTypes)
{
    ShaderDeviceScope scope;
    Shader* shader = MakeShader(ShaderForm("Test/Collection", {}, {VariantPass(2, 2, "ForwardBase")}));
    ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(
        Object::Produce(TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateObjectDefault));
    collection->Add(shader, {"WA"}, 4); // ForwardBase
    collection->Add(shader, {"WA"}, 8); // no ShadowCaster pass
    // A stored record may name a pass type past the light modes; Add refuses one, so plant it.
    auto& variants = const_cast<ShaderVariantCollection::ShaderMap&>(collection->GetShaders()).begin()->second.variants;
    variants.push_back(variants[0]);
    variants.back().passType = 13;
    EXPECT_EQ(WarmupShaderVariantCollection(*collection), 1);
    EXPECT_EQ(scope.device.draws.size(), 1u);
    EXPECT_EQ(WarmupShaderVariantCollection(*collection), 0);
    EXPECT_EQ(scope.device.draws.size(), 1u);
    EXPECT_EQ(s_Console, ""); // collections report nothing
    Object::Destroy(collection);
    Object::Destroy(shader);
}

TEST_F(ShaderWarmupTest, TheNullDeviceWarmsNothingSilently)
{
    Shader* shader = MakeShader(ShaderForm("Test/Quiet", {}, {VariantPass(1, 1)}));
    {
        struct NullRendererDevice : RecordingDynamicDevice
        {
            NullRendererDevice() { m_Renderer = kGfxRendererNull; }
        } null;
        SetGfxDevice(&null);
        Shader::WarmupAllShaders();
        EXPECT_EQ(null.draws.size(), 0u);
        SetGfxDevice(nullptr);
    }
    Shader::WarmupAllShaders(); // no device at all
    EXPECT_EQ(s_Console, "");
    Object::Destroy(shader);
}
} // namespace
