#include "Runtime/Shaders/GlobalShaderState.h"

#include <gtest/gtest.h>

#include "Runtime/Shaders/GlobalShaderProperties.h"
#include "Runtime/Shaders/ShaderTagMap.h"

namespace
{
class GlobalShaderStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ShaderRuntime::Cleanup();
        ShaderRuntime::Initialize();
        GlobalShaderState::Create();
    }
    void TearDown() override
    {
        GlobalShaderState::Destroy();
        ShaderRuntime::Cleanup();
        ShaderRuntime::Initialize();
    }
    static float GlobalFloat(const char* name)
    {
        const ShaderPropertySheet& sheet = GetGlobalShaderState()->properties;
        const int32_t index = sheet.FindProperty(FastPropertyName(name), ShaderPropertySheet::kFloatType);
        return index < 0 ? -1.0f : sheet.GetFloat(index);
    }
};
} // namespace

TEST_F(GlobalShaderStateTest, StartsEmptyWithStencilOnAndIsTheGlobalSheetsOwner)
{
    GlobalShaderState* state = GetGlobalShaderState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(state) % 16, 0u);
    EXPECT_EQ(state->word, 0u);
    EXPECT_TRUE(state->keywords.IsEmpty());
    EXPECT_EQ(state->properties.GetPropertyCount(), 0);
    EXPECT_TRUE(state->applyStencil);
    EXPECT_FALSE(state->jobifiedRendering);
    // The older global-sheet entry points reach the same record.
    EXPECT_EQ(GetGlobalShaderProperties(), &state->properties);
    GlobalShaderState::Create(); // a second creation keeps the first
    EXPECT_EQ(GetGlobalShaderState(), state);

    GlobalShaderState::Destroy();
    EXPECT_EQ(GetGlobalShaderState(), nullptr);
    EXPECT_EQ(GetGlobalShaderProperties(), nullptr);
    // Setters without an instance do nothing.
    GlobalShaders::SetFloat(FastPropertyName("_Nothing"), 1.0f);
    GlobalShaders::EnableKeyword("NOTHING_ON");
    EXPECT_FALSE(GlobalShaders::IsKeywordEnabled("NOTHING_ON"));
}

TEST_F(GlobalShaderStateTest, ACopyIsIndependentOfTheInstance)
{
    GlobalShaderState& global = *GetGlobalShaderState();
    GlobalShaders::SetFloat(FastPropertyName("_Wind"), 0.25f);
    GlobalShaders::EnableKeyword("STORM_ON");
    global.word = 7;
    global.jobifiedRendering = true;

    GlobalShaderState local;
    local.CopyFrom(global);
    EXPECT_EQ(local.word, 7u);
    EXPECT_TRUE(local.jobifiedRendering);
    EXPECT_TRUE(local.applyStencil);
    EXPECT_EQ(local.keywords, global.keywords);
    EXPECT_EQ(local.properties.GetPropertyCount(), 1);

    // A render loop's changes to its copy leave the instance as it was.
    local.keywords.Enable(ShaderKeywordMap::Create("LOCAL_ONLY"));
    local.properties.SetFloat(FastPropertyName("_Wind"), 0, 9.0f);
    local.properties.SetFloat(FastPropertyName("_Rain"), 0, 1.0f);
    local.applyStencil = false;
    EXPECT_FALSE(GlobalShaders::IsKeywordEnabled("LOCAL_ONLY"));
    EXPECT_FLOAT_EQ(GlobalFloat("_Wind"), 0.25f);
    EXPECT_EQ(global.properties.GetPropertyCount(), 1);
    EXPECT_TRUE(global.applyStencil);
}

TEST_F(GlobalShaderStateTest, SettersWriteTheInstanceAndKeywordsToggle)
{
    GlobalShaders::SetFloat(FastPropertyName("_Wind"), 0.5f);
    GlobalShaders::SetFloat(FastPropertyName("_Wind"), 0.75f); // overwrites, no second entry
    GlobalShaders::SetVector(FastPropertyName("_Tide"), Vector4f(1, 2, 3, 4));
    GlobalShaders::SetTexture(FastPropertyName("_Sea"), nullptr); // null is accepted
    const ShaderPropertySheet& sheet = GetGlobalShaderState()->properties;
    EXPECT_FLOAT_EQ(GlobalFloat("_Wind"), 0.75f);
    EXPECT_GE(sheet.FindProperty(FastPropertyName("_Tide"), ShaderPropertySheet::kVectorType), 0);
    EXPECT_GE(sheet.FindProperty(FastPropertyName("_Sea"), ShaderPropertySheet::kTextureType), 0);

    EXPECT_FALSE(GlobalShaders::IsKeywordEnabled("FOG_LINEAR"));
    GlobalShaders::EnableKeyword("FOG_LINEAR");
    EXPECT_TRUE(GetGlobalShaderState()->keywords.IsEnabled(kKeywordFogLinear));
    GlobalShaders::DisableKeyword("FOG_LINEAR");
    EXPECT_TRUE(GetGlobalShaderState()->keywords.IsEmpty());
    GlobalShaders::EnableKeyword(nullptr); // ignored
    EXPECT_TRUE(GetGlobalShaderState()->keywords.IsEmpty());
}
