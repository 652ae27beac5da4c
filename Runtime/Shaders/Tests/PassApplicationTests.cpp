#include <gtest/gtest.h>

#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// ---- Value lookup --------------------------------------------------------------------------------

TEST(ShaderPropertyLookup, OneRuleForEveryKind)
{
    ShaderDeviceScope scope;
    BuiltinShaderParamValues& builtins = scope.device.GetBuiltinParamValues();
    const int32_t whiteSlot = 3;
    builtins.textures[whiteSlot] = {77, 5, kTexDim2D, 0, 0};
    const int32_t white = int32_t(kBuiltinTextureNameTag | whiteSlot);
    GpuProgramParameters::SetDefaultTextureFunction([](int32_t dimension) { return TextureID(1000 + dimension); });

    ShaderPropertySheet material(kMemShader), global(kMemShader);
    const FastPropertyName both("_Both"), globalOnly("_GlobalOnly"), tex("_Tex"), empty("_Empty"), buf("_Buf");
    material.SetFloat(both, 0, 1.0f);
    global.SetFloat(both, 0, 2.0f);
    global.SetFloat(globalOnly, 0, 3.0f);
    // A cube map asked for as 2D falls to the record's built-in default.
    ShaderPropertySheet::TextureRecord cube{9, kTexDimCube, 1, 0, white, {-1, -1, -1}};
    material.SetTextureEntry(tex, cube);
    global.SetTextureID(tex, 55, kTexDim2D, 0);
    ShaderPropertySheet::TextureRecord none{0, kTexDim2D, 1, 0, -1, {-1, -1, -1}};
    material.SetTextureEntry(empty, none);
    global.SetTextureID(empty, 66, kTexDim2D, 0);
    material.SetBuffer(buf, 0, 0);
    global.SetBuffer(buf, 12, 0);

    PropertyLocation where;
    struct FloatCase
    {
        FastPropertyName name;
        float value;
        int32_t source;
    };
    FastPropertyName noName;
    const FloatCase floats[] = {
        {both, 1.0f, kPropertySourceMaterial},
        {globalOnly, 3.0f, kPropertySourceGlobal},
        {FastPropertyName("_Missing"), 0.0f, kPropertySourceDefault},
        {noName, 0.0f, kPropertySourceNoName},
    };
    for (const FloatCase& c : floats)
    {
        const ValueLookupResult r = LookupFloatValue(&material, &global, c.name, where);
        EXPECT_EQ(*static_cast<const float*>(r.value), c.value);
        EXPECT_EQ(where.source, c.source);
    }
    EXPECT_EQ(LookupMatrixValue(&material, &global, noName, where).value, &Matrix4x4f::identity);
    EXPECT_EQ(where.Code(), (uint64_t(3) << 32) | 0xFFFFFFFFu);

    ShaderPropertySheet::TextureRecord found = LookupTextureValue(&material, &global, tex, kTexDim2D, where);
    EXPECT_EQ(found.textureID, 77);
    EXPECT_EQ(where.source, kPropertySourceBuiltin);
    builtins.textures[whiteSlot].textureID = 0; // the built-in slot is empty: the global sheet answers
    found = LookupTextureValue(&material, &global, tex, kTexDim2D, where);
    EXPECT_EQ(found.textureID, 55);
    EXPECT_EQ(where.source, kPropertySourceGlobal);
    found = LookupTextureValue(&material, nullptr, tex, kTexDim2D, where);
    EXPECT_EQ(where.source, kPropertySourceDefault);
    GfxTextureBinding binding;
    MakeTextureBinding(found, 2, 7, binding);
    EXPECT_EQ(binding.texture, TextureID(1002));
    EXPECT_EQ(LookupTextureValue(&material, &global, empty, kTexDim2D, where).textureID, 66);
    // No short cut for a texture without name: both sheets are searched, then the default.
    LookupTextureValue(&material, &global, noName, kTexDim2D, where);
    EXPECT_EQ(where.source, kPropertySourceDefault);

    EXPECT_EQ(LookupBufferValue(&material, &global, buf, where), 12u);
    EXPECT_EQ(where.source, kPropertySourceGlobal);
    EXPECT_EQ(LookupBufferValue(&material, &global, noName, where), 0u);
    EXPECT_EQ(where.source, kPropertySourceNoName);
    GpuProgramParameters::SetDefaultTextureFunction(nullptr);
}

// ---- Pass application --------------------------------------------------------------------------

class PassApplicationTest : public testing::Test
{
protected:
    void SetUp() override { GlobalShaderState::Create(); }
    void TearDown() override
    {
        for (Object* object : made)
            Object::Destroy(object);
        GlobalShaderState::Destroy();
    }
    Shader* Keep(Shader* shader)
    {
        made.push_back(shader);
        return shader;
    }
    Velmar::Pass& FirstPass(Shader* shader) { return *shader->GetRuntimeShader()->GetActiveSubShader().passes[0]; }

    ShaderDeviceScope scope;
    std::vector<Object*> made;
};

TEST_F(PassApplicationTest, RenderStateValuesAreClampedAndKeyed)
{
    SerializedPass pass = FakePass("P");
    pass.m_State.rtBlend[0].blendOp.val = 40;
    pass.m_State.rtBlend[0].colMask.val = 255;
    pass.m_State.zTest.val = -1;
    pass.m_State.zWrite.name = FastPropertyName("_ZWrite");
    Shader* shader =
        Keep(MakeShader(ShaderForm("Test/States", {{"_ZWrite", kSerializedPropertyFloat, {1, 0, 0, 0}}}, {pass})));
    Velmar::Pass& p = FirstPass(shader);
    EXPECT_FALSE(p.state.needsLiveState);
    ASSERT_EQ(shader->GetRuntimeShader()->statePropertyNames.size(), 1u);

    GlobalShaderState& context = *GetGlobalShaderState();
    context.properties.SetFloat(FastPropertyName("_ZWrite"), 0, 0.0f);
    p.ApplyPass(12345, nullptr, context, shader, nullptr, nullptr);
    // No record for the key: the first one, built from the global values, is used.
    ASSERT_NE(scope.device.blend, nullptr);
    EXPECT_EQ(scope.device.blend->sourceState.targets[0].blendOp, 35);
    EXPECT_EQ(scope.device.blend->sourceState.targets[0].writeMask, 15);
    EXPECT_EQ(scope.device.depth->sourceState.depthFunc, 0);
    EXPECT_EQ(scope.device.depth->sourceState.depthWrite, 0);

    ShaderPropertySheet material(kMemShader);
    material.SetFloat(FastPropertyName("_ZWrite"), 0, 1.0f);
    const uint32_t key =
        Velmar::ComputeStateKey(shader->GetRuntimeShader()->statePropertyNames, &material, &context.properties);
    EXPECT_NE(key, 0u);
    EXPECT_TRUE(p.state.GetOrCreateStateRecord(int32_t(key), &material, &context.properties));
    EXPECT_FALSE(p.state.GetOrCreateStateRecord(int32_t(key), &material, &context.properties));
    p.ApplyPass(int32_t(key), &material, context, shader, nullptr, nullptr);
    EXPECT_EQ(scope.device.depth->sourceState.depthWrite, 1);
    dynamic_array<int32_t> noNames;
    EXPECT_EQ(Velmar::ComputeStateKey(noNames, &material, nullptr), 0u);
}

TEST_F(PassApplicationTest, AnUndeclaredStatePropertyFollowsTheLiveValue)
{
    SerializedPass pass = FakePass("P");
    pass.m_State.culling.name = FastPropertyName("_LiveCull");
    Shader* shader = Keep(MakeShader(ShaderForm("Test/Live", {}, {pass})));
    Velmar::Pass& p = FirstPass(shader);
    EXPECT_TRUE(p.state.needsLiveState);
    GlobalShaderState& context = *GetGlobalShaderState();
    for (float cull : {0.0f, 1.0f, 2.0f})
    {
        context.properties.SetFloat(FastPropertyName("_LiveCull"), 0, cull);
        p.ApplyPass(0, nullptr, context, shader, nullptr, nullptr);
        EXPECT_EQ(scope.device.raster->sourceState.cullMode, int32_t(cull));
    }
}

TEST_F(PassApplicationTest, StencilFacesFollowTheCulling)
{
    struct Case
    {
        bool genericSet;
        float cull;
        uint8_t frontComp, backComp;
    };
    const Case cases[] = {
        {false, 0, 3, 8}, // generic default: front and back ops as given
        {true, 2, 6, 5},  // back culled: front from the generic op, back its own
        {true, 1, 4, 6},  // front culled: front its own, back from the generic op
        {true, 0, 6, 6},  // no culling: the generic op on both faces
    };
    for (const Case& c : cases)
    {
        SerializedPass pass = FakePass("P");
        pass.m_State.culling.val = c.cull;
        pass.m_State.stencilOpFront.comp.val = c.genericSet ? 4 : 3;
        pass.m_State.stencilOpFront.pass.val = 2;
        pass.m_State.stencilOpBack.comp.val = c.genericSet ? 5 : 8;
        if (c.genericSet)
            pass.m_State.stencilOp.comp.val = 6;
        else
            pass.m_State.stencilOp.comp.val = 8;
        pass.m_State.stencilReadMask.val = 255;
        pass.m_State.stencilWriteMask.val = 255;
        Shader* shader = Keep(MakeShader(ShaderForm("Test/Stencil", {}, {pass})));
        FirstPass(shader).ApplyPass(0, nullptr, *GetGlobalShaderState(), shader, nullptr, nullptr);
        const GfxStencilState& s = scope.device.stencil->sourceState;
        EXPECT_EQ(s.stencilFuncFront, c.frontComp) << c.cull;
        EXPECT_EQ(s.stencilFuncBack, c.backComp) << c.cull;
        EXPECT_EQ(s.stencilEnable, 1);
    }
}

TEST_F(PassApplicationTest, AVertexlessGlslVariantDrawsWithTheErrorShader)
{
    Shader* error = Keep(MakeShader(ShaderForm("Test/Error", {})));
    Shader::SetDefault(error);
    SerializedPass pass;
    pass.m_State.m_Name = "P";
    pass.m_ProgramMask = 4;
    pass.programs[2].m_SubPrograms.push_back(FakeVariant("glsl fragment"));
    Shader* shader = Keep(MakeShader(ShaderForm("Test/NoVertex", {}, {pass})));
    Velmar::SubProgram* chosen[Velmar::kShaderStageSlots] = {};
    const Velmar::SubProgram* vertex =
        FirstPass(shader).ApplyPass(0, nullptr, *GetGlobalShaderState(), shader, nullptr, chosen);
    Velmar::PassState& errorState = FirstPass(error).state;
    EXPECT_EQ(vertex, errorState.GetProgram(1)->GetSubProgramAt(0));
    EXPECT_EQ(chosen[2], errorState.GetProgram(2)->GetSubProgramAt(0));
    EXPECT_EQ(scope.device.bound.stages[1].program, errorState.GetProgram(1)->GetSubProgramAt(0)->gpuProgram);
    Shader::ProcessPendingChanges();
    Shader::SetDefault(nullptr);
}

TEST_F(PassApplicationTest, GrabAndUsePassesBindNoPrograms)
{
    Shader* shader = Keep(MakeShader(ShaderForm("Test/Plain", {})));
    Velmar::Pass& use = *new Velmar::Pass(Velmar::kPassUse);
    Velmar::SubProgram* chosen[Velmar::kShaderStageSlots];
    std::fill(chosen, chosen + Velmar::kShaderStageSlots, reinterpret_cast<Velmar::SubProgram*>(1));
    EXPECT_EQ(use.ApplyPass(0, nullptr, *GetGlobalShaderState(), shader, nullptr, chosen), nullptr);
    EXPECT_EQ(chosen[1], nullptr);
    EXPECT_EQ(scope.device.bindCount, 0);
    use.Release();
}
} // namespace
