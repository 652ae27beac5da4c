#include "Runtime/Shaders/Shader.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
class Console
{
public:
    Console()
    {
        s_Text.clear();
        SetPrintfRedirect(&Capture);
    }
    ~Console() { SetPrintfRedirect(nullptr); }
    const std::string& Text() const { return s_Text; }

private:
    static bool Capture(LogType, const char* format, va_list args)
    {
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        s_Text += buffer;
        return false;
    }
    static std::string s_Text;
};
std::string Console::s_Text;

SerializedPass UsablePass(const char* name, bool withFragment = true)
{
    SerializedPass pass;
    pass.m_State.m_Name = name;
    pass.m_ProgramMask = withFragment ? 6 : 2;
    SerializedSubProgram variant;
    variant.m_GpuProgramType = 4;
    variant.code = {'x'};
    pass.programs[1].m_SubPrograms.push_back(variant);
    if (withFragment)
        pass.programs[2].m_SubPrograms.push_back(variant);
    return pass;
}

// A shader read from its stored bytes, as a load makes it (awake not yet run).
Shader* ReadShader(const SerializedShader& parsed)
{
    Shader* source = NewObject<Shader>();
    *source->GetParsedForm() = parsed;
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    Object::Destroy(source);
    Shader* shader = NewObject<Shader>();
    EXPECT_TRUE(ReadBytes(*shader, bytes, false));
    shader->AfterDataRead();
    return shader;
}

SerializedShader Parsed(const char* name, std::vector<SerializedPass> passes)
{
    SerializedShader parsed;
    parsed.m_Name = name;
    parsed.m_SubShaders.resize(1);
    parsed.m_SubShaders[0].m_Passes = std::move(passes);
    return parsed;
}

TEST(ShaderAsset, AShaderNothingOfWhichRunsTakesTheDefaultRuntimeForm)
{
    struct Case
    {
        bool quiet;
        std::string console;
    };
    const Case cases[] = {
        {false, "WARNING: Shader Unsupported: 'Test/NoFragment' - Pass 'P' has no fragment shader\n"
                "ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"
                "WARNING: Shader Unsupported: 'Test/NoFragment' - Setting to default shader.\n"},
        {true, "WARNING: Shader Unsupported: 'Test/NoFragment' - Pass 'P' has no fragment shader\n"
               "WARNING: Shader Unsupported: 'Test/NoFragment' - Setting to default shader.\n"},
    };
    for (const Case& c : cases)
    {
        SerializedShader parsed = Parsed("Test/NoFragment", {UsablePass("P", false)});
        parsed.m_DisableNoSubshadersMessage = c.quiet;
        Shader* shader = ReadShader(parsed);
        Console console;
        shader->AwakeAfterLoad(0);
        EXPECT_EQ(console.Text(), c.console);
        EXPECT_FALSE(shader->IsSupported());
        EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
        EXPECT_EQ(shader->GetParsedForm(), nullptr);
        Object::Destroy(shader);
    }
}

// A destroyed default shader leaves its form to the shaders that fell back to it; the next default
// takes them over, and the old form, which nothing owns any more, goes.
TEST(ShaderAsset, ADestroyedDefaultsFormGoesWhenTheNextDefaultTakesItsFallbacks)
{
    Shader* first = ReadShader(Parsed("Test/FirstDefault", {UsablePass("P")}));
    first->AwakeAfterLoad(0);
    ASSERT_TRUE(first->IsSupported());
    Shader::SetDefault(first);
    Shader* fallback = ReadShader(Parsed("Test/NoFragment", {UsablePass("P", false)}));
    {
        Console quiet;
        fallback->AwakeAfterLoad(0);
    }
    ASSERT_EQ(fallback->GetRuntimeShader(), first->GetRuntimeShader());
    // One of the first form's passes, held here to see whether the form is deleted.
    Velmar::Pass* pass = first->GetRuntimeShader()->subShaders[0]->passes[0];
    pass->AddRef();
    Object::Destroy(first);
    EXPECT_EQ(pass->refCount, 2);
    EXPECT_EQ(fallback->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());

    Shader* second = ReadShader(Parsed("Test/SecondDefault", {UsablePass("P")}));
    Shader::SetDefault(second);
    ASSERT_NE(second->GetRuntimeShader(), nullptr);
    EXPECT_EQ(fallback->GetRuntimeShader(), second->GetRuntimeShader());
    EXPECT_EQ(pass->refCount, 1);
    pass->Release();
    Object::Destroy(fallback);
    Shader::SetDefault(nullptr);
    Object::Destroy(second);
}

TEST(ShaderAsset, ABuiltShaderIsNotBuiltAgain)
{
    Shader* shader = ReadShader(Parsed("Test/Plain", {UsablePass("P")}));
    EXPECT_TRUE(shader->GetNeedsBuild());
    shader->AwakeAfterLoad(0);
    ASSERT_TRUE(shader->IsSupported());
    Velmar::Shader* runtime = shader->GetRuntimeShader();
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(shader->GetScriptName(), "Test/Plain");

    Console console;
    shader->AwakeAfterLoad(0);
    shader->AfterDataRead(); // a reload of a shader that owns its form does not ask for a build
    EXPECT_FALSE(shader->GetNeedsBuild());
    shader->AwakeAfterLoad(0);
    EXPECT_EQ(shader->GetRuntimeShader(), runtime);
    EXPECT_EQ(console.Text(), "");

    // The LOD limit chooses again only when it changes.
    shader->SetMaximumLOD(-1);
    EXPECT_EQ(runtime->lod, -1);
    shader->SetMaximumLOD(200);
    EXPECT_EQ(runtime->lod, 200);
    Object::Destroy(shader);
}

TEST(ShaderAsset, ShadowCastersAreFoundInAnySubShaderIgnoringCase)
{
    SerializedPass caster = UsablePass("Caster");
    caster.m_State.m_Tags.Set("LightMode", "shadowCaster");
    SerializedShader parsed = Parsed("Test/Shadows", {UsablePass("Base")});
    parsed.m_SubShaders.resize(2);
    parsed.m_SubShaders[1].m_Passes = {UsablePass("Other"), caster};
    parsed.m_SubShaders[1].m_Tags.Set("ForceNoShadowCasting", "true");
    Shader* shader = ReadShader(parsed);
    shader->AwakeAfterLoad(0);
    int32_t index = -1;
    Velmar::Pass* pass = shader->GetShadowCasterPassForSubShader(0, index);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->name, "Caster");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(shader->GetShadowCasterPassForSubShader(1, index), nullptr); // casting switched off
    EXPECT_EQ(shader->FindSubShaderWithTag(kShaderTagForceNoShadowCasting, kShaderTagTrue), 1);
    Object::Destroy(shader);
}

TEST(ShaderAsset, DependenciesResolveThroughTheListOnlyWhenBaked)
{
    Shader* other = ReadShader(Parsed("Test/Other", {UsablePass("P")}));
    std::vector<PPtr<Shader>> dependencies;
    EXPECT_EQ(FindShaderForDependency("Test/Other", dependencies, true), nullptr);
    EXPECT_EQ(FindShaderForDependency("Test/Other", dependencies, false), other);
    EXPECT_FALSE(other->GetNeedsBuild()); // found shaders are built first
    EXPECT_EQ(FindShaderForDependency("Test/Other", dependencies, false), other);
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(FindShaderForDependency("Test/Other", dependencies, true), other);
    EXPECT_EQ(FindShaderForDependency("Test/Missing", dependencies, false), nullptr);

    // A fallback found by name is appended after the shader's own sub-shaders. Written shaders
    // read back baked; this one resolves names among the loaded shaders.
    SerializedShader parsed = Parsed("Test/User", {UsablePass("Own")});
    parsed.m_FallbackName = "Test/Other";
    parsed.m_Dependencies.push_back({"Tree", "Test/Other"});
    Shader* user = ReadShader(parsed);
    EXPECT_TRUE(user->IsBaked());
    user->SetBaked(false);
    user->AwakeAfterLoad(0);
    ASSERT_EQ(user->GetRuntimeShader()->subShaders.size(), 2u);
    EXPECT_EQ(user->GetDependency("Tree"), other);
    EXPECT_EQ(user->GetDependencies().size(), 1u);
    EXPECT_EQ(user->GetDependency("Bush"), nullptr);
    Object::Destroy(user);
    Object::Destroy(other);
}

TEST(ShaderAsset, PendingResetsHappenOncePerShader)
{
    Shader* shader = ReadShader(Parsed("Test/Reset", {UsablePass("P")}));
    shader->AwakeAfterLoad(0);
    ASSERT_TRUE(shader->IsSupported());
    Shader::QueueForReset(shader);
    Shader::QueueForReset(shader);
    Shader::QueueForRecheck(nullptr);
    Shader::ProcessPendingChanges();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    Shader::ProcessPendingChanges(); // nothing left
    Object::Destroy(shader);
}

TEST(ShaderAsset, DamagedShadersReadWithoutHarmAndBuildOrFallBack)
{
    SerializedShader parsed = Parsed("Test/Damage", {UsablePass("P")});
    parsed.m_SubShaders[0].m_Passes[0].programs[1].m_SubPrograms[0].m_BlobIndex = 0;
    Shader* source = NewObject<Shader>();
    *source->GetParsedForm() = parsed;
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    Object::Destroy(source);
    Console console; // silences the build messages of damaged shaders
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        std::vector<uint8_t> damaged = bytes;
        damaged[i] ^= 0x5A;
        Shader* shader = NewObject<Shader>();
        if (ReadBytes(*shader, damaged, false))
        {
            shader->AfterDataRead();
            shader->AwakeAfterLoad(0);
        }
        Object::Destroy(shader);
    }
}
} // namespace
