#include "Runtime/Shaders/ShaderBuilder.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/ShaderBlob.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// Programs of type 4 whose text contains "bad" are unsupported; creations are counted.
int s_Created = 0;
GpuProgram* CreateFake(int32_t, const void* source, uint32_t size, CreateGpuProgramOutput&)
{
    ++s_Created;
    GpuProgram* program = new GpuProgram();
    program->m_NotSupported = std::string(static_cast<const char*>(source), size).find("bad") != std::string::npos;
    return program;
}

// An OpenGL ES device whose factory makes the fake programs; the null renderer when `null`.
class DeviceScope
{
public:
    explicit DeviceScope(int32_t renderer = kGfxRendererOpenGLES3x) : m_Device(renderer)
    {
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(&m_Device);
        GpuProgramCreator creator;
        creator.create = &CreateFake;
        RegisterGpuProgramCreator(4, creator);
        InstallGpuProgramFactoryHooks(true);
        s_Created = 0;
    }
    ~DeviceScope()
    {
        InstallGpuProgramFactoryHooks(false);
        RegisterGpuProgramCreator(4, GpuProgramCreator());
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        ClearLogOnceSet();
    }

private:
    TestGfxDevice m_Device;
};

SerializedSubProgram Variant(const char* code, std::initializer_list<const char*> keywords = {})
{
    SerializedSubProgram variant;
    variant.m_GpuProgramType = 4;
    variant.code.assign(code, code + strlen(code));
    for (const char* keyword : keywords)
        variant.keywords.Enable(ShaderKeywordMap::Create(keyword));
    return variant;
}

SerializedPass NormalPass(const char* name, const char* lightMode = nullptr)
{
    SerializedPass pass;
    pass.m_State.m_Name = name;
    if (lightMode != nullptr)
        pass.m_State.m_Tags.Set("LightMode", lightMode);
    pass.m_ProgramMask = 6;
    pass.programs[1].m_SubPrograms.push_back(Variant("vertex"));
    pass.programs[2].m_SubPrograms.push_back(Variant("fragment"));
    return pass;
}

SerializedShader OnePassShader(const char* name, SerializedPass pass)
{
    SerializedShader parsed;
    parsed.m_Name = name;
    parsed.m_SubShaders.resize(1);
    parsed.m_SubShaders[0].m_Passes.push_back(std::move(pass));
    return parsed;
}

std::unique_ptr<Velmar::Shader> Build(const SerializedShader& parsed, Velmar::ShaderLookup lookup = {})
{
    ShaderBuildContext context;
    context.shaderName = parsed.m_Name;
    context.lookup = std::move(lookup);
    return std::unique_ptr<Velmar::Shader>(BuildVelmarShader(parsed, context));
}

struct BuildCase
{
    const char* what;
    std::function<void()> run;
};

TEST(ShaderBuilder, BuildingFollowsTheStoredForm)
{
    DeviceScope device;
    const BuildCase cases[] = {
        {"a shader never falls back to itself",
         [] {
             SerializedShader parsed = OnePassShader("Self", NormalPass("P"));
             parsed.m_FallbackName = "Self";
             EXPECT_EQ(Build(parsed)->fallbackName, "");
         }},
        {"fixed-function lighting marks a pass without a light mode as Vertex",
         [] {
             SerializedPass lit = NormalPass("Lit");
             lit.m_State.lighting = true;
             SerializedPass own = NormalPass("Own", "ForwardBase");
             own.m_State.lighting = true;
             SerializedShader parsed = OnePassShader("Lit", lit);
             parsed.m_SubShaders[0].m_Passes.push_back(own);
             std::unique_ptr<Velmar::Shader> shader = Build(parsed);
             EXPECT_EQ(shader->subShaders[0]->passes[0]->tags.at(kShaderTagLightMode), kShaderTagVertex);
             EXPECT_EQ(shader->subShaders[0]->passes[1]->tags.at(kShaderTagLightMode),
                       ShaderTagMap::GetOrCreate("ForwardBase"));
         }},
        {"a shadow caster's constant offsets 1, 1 become 0, 0; named offsets stay",
         [] {
             SerializedPass caster = NormalPass("Caster", "ShadowCaster");
             caster.m_State.offsetFactor.val = 1;
             caster.m_State.offsetUnits.val = 1;
             SerializedPass named = caster;
             named.m_State.offsetUnits.name.Init("_Bias");
             SerializedShader parsed = OnePassShader("Caster", caster);
             parsed.m_SubShaders[0].m_Passes.push_back(named);
             std::unique_ptr<Velmar::Shader> shader = Build(parsed);
             EXPECT_EQ(shader->subShaders[0]->passes[0]->state.offsetUnits.val, 0.0f);
             EXPECT_EQ(shader->subShaders[0]->passes[0]->state.offsetFactor.val, 0.0f);
             EXPECT_EQ(shader->subShaders[0]->passes[1]->state.offsetFactor.val, 1.0f);
             EXPECT_EQ(shader->subShaders[0]->passes[1]->state.offsetUnits.name, FastPropertyName("_Bias").index);
             EXPECT_EQ(shader->subShaders[0]->passes[1]->state.offsetUnits.val, 0.0f);
         }},
        {"without separate blending only target 0 is copied",
         [] {
             SerializedPass pass = NormalPass("Blend");
             pass.m_State.rtBlend[0].srcBlend.val = 5;
             pass.m_State.rtBlend[1].srcBlend.val = 7;
             std::unique_ptr<Velmar::Shader> shader = Build(OnePassShader("Blend", pass));
             EXPECT_EQ(shader->subShaders[0]->passes[0]->state.rtBlend[0].srcBlend.val, 5.0f);
             EXPECT_EQ(shader->subShaders[0]->passes[0]->state.rtBlend[1].srcBlend.val, 1.0f);
         }},
        {"a use-pass without a shader name drops its sub-shader",
         [] {
             for (const char* useName : {"NoSlash", "/Leading"})
             {
                 SerializedPass use;
                 use.m_Type = Velmar::kPassUse;
                 use.m_UseName = useName;
                 SerializedShader parsed = OnePassShader("User", NormalPass("P"));
                 parsed.m_SubShaders.resize(2);
                 parsed.m_SubShaders[0].m_Passes.push_back(use);
                 parsed.m_SubShaders[1].m_Passes.push_back(NormalPass("Q"));
                 std::unique_ptr<Velmar::Shader> shader = Build(parsed);
                 ASSERT_EQ(shader->subShaders.size(), 1u) << useName;
                 EXPECT_EQ(shader->subShaders[0]->passes[0]->name, "Q");
             }
         }},
        {"a use-pass naming a pass that exists twice takes both",
         [] {
             SerializedShader other = OnePassShader("Other", NormalPass("TWICE"));
             other.m_SubShaders[0].m_Passes.push_back(NormalPass("TWICE"));
             std::unique_ptr<Velmar::Shader> otherShader = Build(other);
             SerializedPass use;
             use.m_Type = Velmar::kPassUse;
             use.m_UseName = "Other/TWICE";
             std::unique_ptr<Velmar::Shader> shader =
                 Build(OnePassShader("User", use), [&](const std::string& name, Velmar::Shader*& runtime) {
                     runtime = name == "Other" ? otherShader.get() : nullptr;
                     return runtime != nullptr;
                 });
             ASSERT_EQ(shader->subShaders.size(), 1u);
             ASSERT_EQ(shader->subShaders[0]->passCount, 2);
             EXPECT_EQ(shader->subShaders[0]->passes[1], otherShader->subShaders[0]->passes[1]);
         }},
        {"unknown property kinds declare nothing; textures keep their default",
         [] {
             SerializedShader parsed = OnePassShader("Props", NormalPass("P"));
             SerializedProperty odd;
             odd.m_Name = "_Odd";
             odd.m_Type = 5;
             SerializedProperty texture;
             texture.m_Name = "_MainTex";
             texture.m_Type = kSerializedPropertyTexture;
             texture.m_DefTexture.m_DefaultName = "white";
             SerializedProperty glossy;
             glossy.m_Name = "_Gloss";
             glossy.m_Type = kSerializedPropertyRange;
             glossy.m_DefValue[0] = 0.25f;
             parsed.m_PropInfo.m_Props = {odd, texture, glossy};
             std::unique_ptr<Velmar::Shader> shader = Build(parsed);
             const ShaderPropertySheet& sheet = *shader->defaultProperties;
             for (auto type : {ShaderPropertySheet::kFloatType, ShaderPropertySheet::kVectorType,
                               ShaderPropertySheet::kTextureType})
                 EXPECT_LT(sheet.FindProperty(FastPropertyName("_Odd"), type), 0);
             EXPECT_GE(sheet.FindProperty(FastPropertyName("_MainTex"), ShaderPropertySheet::kTextureType), 0);
             const int32_t gloss = sheet.FindProperty(FastPropertyName("_Gloss"), ShaderPropertySheet::kFloatType);
             ASSERT_GE(gloss, 0);
             EXPECT_EQ(sheet.GetFloat(gloss), 0.25f);
         }},
        {"when the first variant fails the second one's program is made at once",
         [] {
             SerializedPass pass = NormalPass("P");
             SerializedSubProgram metal = Variant("metal");
             metal.m_GpuProgramType = 23; // not for this renderer: no variant is made
             pass.programs[1].m_SubPrograms = {metal, Variant("good", {"FOG_EXP"}), Variant("later")};
             // A first variant the device refuses is dropped and its set listed as unsupported.
             pass.programs[2].m_SubPrograms = {Variant("bad", {"FOG_EXP2"}), Variant("fine")};
             std::unique_ptr<Velmar::Shader> shader = Build(OnePassShader("Retry", pass));
             const Velmar::Program* vertex = shader->subShaders[0]->passes[0]->state.GetProgram(1);
             ASSERT_EQ(vertex->GetSubProgramCount(), 2u);
             EXPECT_NE(vertex->GetSubProgramAt(0)->gpuProgram, nullptr);
             EXPECT_TRUE(vertex->GetSubProgramAt(0)->keywords.IsEnabled(16));
             EXPECT_EQ(vertex->GetSubProgramAt(1)->gpuProgram, nullptr);
             const Velmar::Program* fragment = shader->subShaders[0]->passes[0]->state.GetProgram(2);
             ASSERT_EQ(fragment->GetSubProgramCount(), 1u);
             ASSERT_EQ(fragment->GetUnsupportedKeywordSets().size(), 1u);
             EXPECT_TRUE(fragment->GetUnsupportedKeywordSets()[0].IsEnabled(17));
         }},
        {"a pass all of whose variants fail leaves the shader without sub-shaders",
         [] {
             SerializedPass pass = NormalPass("P");
             pass.programs[2].m_SubPrograms = {Variant("bad")};
             EXPECT_TRUE(Build(OnePassShader("Broken", pass))->subShaders.empty());
         }},
    };
    for (const BuildCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

TEST(ShaderBuilder, VariantsComeFromTheirBlobEntries)
{
    DeviceScope device;
    BlobEntryWriter entry;
    entry.programType = 4;
    entry.keywords = {"FOG_LINEAR"};
    entry.code = "from the blob";
    entry.channels = {{0, 12}, {1, 11}, {2, 28}, {3, 27}};
    entry.groups = {{"", 0, {}}, {"QuellinDrawCallInfo", 20, {}}};
    const std::vector<uint8_t> blob = AssembleBlob({entry.Write()});

    SerializedSubProgram record;
    record.m_BlobIndex = 0;
    dynamic_array<int32_t> names;
    ShaderBuildContext context;
    context.blob = &blob;
    context.shaderName = "Blob";
    LogRecorder log;
    std::unique_ptr<Velmar::SubProgram> sub(CreateSubProgram(record, names, context));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(std::string(sub->code.begin(), sub->code.end()), "from the blob");
    EXPECT_TRUE(sub->keywords.IsEnabled(kKeywordFogLinear));
    const int32_t slots[8] = {0, -1, -1, 15, -1, -1, -1, -1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(sub->channelSlots[i], slots[i]) << i;
    ASSERT_EQ(sub->params.GetConstantBuffers().size(), 1u);
    EXPECT_EQ(sub->params.GetConstantBuffers()[0].size, 32);
    EXPECT_EQ(sub->params.GetConstantBuffers()[0].kind, GpuProgramParameters::kConstantBufferPerInstance);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Expected size of QuellinDrawCallInfo constant buffer is 16, but found 32 in "
                                         "shader 'Blob'. Stereo rendering may not work."),
              1u);

    struct MissingCase
    {
        const char* what;
        std::vector<uint8_t> blob;
        uint32_t index;
        const char* warning;
    };
    std::vector<uint8_t> broken = blob;
    broken[4 + 8] ^= 0xFF; // entry 0's marker
    const MissingCase missing[] = {
        {"no blob", {}, 0, "Failed to find expected binary shader data in 'Blob'."},
        {"index at the entry count", blob, 1, "Failed to find expected binary shader data in 'Blob'."},
        {"a broken entry", broken, 0, "Failed to load GpuProgram from binary shader data in 'Blob'."},
    };
    for (const MissingCase& c : missing)
    {
        LogRecorder messages;
        record.m_BlobIndex = c.index;
        record.m_GpuProgramType = 4;
        context.blob = &c.blob;
        std::unique_ptr<Velmar::SubProgram> fallback(CreateSubProgram(record, names, context));
        EXPECT_NE(fallback, nullptr) << c.what; // the record itself is used
        EXPECT_EQ(messages.Count(kLogTypeWarning, c.warning), 1u) << c.what;
    }
}

TEST(ShaderBuilder, TiersAndDeviceLimitsDropVariants)
{
    DeviceScope device;
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t savedTier = caps.activeTier;
    const int32_t savedUnits = caps.maxTexImageUnits;
    caps.activeTier = 2;
    caps.maxTexImageUnits = 2;
    dynamic_array<int32_t> names;
    ShaderBuildContext context;
    context.shaderName = "Limits";

    SerializedSubProgram tiered = Variant("x");
    tiered.m_ShaderHardwareTier = 1;
    EXPECT_EQ(CreateSubProgram(tiered, names, context), nullptr);
    tiered.m_ShaderHardwareTier = 3;
    delete CreateSubProgram(tiered, names, context);

    SerializedSubProgram textures = Variant("x");
    for (const char* name : {"_A", "_B", "_C"})
        textures.AddTextureParam(name, 0, 0, 2);
    LogRecorder log;
    EXPECT_EQ(CreateSubProgram(textures, names, context), nullptr);
    EXPECT_EQ(CreateSubProgram(textures, names, context), nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Shader 'Limits' uses 3 texture parameters, more than the 2 supported by the "
                                         "current graphics device."),
              1u);
    EXPECT_EQ(log.lines.size(), 1u);
    caps.activeTier = savedTier;
    caps.maxTexImageUnits = savedUnits;
}

TEST(ShaderBuilder, TheNullRendererTakesEveryTypeSilently)
{
    DeviceScope device(kGfxRendererNull);
    dynamic_array<int32_t> names;
    ShaderBuildContext context;
    SerializedSubProgram record = Variant("x");
    record.m_GpuProgramType = 23; // a Metal program
    record.m_BlobIndex = 3;
    LogRecorder log;
    std::unique_ptr<Velmar::SubProgram> sub(CreateSubProgram(record, names, context));
    EXPECT_NE(sub, nullptr);
    EXPECT_TRUE(log.lines.empty());
}

// Each platform's blob numbers its own entries: the null device reads the OpenGL ES 3 blob, where
// an ES 2 record's index names some ES 3 variant; that entry is not the record's program.
TEST(ShaderBuilder, ARecordIsNotMadeFromAnEntryOfAnotherProgramType)
{
    DeviceScope device(kGfxRendererNull);
    BlobEntryWriter entry;
    entry.programType = 4;
    entry.keywords = {"FOG_LINEAR"};
    entry.code = "an ES 3 program";
    const std::vector<uint8_t> blob = AssembleBlob({entry.Write()});
    dynamic_array<int32_t> names;
    ShaderBuildContext context;
    context.blob = &blob;
    context.shaderName = "Platforms";
    for (const int32_t type : {4, 5})
    {
        SCOPED_TRACE(type);
        SerializedSubProgram record;
        record.m_BlobIndex = 0;
        record.m_GpuProgramType = type;
        LogRecorder log;
        std::unique_ptr<Velmar::SubProgram> sub(CreateSubProgram(record, names, context));
        EXPECT_EQ(sub != nullptr, type == 4);
        EXPECT_TRUE(log.lines.empty());
    }
}
} // namespace
