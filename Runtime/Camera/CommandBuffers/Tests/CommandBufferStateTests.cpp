// Rendering command buffers: the commands that set state - global buffers and arrays, built-in
// vectors and matrices, several targets at once, shadow-map sampling and plug-in events - with
// their recorded bytes, refusals at recording, and execute effects on the OpenGL ES device.
#include <cstring>
#include <vector>

#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/ImageFilters/Tests/BlitDeviceTest.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
using namespace blittests;

std::vector<int32_t> s_PluginEvents;
void RecordPluginEvent(int32_t eventID)
{
    s_PluginEvents.push_back(eventID);
}

class RenderingCommandBufferState : public BlitDeviceTest
{
protected:
    void TearDown() override
    {
        for (RenderingCommandBuffer* buffer : buffers)
            buffer->Release(kMemRenderer);
        BlitDeviceTest::TearDown();
    }
    RenderingCommandBuffer* Buffer(const char* name)
    {
        buffers.push_back(RenderingCommandBuffer::Create(name));
        return buffers.back();
    }
    void Run(RenderingCommandBuffer* buffer)
    {
        buffer->Prepare(nullptr);
        buffer->Execute(*GetGlobalShaderState());
        buffer->Reset();
    }
    std::vector<RenderingCommandBuffer*> buffers;
};

// The first word of a buffer holding one command is its opcode, and the commands without
// pointers take their parameters right after it.
TEST_F(RenderingCommandBufferState, EachCommandIsRecordedWithItsOpcodeAndParameters)
{
    if (device == nullptr)
        return;
    const float floats[3] = {1, 2, 3};
    const Vector4f vectors[2] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8)};
    const Matrix4x4f matrices[1] = {Matrix4x4f::identity};
    const RenderTargetIdentifier colors[2] = {RenderTargetIdentifier::Active(), RenderTargetIdentifier::Active()};
    struct Case
    {
        const char* name;
        void (*record)(RenderingCommandBuffer&, const float*, const Vector4f*, const Matrix4x4f*,
                       const RenderTargetIdentifier*);
        uint32_t opcode;
        size_t bytes; // 0: holds pointers, aligned to 8 (only the opcode is checked)
    };
    const Case cases[] = {
        {"buffer",
         [](RenderingCommandBuffer& b, const float*, const Vector4f*, const Matrix4x4f*,
            const RenderTargetIdentifier*) { b.SetGlobalBuffer(FastPropertyName("_Lights"), 7); },
         kRenderCommandSetGlobalBufferProperty, 4 + 8},
        {"floats",
         [](RenderingCommandBuffer& b, const float* f, const Vector4f*, const Matrix4x4f*,
            const RenderTargetIdentifier*) { b.SetGlobalFloatArray(FastPropertyName("_Weights"), f, 3); },
         kRenderCommandSetGlobalFloatArrayProperty, 4 + 8 + 3 * 4},
        {"vectors",
         [](RenderingCommandBuffer& b, const float*, const Vector4f* v, const Matrix4x4f*,
            const RenderTargetIdentifier*) { b.SetGlobalVectorArray(FastPropertyName("_Points"), v, 2); },
         kRenderCommandSetGlobalVectorArrayProperty, 4 + 8 + 2 * 16},
        {"matrices",
         [](RenderingCommandBuffer& b, const float*, const Vector4f*, const Matrix4x4f* m,
            const RenderTargetIdentifier*) { b.SetGlobalMatrixArray(FastPropertyName("_Bones"), m, 1); },
         kRenderCommandSetGlobalMatrixArrayProperty, 4 + 8 + 64},
        {"float",
         [](RenderingCommandBuffer& b, const float*, const Vector4f*, const Matrix4x4f*,
            const RenderTargetIdentifier*) { b.SetGlobalFloat(FastPropertyName("_Fade"), 0.5f); },
         kRenderCommandSetGlobalFloatProperty, 4 + 8},
        {"targets",
         [](RenderingCommandBuffer& b, const float*, const Vector4f*, const Matrix4x4f*,
            const RenderTargetIdentifier* c) { b.SetRenderTargetMultiple(c, 2, RenderTargetIdentifier::Active()); },
         kRenderCommandSetRenderTargetMultiple, 0},
        {"sampling",
         [](RenderingCommandBuffer& b, const float*, const Vector4f*, const Matrix4x4f*,
            const RenderTargetIdentifier*) { b.SetShadowMapSampling(RenderTargetIdentifier::Active(), 1); },
         kRenderCommandSetShadowMapSampling, 0},
        {"plug-in",
         [](RenderingCommandBuffer& b, const float*, const Vector4f*, const Matrix4x4f*,
            const RenderTargetIdentifier*) { b.IssuePluginEvent(&RecordPluginEvent, 3); },
         kRenderCommandPluginEvent, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        RenderingCommandBuffer* buffer = Buffer(k.name);
        k.record(*buffer, floats, vectors, matrices, colors);
        ASSERT_GE(buffer->GetSizeInBytes(), 4u);
        if (k.bytes != 0)
            EXPECT_EQ(k.bytes, buffer->GetSizeInBytes());
        else
            EXPECT_EQ(0u, buffer->GetSizeInBytes() % 8) << "pointer parameters on an 8-byte boundary";
        // A clear after it still runs: the walk steps over the command whole.
        RenderTexture* target = Target();
        Fill(target, kBlack, kBlack);
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        buffer->ClearTarget(1, Vector4f(1, 0, 0, 1), 1.0f, 0);
        s_PluginEvents.clear();
        Run(buffer);
        EXPECT_EQ(255, At(Read(target), 4, 4)[0]);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    EXPECT_EQ(std::vector<int32_t>{3}, s_PluginEvents) << "the plug-in event reached the device once";
}

TEST_F(RenderingCommandBufferState, ColourTargetCountsBeyondOneToEightAreRefusedWhenRecorded)
{
    if (device == nullptr)
        return;
    LogRecorder log;
    const RenderTargetIdentifier colors[9] = {};
    RenderingCommandBuffer* buffer = Buffer("Refused");
    for (int32_t count : {0, 9, -1})
    {
        EXPECT_FALSE(buffer->SetRenderTargetMultiple(colors, count, RenderTargetIdentifier::Active()));
        EXPECT_EQ(0u, buffer->GetSizeInBytes()) << count;
    }
    EXPECT_EQ(3u, log.Count(kLogTypeError, "CommandBuffer: SetRenderTarget takes 1 to 8 colour targets"));
    buffer->SetGlobalFloatArray(FastPropertyName("_Weights"), nullptr, -2);
    EXPECT_EQ(0u, buffer->GetSizeInBytes()) << "a negative array count records nothing";
}

// Values land where shaders read them: arrays, buffers and ordinary names in the pass context's
// sheet, built-in vector and matrix names in the device's own tables.
TEST_F(RenderingCommandBufferState, GlobalValuesReachTheSheetOrTheDeviceTables)
{
    if (device == nullptr)
        return;
    ShaderPropertySheet& sheet = GetGlobalShaderState()->properties;
    const float weights[3] = {0.25f, 0.5f, 0.75f};
    const Vector4f points[2] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8)};
    Matrix4x4f bones[2];
    bones[0].SetScale(Vector3f(2, 2, 2));
    bones[1].SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f projection;
    projection.SetScale(Vector3f(3, 3, 3));
    RenderingCommandBuffer* buffer = Buffer("Globals");
    buffer->SetGlobalFloatArray(FastPropertyName("_Weights"), weights, 3);
    buffer->SetGlobalVectorArray(FastPropertyName("_Points"), points, 2);
    buffer->SetGlobalMatrixArray(FastPropertyName("_Bones"), bones, 2);
    buffer->SetGlobalBuffer(FastPropertyName("_Lights"), 42);
    buffer->SetGlobalVector(FastPropertyName("_ProjectionParams"), Vector4f(9, 8, 7, 6));
    buffer->SetGlobalVector(FastPropertyName("_Tint"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    buffer->SetGlobalMatrix(FastPropertyName("quellin_CameraProjection"), projection);
    Run(buffer);

    struct ArrayCase
    {
        const char* name;
        ShaderPropertySheet::PropertyType type;
        const float* values;
        int32_t count;
        size_t floats;
    };
    for (const ArrayCase& k : {ArrayCase{"_Weights", ShaderPropertySheet::kFloatType, weights, 3, 1},
                               ArrayCase{"_Points", ShaderPropertySheet::kVectorType, &points[0].x, 2, 4},
                               ArrayCase{"_Bones", ShaderPropertySheet::kMatrixType, bones[0].GetPtr(), 2, 16}})
    {
        SCOPED_TRACE(k.name);
        const int32_t index = sheet.FindProperty(FastPropertyName(k.name), k.type);
        ASSERT_GE(index, 0);
        int32_t count = 0;
        const void* values = sheet.GetArrayValues(index, count);
        ASSERT_EQ(k.count, count);
        EXPECT_EQ(0, std::memcmp(values, k.values, k.floats * sizeof(float) * size_t(k.count)));
    }
    const int32_t lights = sheet.FindProperty(FastPropertyName("_Lights"), ShaderPropertySheet::kBufferType);
    ASSERT_GE(lights, 0);
    EXPECT_EQ(42u, sheet.GetBuffer(lights));

    int builtin = 0;
    ASSERT_TRUE(FindBuiltinVectorParam("_ProjectionParams", builtin));
    EXPECT_EQ(9.0f, device->GetBuiltinParamValues().vectors[builtin].x);
    EXPECT_LT(sheet.FindProperty(FastPropertyName("_ProjectionParams"), ShaderPropertySheet::kVectorType), 0)
        << "a built-in name stays out of the sheet";
    const int32_t tint = sheet.FindProperty(FastPropertyName("_Tint"), ShaderPropertySheet::kVectorType);
    ASSERT_GE(tint, 0);
    EXPECT_FLOAT_EQ(0.3f, sheet.GetVector(tint).z);
    ASSERT_TRUE(FindBuiltinMatrixParam("quellin_CameraProjection", builtin));
    EXPECT_EQ(3.0f, device->GetBuiltinParamValues().matrices[builtin].Get(0, 0));
}

// Two targets at once take one clear each; a missing temporary among them is reported once and
// keeps the targets; afterwards the targets active before the buffer are back.
TEST_F(RenderingCommandBufferState, SeveralTargetsAreBoundTogetherAndGivenBack)
{
    if (device == nullptr)
        return;
    RenderTexture* first = Target();
    RenderTexture* second = Target();
    RenderTexture* before = Target();
    for (RenderTexture* texture : {first, second, before})
        Fill(texture, kBlack, kBlack);
    RenderTexture::SetActive(before, 0, -1, 0, 0);
    const RenderTargetIdentifier colors[2] = {RenderTargetIdentifier::Texture(first->GetInstanceID()),
                                              RenderTargetIdentifier::Texture(second->GetInstanceID())};
    RenderingCommandBuffer* buffer = Buffer("Two");
    ASSERT_TRUE(buffer->SetRenderTargetMultiple(colors, 2, RenderTargetIdentifier::Texture(first->GetInstanceID())));
    buffer->ClearTarget(1, Vector4f(0, 1, 0, 1), 1.0f, 0);
    Run(buffer);
    EXPECT_EQ(before, RenderTexture::GetActive(0)) << "the targets before the buffer are back";
    EXPECT_EQ(255, At(Read(first), 4, 4)[1]);
    EXPECT_EQ(255, At(Read(second), 4, 4)[1]);
    EXPECT_EQ(0, At(Read(before), 4, 4)[1]);

    LogRecorder log;
    RenderTexture::SetActive(before, 0, -1, 0, 0);
    const RenderTargetIdentifier missing[2] = {RenderTargetIdentifier::Texture(first->GetInstanceID()),
                                               RenderTargetIdentifier::Temporary(FastPropertyName("_NotHere"))};
    RenderingCommandBuffer* broken = Buffer("Broken");
    ASSERT_TRUE(broken->SetRenderTargetMultiple(missing, 2, RenderTargetIdentifier::Active()));
    broken->ClearTarget(1, Vector4f(1, 0, 0, 1), 1.0f, 0);
    Run(broken);
    Run(broken);
    EXPECT_EQ(1u, log.Count(kLogTypeError, "CommandBuffer: temporary render texture _NotHere not found while executing "
                                           "Broken (SetRenderTarget color buffer)"));
    EXPECT_EQ(before, RenderTexture::GetActive(0));
    EXPECT_EQ(255, At(Read(before), 4, 4)[0]) << "the clear went to the target that stayed";
    EXPECT_EQ(255, At(Read(first), 4, 4)[1]) << "untouched";
}

TEST_F(RenderingCommandBufferState, OpcodeTwentyOneEndsTheWalkWithItsMessageOnce)
{
    if (device == nullptr)
        return;
    LogRecorder log;
    RenderTexture* target = Target();
    Fill(target, kBlack, kBlack);
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    RenderingCommandBuffer* buffer = Buffer("Past the end");
    buffer->SetGlobalBuffer(FastPropertyName("_Lights"), 1);
    buffer->AppendOpcode(21);
    buffer->ClearTarget(1, Vector4f(1, 0, 0, 1), 1.0f, 0);
    Run(buffer);
    Run(buffer);
    EXPECT_EQ(1u, log.Count(kLogTypeError,
                            "Unknown RenderingCommandBuffer command: 21 (previous command: 15) in Past the end"));
    EXPECT_EQ(0, At(Read(target), 4, 4)[0]) << "nothing after it ran";
}

// A shadow map switched to raw depth sampling gets comparison and its filtering back at the end of
// the buffer; a texture that is no shadow map is left alone.
TEST_F(RenderingCommandBufferState, ShadowMapSamplingIsSwitchedForTheBufferOnly)
{
    if (device == nullptr)
        return;
    RenderTexture* map = NewObject<RenderTexture>();
    map->SetWidth(kSize);
    map->SetHeight(kSize);
    map->SetColorFormat(kRTFormatShadowmap);
    map->SetDepthFormat(2);
    map->AwakeAfterLoad(0);
    owned.push_back(map);
    map->SetFilterMode(kTexFilterBilinear);
    RenderTexture* plain = Target();
    plain->SetFilterMode(kTexFilterBilinear);
    RenderingCommandBuffer* buffer = Buffer("Raw depth");
    buffer->SetShadowMapSampling(RenderTargetIdentifier::Texture(map->GetInstanceID()), 1);
    buffer->SetShadowMapSampling(RenderTargetIdentifier::Texture(plain->GetInstanceID()), 1);
    Run(buffer);
    EXPECT_EQ(0, map->GetDepthCompareMode()) << "compared (less or equal) again";
    EXPECT_EQ(int32_t(kTexFilterBilinear), map->GetSettings().m_FilterMode);
    EXPECT_EQ(int32_t(kTexFilterBilinear), plain->GetSettings().m_FilterMode);
}
} // namespace

namespace
{
// A full-screen triangle made from the vertex index alone, red.
const char* const kProcedural = R"(Shader "Test/Procedural" {
    SubShader {
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            GLSL
#version 300 es
#ifdef VERTEX
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
ENDGLSL
        }
    }
}
)";

// Geometry with no mesh: the vertex shader makes the triangle; a bad pass logs once and draws
// nothing; negative counts never reach the stream.
TEST_F(RenderingCommandBufferState, DrawProceduralDrawsWithoutAMesh)
{
    if (device == nullptr)
        return;
    Shader* shader = LoadShader(kProcedural, "procedural.velmar");
    owned.push_back(shader);
    Material* material = Material::CreateMaterial(shader, 0);
    owned.insert(owned.begin(), material);
    RenderTexture* target = Target();
    struct Case
    {
        int32_t pass;
        int32_t vertices;
        int expected;
        size_t errors;
    };
    for (const Case& k : {Case{-1, 3, 255, 0}, Case{0, 3, 255, 0}, Case{0, 0, 0, 0}, Case{2, 3, 0, 1}})
    {
        SCOPED_TRACE(testing::Message() << "pass " << k.pass << " vertices " << k.vertices);
        LogRecorder log;
        Fill(target, kBlack, kBlack);
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        RenderingCommandBuffer* buffer = Buffer("Procedural");
        ASSERT_TRUE(buffer->DrawProcedural(Matrix4x4f::identity, material->GetInstanceID(), k.pass, kPrimitiveTriangles,
                                           k.vertices, 1));
        Run(buffer);
        Run(buffer);
        EXPECT_EQ(k.expected, At(Read(target), 8, 8)[0]);
        EXPECT_EQ(k.errors, log.Count(kLogTypeError, "RenderingCommandBuffer: invalid pass index 2 in DrawProcedural"));
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    LogRecorder log;
    RenderingCommandBuffer* refused = Buffer("Refused");
    EXPECT_FALSE(refused->DrawProcedural(Matrix4x4f::identity, material->GetInstanceID(), -1, 0, -3, 1));
    EXPECT_EQ(0u, refused->GetSizeInBytes());
    EXPECT_EQ(1u, log.Count(kLogTypeError, "CommandBuffer: DrawProcedural with a negative count"));
    // Without a material nothing is drawn and nothing said.
    RenderingCommandBuffer* none = Buffer("No material");
    ASSERT_TRUE(none->DrawProcedural(Matrix4x4f::identity, 0, -1, 0, 3, 1));
    Run(none);
    EXPECT_EQ(1u, log.Count(kLogTypeError, ""));
}
} // namespace

namespace
{
// The state pass of a light event sets values and textures but never draws: a clear and a blit
// leave the target alone, a built-in vector name goes to the sheet rather than the device table,
// and the shadow map reaches only the first buffer.
TEST_F(RenderingCommandBufferState, TheLightStatePassSetsStateAndDrawsNothing)
{
    if (device == nullptr)
        return;
    RenderTexture* target = Target();
    Fill(target, kBlack, kBlack);
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    RenderTexture* map = Target();
    ShaderPropertySheet& sheet = GetGlobalShaderState()->properties;
    int builtin = 0;
    ASSERT_TRUE(FindBuiltinVectorParam("_ScreenParams", builtin));
    const Vector4f deviceBefore = device->GetBuiltinParamValues().vectors[builtin];

    RenderingCommandBufferEvents events(4);
    RenderingCommandBuffer* firstBuffer = RenderingCommandBuffer::Create("First");
    firstBuffer->ClearTarget(1, Vector4f(1, 0, 0, 1), 1.0f, 0);
    firstBuffer->SetGlobalFloat(FastPropertyName("_StateFloat"), 0.75f);
    firstBuffer->SetGlobalVector(FastPropertyName("_ScreenParams"), Vector4f(5, 6, 7, 8));
    firstBuffer->SetGlobalTexture(FastPropertyName("_StateMap"), RenderTargetIdentifier::Active());
    firstBuffer->Blit(RenderTargetIdentifier::Texture(map->GetInstanceID()), RenderTargetIdentifier::Active(), 0, -1);
    RenderingCommandBuffer* secondBuffer = RenderingCommandBuffer::Create("Second");
    secondBuffer->SetGlobalTexture(FastPropertyName("_SecondMap"), RenderTargetIdentifier::Active());
    events.Add(kLightEventBeforeShadowMap, firstBuffer);
    events.Add(kLightEventBeforeShadowMap, secondBuffer);
    firstBuffer->Release(kMemRenderer);
    secondBuffer->Release(kMemRenderer);
    PrepareRenderEventCommandBuffers(events, kLightEventBeforeShadowMap, nullptr);
    ExecuteLightEventStateCommands(events, kLightEventBeforeShadowMap, *GetGlobalShaderState(), map);

    EXPECT_EQ(0, At(Read(target), 4, 4)[0]) << "no clear, no blit";
    const int32_t value = sheet.FindProperty(FastPropertyName("_StateFloat"), ShaderPropertySheet::kFloatType);
    ASSERT_GE(value, 0);
    EXPECT_FLOAT_EQ(0.75f, sheet.GetFloat(value));
    EXPECT_EQ(deviceBefore.x, device->GetBuiltinParamValues().vectors[builtin].x) << "the device table untouched";
    EXPECT_GE(sheet.FindProperty(FastPropertyName("_ScreenParams"), ShaderPropertySheet::kVectorType), 0);
    const int32_t first = sheet.FindProperty(FastPropertyName("_StateMap"), ShaderPropertySheet::kTextureType);
    ASSERT_GE(first, 0);
    ShaderTextureInfo mapInfo;
    map->GetShaderTextureInfo(mapInfo);
    EXPECT_EQ(int32_t(mapInfo.textureID), sheet.GetTextureRecord(first).textureID);
    const int32_t second = sheet.FindProperty(FastPropertyName("_SecondMap"), ShaderPropertySheet::kTextureType);
    ASSERT_GE(second, 0);
    EXPECT_NE(int32_t(mapInfo.textureID), sheet.GetTextureRecord(second).textureID) << "the map goes to the first only";
    ResetRenderEventCommandBuffers(events);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}
} // namespace

namespace
{
// Indirect draws need OpenGL ES 3.1.
class RenderingCommandBufferIndirect : public RenderingCommandBufferState
{
protected:
    void SetUp() override
    {
        deviceLevel = kGlesLevelES31;
        RenderingCommandBufferState::SetUp();
        if (device != nullptr && device->GetDeviceLevel() < kGlesLevelES31)
            GTEST_SKIP() << "no OpenGL ES 3.1";
    }
};

// Procedural geometry whose counts come from an argument buffer: the full-screen triangle of
// three vertices, or none with a count of 0 at the second offset.
TEST_F(RenderingCommandBufferIndirect, DrawProceduralIndirectReadsItsCountsFromTheBuffer)
{
    if (device == nullptr)
        return;
    Shader* shader = LoadShader(kProcedural, "procedural.velmar");
    owned.push_back(shader);
    Material* material = Material::CreateMaterial(shader, 0);
    owned.insert(owned.begin(), material);
    RenderTexture* target = Target();
    const uint32_t arguments[8] = {3, 1, 0, 0, 0, 1, 0, 0};
    const ComputeBufferID buffer = device->CreateComputeBufferID();
    device->CreateComputeBuffer(buffer, 8, 4, 0x100);
    device->SetComputeBufferData(buffer, arguments, sizeof(arguments));
    struct Case
    {
        int32_t pass;
        uint32_t offset;
        int expected;
        size_t errors;
    };
    for (const Case& k : {Case{-1, 0, 255, 0}, Case{0, 16, 0, 0}, Case{2, 0, 0, 1}})
    {
        SCOPED_TRACE(testing::Message() << "pass " << k.pass << " offset " << k.offset);
        LogRecorder log;
        Fill(target, kBlack, kBlack);
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        RenderingCommandBuffer* commands = Buffer("Indirect");
        commands->DrawProceduralIndirect(Matrix4x4f::identity, material->GetInstanceID(), k.pass, kPrimitiveTriangles,
                                         buffer, k.offset);
        Run(commands);
        Run(commands);
        EXPECT_EQ(k.expected, At(Read(target), 8, 8)[0]);
        EXPECT_EQ(k.errors,
                  log.Count(kLogTypeError, "RenderingCommandBuffer: invalid pass index 2 in DrawProceduralIndirect"));
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    device->DestroyComputeBuffer(buffer);
}

// Each instance takes its own world matrix from the per-instance array.
const char* const kInstanced = R"(Shader "Test/Instanced" {
    SubShader {
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            GLSL
#version 300 es
#ifdef VERTEX
uniform highp mat4 quellin_ObjectToWorldArray[4];
in highp vec4 _glesVertex;
void main()
{
    gl_Position = quellin_ObjectToWorldArray[gl_InstanceID] * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
ENDGLSL
        }
    }
}
)";

// Two instances of a unit quad moved to the lower-left and upper-right quarters of the clip
// square; a count outside 1-1023 records nothing.
TEST_F(RenderingCommandBufferState, DrawMeshInstancedPlacesEachInstanceByItsMatrix)
{
    if (device == nullptr)
        return;
    Shader* shader = LoadShader(kInstanced, "instanced.velmar");
    owned.push_back(shader);
    Material* material = Material::CreateMaterial(shader, 0);
    owned.insert(owned.begin(), material);
    Mesh* quad = NewObject<Mesh>();
    owned.insert(owned.begin(), quad);
    const Vector3f corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    quad->SetVertices(corners, 4);
    quad->SetIndices32(indices, 6, 0, 0, true);
    RenderTexture* target = Target();
    Fill(target, kBlack, kBlack);
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    Matrix4x4f matrices[2];
    matrices[0].SetTranslate(Vector3f(-1, -1, 0));
    matrices[1].SetTranslate(Vector3f(0, 0, 0));
    RenderingCommandBuffer* commands = Buffer("Instanced");
    ASSERT_TRUE(commands->DrawMeshInstanced(quad->GetInstanceID(), 0, material->GetInstanceID(), -1, matrices, 2));
    EXPECT_EQ(0u, commands->GetNodeCommandCount());
    Run(commands);
    const std::vector<uint8_t> pixels = Read(target);
    EXPECT_EQ(255, At(pixels, 4, 4)[0]);
    EXPECT_EQ(255, At(pixels, 12, 12)[0]);
    EXPECT_EQ(0, At(pixels, 12, 4)[0]);
    EXPECT_EQ(0, At(pixels, 4, 12)[0]);

    LogRecorder log;
    RenderingCommandBuffer* refused = Buffer("Refused");
    for (int32_t count : {0, 1024})
        EXPECT_FALSE(
            refused->DrawMeshInstanced(quad->GetInstanceID(), 0, material->GetInstanceID(), -1, matrices, count));
    EXPECT_EQ(0u, refused->GetSizeInBytes());
    EXPECT_EQ(2u, log.Count(kLogTypeError, "CommandBuffer: DrawMeshInstanced takes 1 to 1023 instances"));
    // A copy draws the same with its own per-instance values.
    RenderingCommandBuffer* copy = RenderingCommandBuffer::CreateCopy(*commands);
    buffers.push_back(copy);
    Fill(target, kBlack, kBlack);
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    commands->Clear();
    Run(copy);
    EXPECT_EQ(255, At(Read(target), 12, 12)[0]);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}
} // namespace
