// Built shaders on the OpenGL ES device (Mesa's llvmpipe): the default resources the builder
// writes load as the player loads them, every variant's program compiles and links, and a warmed
// variant collection has its programs made before anything draws.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
namespace fs = std::filesystem;

EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    // The tests make the OpenGL ES device themselves, on a surfaceless Mesa context.
    options.graphicsDevice = false;
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

const char* const kTwoKeywords = R"(Shader "Test/TwoKeywords" {
    Properties {
        _Tint ("Tint", Color) = (1, 0.5, 0.25, 1)
    }
    SubShader {
        Pass {
            Name "BASE"
            Variants _ TINT_ON
            Variants _ FOG_LINEAR
            GLSL
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Tint;
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
out lowp vec4 vColor;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
#ifdef TINT_ON
    vColor = _glesColor * _Tint;
#else
    vColor = _glesColor;
#endif
}
#endif
#ifdef FRAGMENT
precision mediump float;
in lowp vec4 vColor;
out lowp vec4 fragColor;
void main()
{
#ifdef FOG_LINEAR
    fragColor = vec4(vColor.rgb * 0.5, vColor.a);
#else
    fragColor = vColor;
#endif
}
#endif
ENDGLSL
        }
    }
}
)";

// The shader as the player has it after a load: stored bytes read into a fresh object, then awake.
Shader* LoadCompiled(const CompiledShader& compiled)
{
    Shader* built = MakeShaderAsset(compiled);
    const std::vector<uint8_t> bytes = WriteBytes(*built);
    Object::Destroy(built);
    Shader* shader = NewObject<Shader>();
    EXPECT_TRUE(ReadBytes(*shader, bytes, false));
    shader->AfterDataRead();
    shader->AwakeAfterLoad(0);
    return shader;
}

// Every variant of every stage program: its GPU program is made and is usable.
void ExpectEveryVariantLinks(const Velmar::Shader& runtime, size_t expectedVariants)
{
    ASSERT_FALSE(runtime.subShaders.empty());
    for (const Velmar::SubShader* subShader : runtime.subShaders)
        for (const Velmar::Pass* pass : subShader->passes)
            for (int32_t stage : {1, 2})
            {
                Velmar::Program* program = pass->state.GetProgram(stage);
                ASSERT_NE(program, nullptr);
                EXPECT_EQ(program->GetSubProgramCount(), expectedVariants);
                for (size_t i = 0; i < program->GetSubProgramCount(); ++i)
                {
                    Velmar::SubProgram* variant = program->GetSubProgramAt(i);
                    variant->EnsureGpuProgram();
                    ASSERT_NE(variant->gpuProgram, nullptr) << i;
                    EXPECT_TRUE(variant->gpuProgram->IsSupported()) << i;
                }
            }
}

// One OpenGL ES 3 device for the program on Mesa's surfaceless platform, closed after the last test:
// left to the exit, it outlived the GL layer's own statics and faulted releasing the buffers a
// warm-up had made.
std::shared_ptr<plat::GLContext> s_Context;
std::unique_ptr<GfxDeviceGLES> s_Device;

class MesaDeviceEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        s_Device.reset();
        plat::GLContext::setCurrentContext(nullptr);
        s_Context.reset();
    }
};
[[maybe_unused]] testing::Environment* const s_MesaDeviceEnvironment =
    testing::AddGlobalTestEnvironment(new MesaDeviceEnvironment);

GfxDeviceGLES* MesaDevice()
{
    static bool s_Tried = false;
    if (!s_Tried)
    {
        s_Tried = true;
        s_Context = plat::GLContext::create(3);
        if (s_Context != nullptr && plat::GLContext::setCurrentContext(s_Context.get()))
        {
            s_Device = std::make_unique<GfxDeviceGLES>();
            if (!s_Device->Init(kGlesLevelES3))
                s_Device.reset();
        }
    }
    return s_Device.get();
}

class ShaderOnDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        GfxDeviceGLES* device = MesaDevice();
        if (device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on Mesa";
        SetGfxDevice(device);
        SetRealGfxDevice(device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
};

TEST_F(ShaderOnDevice, TheBuiltDefaultResourcesGiveTheErrorShader)
{
    const fs::path folder = fs::temp_directory_path() / ("shaders-device-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "quellin default resources";
    SerializedFileWriter writer;
    ASSERT_EQ(BuildDefaultResources(QUELLIN_CONTENT_SOURCES, writer), "");
    ASSERT_TRUE(writer.WriteToFile(file.string().c_str()));
    GetPathNamePersistentManager()->SetPathRemap("library/quellin default resources", file.string());

    LogRecorder log;
    Shader* error = Shader::GetDefault();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetScriptName(), "Hidden/InternalErrorShader");
    ASSERT_NE(Shader::GetDefaultRuntimeShader(), nullptr);
    EXPECT_FALSE(error->IsSupported()); // the error shader counts as the fallback itself
    ExpectEveryVariantLinks(*Shader::GetDefaultRuntimeShader(), 1);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);

    // A shader whose only program type the device lacks falls back to the error shader.
    CompiledShader compiled;
    ASSERT_EQ(CompileVelmar(kTwoKeywords, "two.velmar", compiled), "");
    for (SerializedPass& pass : compiled.parsed.m_SubShaders[0].m_Passes)
        for (SerializedProgram& program : pass.programs)
            for (SerializedSubProgram& variant : program.m_SubPrograms)
                variant.m_GpuProgramType = 8;
    Shader* unsupported = LoadCompiled(compiled);
    EXPECT_FALSE(unsupported->IsSupported());
    EXPECT_EQ(unsupported->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    Object::Destroy(unsupported);
    fs::remove_all(folder);
}

TEST_F(ShaderOnDevice, EveryVariantOfATwoKeywordShaderLinksAndIsChosenByKeywords)
{
    CompiledShader compiled;
    ASSERT_EQ(CompileVelmar(kTwoKeywords, "two.velmar", compiled), "");
    Shader* shader = LoadCompiled(compiled);
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    ExpectEveryVariantLinks(*shader->GetRuntimeShader(), 4);

    // The variant for {TINT_ON, FOG_LINEAR}; an unknown extra keyword does not change the choice.
    Velmar::Program* vertex = shader->GetRuntimeShader()->subShaders[0]->passes[0]->state.GetProgram(1);
    ShaderKeywordSet wanted;
    wanted.Enable(ShaderKeywordMap::Create("TINT_ON"));
    wanted.Enable(kKeywordFogLinear);
    int32_t status = -1;
    Velmar::SubProgram* chosen = vertex->GetSubProgram(wanted, nullptr, status);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->keywords, wanted);
    wanted.Enable(kKeywordShadowsCube);
    EXPECT_EQ(vertex->GetSubProgram(wanted, nullptr, status), chosen);
    Object::Destroy(shader);
}

TEST_F(ShaderOnDevice, AWarmedCollectionMakesItsVariantsProgramsBeforeTheFirstDraw)
{
    CompiledShader compiled;
    ASSERT_EQ(CompileVelmar(kTwoKeywords, "two.velmar", compiled), "");
    Shader* shader = LoadCompiled(compiled);
    ASSERT_TRUE(shader->IsSupported());
    Velmar::Pass* pass = shader->GetRuntimeShader()->subShaders[0]->passes[0];
    ShaderKeywordSet tint, fog;
    tint.Enable(ShaderKeywordMap::Create("TINT_ON"));
    fog.Enable(kKeywordFogLinear);
    auto variant = [&](int32_t stage, const ShaderKeywordSet& keywords) {
        return pass->state.GetProgram(stage)->FindBestSubProgram(keywords); // looks, makes nothing
    };
    // Programs are made on first use: nothing has drawn with this shader yet.
    for (int32_t stage : {1, 2})
        for (const ShaderKeywordSet& keywords : {tint, fog})
            ASSERT_EQ(variant(stage, keywords)->gpuProgram, nullptr) << stage;

    ShaderVariantCollection* collection = NewObject<ShaderVariantCollection>();
    ASSERT_TRUE(collection->Add(shader, {"TINT_ON"}, 0)); // the pass has no LightMode: Always
    LogRecorder log;
    collection->WarmUp();
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    for (int32_t stage : {1, 2})
    {
        Velmar::SubProgram* warmed = variant(stage, tint);
        ASSERT_NE(warmed->gpuProgram, nullptr) << stage;
        EXPECT_TRUE(warmed->gpuProgram->IsSupported()) << stage;
        EXPECT_EQ(variant(stage, fog)->gpuProgram, nullptr) << stage; // not listed: still waits
    }
    EXPECT_FALSE(GetGfxDevice().IsInsideFrame());
    Object::Destroy(collection);
    Object::Destroy(shader);
}
} // namespace
