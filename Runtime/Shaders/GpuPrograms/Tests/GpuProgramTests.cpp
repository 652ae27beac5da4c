// The program factory and its usability rule over renderers and program types, and the
// parameter layout (built-in matrices, value buffer sizes, used names).
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

namespace
{
class MadeProgram : public GpuProgram
{
public:
    explicit MadeProgram(int32_t type) : type(type) {}
    int32_t type;
};

int32_t s_ListedTypes[10];
int32_t s_ListedCount = 0;

bool IsListed(int32_t type)
{
    for (int32_t i = 0; i < s_ListedCount; ++i)
        if (s_ListedTypes[i] == type)
            return true;
    return false;
}

GpuProgram* Make(int32_t type, const void*, uint32_t, CreateGpuProgramOutput&)
{
    return new MadeProgram(type);
}

const char kUnrecognised[] = "GpuProgram creation error: shader program type is unrecognised. You might have a "
                             "precompiled shader asset from an old Quellin version.";

class GpuProgramFactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int32_t type = 2; type <= 8; ++type)
            RegisterGpuProgramCreator(type, GpuProgramCreator{&Make, &IsListed});
        RegisterGpuProgramCreator(kGpuProgramMetalVertex, GpuProgramCreator{&Make, nullptr});
    }
    void TearDown() override
    {
        for (int32_t type = 0; type < 32; ++type)
            RegisterGpuProgramCreator(type, GpuProgramCreator{});
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        s_ListedCount = 0;
    }
};
} // namespace

TEST_F(GpuProgramFactoryTest, UsabilityAndCreationOverRenderersAndTypes)
{
    struct Case
    {
        int32_t renderer;
        std::vector<int32_t> listed;
        int32_t type;
        int32_t usable; // CheckGpuProgramUsable
        bool created;
        bool warns;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, {4}, 0, 0, false, true},
        {kGfxRendererMetal, {}, 0, 0, false, true},
        {kGfxRendererOpenGLES3x, {4}, 26, 0, false, true},
        {kGfxRendererOpenGLES3x, {4}, 25, 1, false, false},
        {kGfxRendererMetal, {}, 25, 1, false, false},
        {kGfxRendererOpenGLES3x, {4}, 4, 0, true, false},
        {kGfxRendererOpenGLES3x, {4}, 5, 1, false, false},
        {kGfxRendererOpenGLES20, {}, 2, 1, false, false},
        {kGfxRendererOpenGLES3x, {}, 4, 1, false, false},
        {kGfxRendererOpenGLCore, {2, 3}, 3, 0, true, false},
        {kGfxRendererOpenGLES3x, {4}, 23, 1, false, false},
        {kGfxRendererMetal, {2}, 2, 1, false, false},
        {kGfxRendererMetal, {}, 23, 0, true, false},
        {kGfxRendererMetal, {}, 24, 0, false, false}, // usable, but no back end makes fragment functions here
        {kGfxRendererOpenGLES3x, {4}, 1, 1, false, false},
        {kGfxRendererOpenGLES3x, {4}, 15, 1, false, false},
        {kGfxRendererNull, {4}, 4, 0, false, false},
        {kGfxRendererNull, {}, 25, 0, false, false},
        {kGfxRendererNull, {}, 12, 0, false, false},
        {kGfxRendererNull, {}, 23, 0, false, false},
        {kGfxRendererNull, {}, 0, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("renderer " + std::to_string(c.renderer) + " type " + std::to_string(c.type));
        TestGfxDevice device(c.renderer);
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        s_ListedCount = int32_t(c.listed.size());
        for (size_t i = 0; i < c.listed.size(); ++i)
            s_ListedTypes[i] = c.listed[i];
        EXPECT_EQ(c.usable, CheckGpuProgramUsable(c.type));
        LogCapture log;
        CreateGpuProgramOutput output;
        GpuProgram* program = CreateGpuProgram(c.type, "x", 1, output);
        EXPECT_EQ(c.created, program != nullptr);
        if (program != nullptr)
        {
            EXPECT_EQ(c.type, static_cast<MadeProgram*>(program)->type);
        }
        DestroyGpuProgram(program);
        ASSERT_EQ(c.warns ? 1u : 0u, log.callbacks.size());
        if (c.warns)
        {
            EXPECT_EQ(kUnrecognised, log.callbacks[0].message);
            EXPECT_EQ(kLogTypeWarning, log.callbacks[0].type);
        }
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
}

TEST_F(GpuProgramFactoryTest, DeviceHookReachesTheFactory)
{
    TestGfxDevice device(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    s_ListedTypes[0] = 4;
    s_ListedCount = 1;
    InstallGpuProgramFactoryHooks(true);
    CreateGpuProgramOutput output;
    GpuProgram* program = device.CreateGpuProgram(4, "x", 1, &output);
    ASSERT_NE(nullptr, program);
    device.DestroyGpuProgram(program);
    InstallGpuProgramFactoryHooks(false);
    EXPECT_EQ(nullptr, device.CreateGpuProgram(4, "x", 1, &output));
}

TEST(GpuProgramTest, ConstructionStateAndOutputRecord)
{
    GpuProgram program;
    EXPECT_EQ(-1, program.m_Stage);
    EXPECT_TRUE(program.IsSupported());
    EXPECT_EQ(1u, program.m_Kind);
    for (uint8_t byte : program.m_BindingData)
        EXPECT_EQ(0xFF, byte);

    CreateGpuProgramOutput output;
    EXPECT_EQ(&output.CreateParameters(), &output.CreateParameters());
    output.CreateOutputInteger() = 7;
    EXPECT_EQ(7, *output.outputInteger);
    output.Release();
    EXPECT_EQ(nullptr, output.parameters);
    EXPECT_EQ(nullptr, output.outputInteger);
}

// ---- Layout -------------------------------------------------------------------------------

TEST(GpuProgramParametersTest, BuiltinMatrixThroughValueParamButListedThroughVectorParam)
{
    GpuProgramParameters layout;
    for (const BuiltinMatrixParam& entry : layout.GetBuiltinMatrixParams().mat)
        EXPECT_EQ(-1, entry.gpuIndex);
    dynamic_array<int32_t> used;
    layout.AddValueParam("glstate_matrix_mvp", 3, 0, kShaderParamFloat, 4, 4, -1,
                         GpuProgramParameters::kValueIsMatrix | GpuProgramParameters::kValueMatrixAsVectors, &used);
    const BuiltinMatrixParam& mvp = layout.GetBuiltinMatrixParams().mat[kShaderMatMVP];
    EXPECT_EQ(3, mvp.gpuIndex);
    EXPECT_EQ(4, mvp.rows);
    EXPECT_EQ(4, mvp.cols);
    EXPECT_EQ(0, mvp.cbKey);
    EXPECT_TRUE(mvp.isVectorArray);
    EXPECT_TRUE(layout.GetValueParams().empty());
    EXPECT_TRUE(used.empty());

    layout.AddVectorParam("glstate_matrix_mvp", 5, 0, kShaderParamFloat, 4, -1, &used);
    ASSERT_EQ(1u, layout.GetValueParams().size());
    EXPECT_EQ(FastPropertyName("glstate_matrix_mvp"), layout.GetValueParams()[0].name);
    EXPECT_EQ(5, layout.GetValueParams()[0].index);

    // In a constant buffer the key carries the buffer's name and size.
    GpuProgramParameters inBuffer;
    inBuffer.AddConstantBuffer("QuellinPerDraw", 256, 0, 0);
    inBuffer.AddMatrixParam("quellin_ObjectToWorld", 64, 0, kShaderParamFloat, 4, 4, 0, nullptr);
    const BuiltinMatrixParam& world = inBuffer.GetBuiltinMatrixParams().mat[kShaderMatObjectToWorld];
    EXPECT_EQ(int32_t(uint32_t(FastPropertyName("QuellinPerDraw").index) | (256u << 16)), world.cbKey);
    EXPECT_FALSE(world.isVectorArray);
    EXPECT_TRUE(inBuffer.GetConstantBuffers()[0].values.empty());
}

TEST(GpuProgramParametersTest, ValueBufferSizeAndSortedCounts)
{
    GpuProgramParameters layout;
    layout.AddVectorParam("_Vec3", 1, 3, kShaderParamFloat, 4, -1, nullptr);
    layout.AddVectorParam("_Float", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    layout.FinishLayout();
    EXPECT_EQ(72, layout.GetValueBufferSize());
    EXPECT_EQ(1, layout.GetFloatCount());
    EXPECT_EQ(1, layout.GetVectorCount());
    EXPECT_EQ(0, layout.GetMatrixCount());
    EXPECT_EQ(FastPropertyName("_Float"), layout.GetValueParams()[0].name);

    GpuProgramParameters mixed;
    mixed.AddMatrixParam("_M", 0, 2, kShaderParamFloat, 4, 4, -1, nullptr);
    mixed.AddVectorParam("_V2", 0, 0, kShaderParamFloat, 2, -1, nullptr);
    mixed.AddVectorParam("_F", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    mixed.AddTextureParam("_T", 0, -1, kTexDim2D, nullptr);
    mixed.AddBufferParam("_B", 0, nullptr);
    mixed.AddConstantBuffer("CB", 32, 0, 0);
    mixed.AddVectorParam("_InCB", 0, 0, kShaderParamFloat, 4, 0, nullptr);
    mixed.FinishLayout();
    EXPECT_EQ(1, mixed.GetFloatCount());
    EXPECT_EQ(1, mixed.GetVectorCount());
    EXPECT_EQ(1, mixed.GetMatrixCount());
    EXPECT_EQ(1, mixed.GetConstantBuffers()[0].vectorCount);
    // Global block 8 + 20 + (128 + 4) + 4, constant buffer 20 + 4, texture 12, buffer 20, 8.
    EXPECT_EQ(164 + 24 + 12 + 20 + 8, mixed.GetValueBufferSize());
}

TEST(GpuProgramParametersTest, UsedNamesStaySortedAndUnique)
{
    dynamic_array<int32_t> used;
    AddUsedPropertyName(used, 9);
    AddUsedPropertyName(used, 4);
    AddUsedPropertyName(used, 9);
    AddUsedPropertyName(used, -1);
    ASSERT_EQ(3u, used.size());
    EXPECT_EQ(-1, used[0]);
    EXPECT_EQ(4, used[1]);
    EXPECT_EQ(9, used[2]);

    // Built-in names are not recorded; ordinary ones of every kind are.
    dynamic_array<int32_t> names;
    GpuProgramParameters layout;
    layout.AddVectorParam("_ProjectionParams", 0, 0, kShaderParamFloat, 4, -1, &names);
    layout.AddTextureParam("_Zeta", 0, -1, kTexDim2D, &names);
    layout.AddVectorParam("_Alpha", 0, 0, kShaderParamFloat, 4, -1, &names);
    layout.AddBufferParam("_Alpha", 0, &names);
    ASSERT_EQ(2u, names.size());
    EXPECT_LT(names[0], names[1]);
}
