// Program value buffers, byte for byte: both writers, defaults, texture dimensions, patches and
// constant buffer kinds.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Reads a value buffer as 32-bit words.
std::vector<uint32_t> Words(const dynamic_array<uint8_t>& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

uint32_t F(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

TextureID DefaultTexture(int32_t dimension)
{
    return TextureID(1000 + dimension);
}

class ValueBufferTest : public testing::Test
{
protected:
    void SetUp() override { GpuProgramParameters::SetDefaultTextureFunction(&DefaultTexture); }
    void TearDown() override
    {
        GpuProgramParameters::SetDefaultTextureFunction(nullptr);
        SetGfxDevice(nullptr);
    }

    ShaderPropertySheet first{kMemShader};
    ShaderPropertySheet second{kMemShader};
    dynamic_array<uint8_t> out;
};
} // namespace

TEST_F(ValueBufferTest, EmptyLayoutIsTwelveBytes)
{
    GpuProgramParameters layout;
    layout.FinishLayout();
    layout.WriteAllValues(&first, &second, out, 0, nullptr, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF, 0, 0xFFFFFFFF}), Words(out));
    out.clear();
    layout.WriteSheetValues(first, out);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF, 0, 0xFFFFFFFF}), Words(out));
}

TEST_F(ValueBufferTest, ShortSheetArrayPadsWithZerosOrWritesOnlyWhatTheSheetHolds)
{
    FastPropertyName name("_Weights");
    const float values[2] = {1.5f, 2.5f};
    first.SetArrayProperty(name, ShaderPropertySheet::kFloatType, values, 4, 2);
    GpuProgramParameters layout;
    layout.AddVectorParam("_Weights", 0, 4, kShaderParamFloat, 1, -1, nullptr);
    layout.FinishLayout();

    layout.WriteAllValues(&first, nullptr, out, 0, nullptr, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{4u << 16 | 0, F(1.5f), F(2.5f), 0, 0, 0xFFFF, 0, 0xFFFFFFFF}), Words(out));
    EXPECT_LE(int32_t(out.size()), layout.GetValueBufferSize());
    out.clear();
    layout.WriteSheetValues(first, out);
    EXPECT_EQ((std::vector<uint32_t>{2u << 16 | 0, F(1.5f), F(2.5f), 0xFFFF, 0, 0xFFFFFFFF}), Words(out));
}

TEST_F(ValueBufferTest, MissingParametersGetDefaultsOnlyFromWriteAllValues)
{
    GpuProgramParameters layout;
    layout.AddVectorParam("_MissingVectors", 0, 2, kShaderParamFloat, 4, -1, nullptr);
    layout.AddMatrixParam("_MissingMatrix", 0, 2, kShaderParamFloat, 4, 4, -1, nullptr);
    layout.FinishLayout();
    layout.WriteAllValues(&first, &second, out, 0, nullptr, nullptr);
    std::vector<uint32_t> expected = {2u << 16 | 0, 0, 0, 0, 0, 0, 0, 0, 0, 2u << 16 | 1};
    for (int i = 0; i < 16; ++i)
        expected.push_back(i % 5 == 0 ? F(1.0f) : 0);
    for (int i = 0; i < 16; ++i)
        expected.push_back(0);
    expected.insert(expected.end(), {0xFFFF, 0, 0xFFFFFFFF});
    EXPECT_EQ(expected, Words(out));
    out.clear();
    layout.WriteSheetValues(first, out);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF, 0, 0xFFFFFFFF}), Words(out));
}

TEST_F(ValueBufferTest, FirstSheetWinsThenSecondThenBuiltins)
{
    TestGfxDevice device;
    SetGfxDevice(&device);
    device.GetBuiltinParamValues().vectors[kShaderVecProjectionParams] = Vector4f(7, 8, 9, 10);
    first.SetVector(FastPropertyName("_A"), Vector4f(1, 2, 3, 4), 0);
    second.SetVector(FastPropertyName("_A"), Vector4f(9, 9, 9, 9), 0);
    second.SetVector(FastPropertyName("_B"), Vector4f(5, 6, 7, 8), 0);
    GpuProgramParameters layout;
    layout.AddVectorParam("_A", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    layout.AddVectorParam("_B", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    layout.AddVectorParam("_ProjectionParams", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    layout.FinishLayout();
    GpuProgramPatchContext patches;
    layout.WriteAllValues(&first, &second, out, 100, &patches, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{1u << 16 | 0, F(1), F(2), F(3), F(4), 1u << 16 | 1, F(5), F(6), F(7), F(8),
                                     1u << 16 | 2, F(7), F(8), F(9), F(10), 0xFFFF, 0, 0xFFFFFFFF}),
              Words(out));
    // The first sheet's value is baked in; the second sheet's and the built-in are patched.
    ASSERT_EQ(2u, patches.vectors.size());
    EXPECT_EQ(FastPropertyName("_B").index, patches.vectors[0].name);
    EXPECT_EQ(100 + 24, patches.vectors[0].targetOffset);
    EXPECT_EQ(1, patches.vectors[0].count);
    EXPECT_EQ(kShaderVecProjectionParams, patches.vectors[1].sourceIndex);
    EXPECT_EQ(100 + 44, patches.vectors[1].targetOffset);
    EXPECT_EQ(2, patches.vectorTotal);
    EXPECT_TRUE(patches.floats.empty());
}

TEST_F(ValueBufferTest, TextureDimensionsAndFallThroughToTheDefaultCube)
{
    FastPropertyName cube("_Cube");
    first.SetTextureID(cube, 55, kTexDim2D, 0);
    FastPropertyName plain("_Plain");
    second.SetTextureID(plain, 66, kTexDim2D, 0);
    GpuProgramParameters layout;
    layout.AddTextureParam("_Cube", 3, 7, kTexDimCube, nullptr);
    layout.AddTextureParam("_Plain", 4, -1, kTexDimParamAny, nullptr);
    layout.FinishLayout();

    GpuProgramPatchContext patches;
    bool fallback = false;
    layout.WriteAllValues(&first, &second, out, 0, &patches, &fallback);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF, 2, 3, 7, 1000 + kTexDimCube, 4, uint32_t(-1), 66, 0xFFFFFFFF}),
              Words(out));
    EXPECT_TRUE(fallback);
    ASSERT_EQ(1u, patches.textures.size());
    EXPECT_EQ(plain.index, patches.textures[0].name);
    EXPECT_EQ(20, patches.textures[0].targetOffset);
    EXPECT_EQ(4, patches.textures[0].textureUnit);

    out.clear();
    layout.WriteSheetValues(first, out);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF, 0, 0xFFFFFFFF}), Words(out));
    out.clear();
    layout.WriteSheetValues(second, out);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF, 1, 4, uint32_t(-1), 66, 0xFFFFFFFF}), Words(out));
}

TEST_F(ValueBufferTest, BuffersAndConstantBufferKinds)
{
    first.SetBuffer(FastPropertyName("_Data"), 0x1234, 0);
    first.SetVector(FastPropertyName("_InstanceColor"), Vector4f(1, 1, 1, 1), 0);
    first.SetVector(FastPropertyName("_Ordinary"), Vector4f(2, 2, 2, 2), 0);
    GpuProgramParameters layout;
    layout.AddConstantBuffer("QuellinInstancingProps", 16, 0, GpuProgramParameters::kConstantBufferPerInstance);
    layout.AddVectorParam("_InstanceColor", 0, 0, kShaderParamFloat, 4, 0, nullptr);
    layout.AddConstantBuffer("Ordinary", 16, 1, GpuProgramParameters::kConstantBufferOrdinary);
    layout.AddVectorParam("_Ordinary", 0, 0, kShaderParamFloat, 4, 1, nullptr);
    layout.AddConstantBuffer("Stereo", 16, 2, GpuProgramParameters::kConstantBufferDeviceFilled);
    layout.AddVectorParam("_Ordinary", 0, 0, kShaderParamFloat, 4, 2, nullptr);
    layout.AddBufferParam("_Missing", 0, nullptr);
    layout.AddBufferParam("_Data", 1, nullptr);
    layout.FinishLayout();

    GpuProgramPatchContext patches;
    layout.WriteAllValues(&first, nullptr, out, 0, &patches, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF, 0xFFFF, 1u << 16, F(2), F(2), F(2), F(2), 0xFFFF, 0xFFFF, 0, 0, 0, 1,
                                     0x1234, 0xFFFFFFFF}),
              Words(out));
    ASSERT_EQ(1u, patches.buffers.size());
    EXPECT_EQ(-1, patches.buffers[0].sourceIndex);
    EXPECT_EQ(44, patches.buffers[0].targetOffset);

    out.clear();
    layout.WriteSheetValues(first, out);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF, 1u << 16, F(1), F(1), F(1), F(1), 0xFFFF, 1u << 16, F(2), F(2), F(2), F(2),
                                     0xFFFF, 0xFFFF, 0, 1, 0x1234, 0xFFFFFFFF}),
              Words(out));
}

TEST_F(ValueBufferTest, ApplyTextureBlockHandsTheBindingsToTheDevice)
{
    struct Recording : TestGfxDevice
    {
        std::vector<GfxTextureBinding> bound;
        int32_t stage = -1;
        void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) override
        {
            stage = shaderStage;
            bound.assign(textures, textures + count);
        }
    } device;
    const uint32_t block[] = {2, 0, 1, 10, 1, 2, 20, 0xFFFFFFFF};
    const uint8_t* end = ApplyTextureBlock(reinterpret_cast<const uint8_t*>(block), device, 2);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(block + 7), end);
    ASSERT_EQ(2u, device.bound.size());
    EXPECT_EQ(2, device.stage);
    EXPECT_EQ(20u, device.bound[1].texture);
    const uint32_t empty[] = {0, 0xFFFFFFFF};
    device.stage = -1;
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(empty + 1),
              ApplyTextureBlock(reinterpret_cast<const uint8_t*>(empty), device, 2));
    EXPECT_EQ(-1, device.stage);
}

TEST_F(ValueBufferTest, BuiltinTexturesComeFromTheDeviceAndArePatched)
{
    TestGfxDevice device;
    SetGfxDevice(&device);
    BuiltinTextureParam& entry = device.GetBuiltinParamValues().textures[0];
    entry.textureID = 77;
    entry.dimension = kTexDim2D;
    GpuProgramParameters layout;
    layout.AddTextureParam(GetBuiltinTextureName(0), 2, 5, kTexDim2D, nullptr);
    layout.FinishLayout();
    GpuProgramPatchContext patches;
    bool fallback = false;
    layout.WriteAllValues(&first, &second, out, 8, &patches, &fallback);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF, 1, 2, 5, 77, 0xFFFFFFFF}), Words(out));
    EXPECT_FALSE(fallback);
    ASSERT_EQ(1u, patches.textures.size());
    EXPECT_EQ(int32_t(0u | kBuiltinTextureNameTag), patches.textures[0].name);
    EXPECT_EQ(8 + 8, patches.textures[0].targetOffset);
    EXPECT_EQ(5, patches.textures[0].textureExtra);
}
