#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GlobalShaderProperties.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
bool Linear()
{
    return true;
}

// Each test chooses the project's colour space; gamma unless it says otherwise.
class ShaderPropertySheetTest : public testing::Test
{
protected:
    void TearDown() override { SetActiveColorSpaceIsLinearFunction(nullptr); }
    static void UseLinear() { SetActiveColorSpaceIsLinearFunction(&Linear); }

    static float StoredFloat(const ShaderPropertySheet& sheet, FastPropertyName name)
    {
        float value;
        std::memcpy(&value, sheet.GetValueBuffer() + sheet.FindFloat(name), 4);
        return value;
    }
    static Vector4f StoredVector(const ShaderPropertySheet& sheet, FastPropertyName name)
    {
        Vector4f value;
        std::memcpy(&value, sheet.GetValueBuffer() + sheet.FindVector(name), 16);
        return value;
    }
    static Vector4f StoredVector(const ShaderPropertySheet& sheet, const char* name)
    {
        return StoredVector(sheet, FastPropertyName(name));
    }

    ShaderPropertySheet sheet{kMemShader};
};

const FastPropertyName kGloss("_TestGloss");
const FastPropertyName kColor("_TestColor");
const FastPropertyName kMainTex("_TestMainTex");
const FastPropertyName kCube("_TestCube");
const FastPropertyName kMatrix("_TestMatrix");

TEST_F(ShaderPropertySheetTest, ColoursAreStoredLinearInLinearSpaceAndReadBackInGamma)
{
    UseLinear();
    sheet.SetFloat(kGloss, ShaderPropertySheet::kColorValue, 0.5f);
    EXPECT_NEAR(StoredFloat(sheet, kGloss), 0.2140411f, 1e-6f);
    EXPECT_NEAR(sheet.GetFloat(sheet.FindProperty(kGloss, ShaderPropertySheet::kFloatType)), 0.5f, 1e-6f);

    sheet.SetVector(kColor, Vector4f(0.5f, 1.0f, 2.0f, 0.5f), ShaderPropertySheet::kColorValue);
    const Vector4f stored = StoredVector(sheet, kColor);
    EXPECT_NEAR(stored.x, 0.2140411f, 1e-6f);
    EXPECT_EQ(stored.y, 1.0f);
    EXPECT_NEAR(stored.z, std::pow(2.0f, 2.2f), 1e-5f);
    EXPECT_EQ(stored.w, 0.5f); // alpha is never converted
    const Vector4f back = sheet.GetVector(sheet.FindProperty(kColor, ShaderPropertySheet::kVectorType));
    EXPECT_NEAR(back.x, 0.5f, 1e-5f);
    EXPECT_NEAR(back.z, 2.0f, 1e-5f);

    // A later set without the flag still converts: the flag stays with the property.
    sheet.SetFloat(kGloss, 0, 0.5f);
    EXPECT_NEAR(StoredFloat(sheet, kGloss), 0.2140411f, 1e-6f);
    // Plain values are never converted.
    const FastPropertyName plain("_TestPlain");
    sheet.SetFloat(plain, 0, 0.5f);
    EXPECT_EQ(StoredFloat(sheet, plain), 0.5f);
}

TEST_F(ShaderPropertySheetTest, ColoursAreStoredAsGivenInGammaSpace)
{
    sheet.SetFloat(kGloss, ShaderPropertySheet::kColorValue, 0.5f);
    sheet.SetVector(kColor, Vector4f(0.5f, 0.25f, 2.0f, 1.0f), ShaderPropertySheet::kColorValue);
    EXPECT_EQ(StoredFloat(sheet, kGloss), 0.5f);
    EXPECT_EQ(StoredVector(sheet, kColor).z, 2.0f);
    EXPECT_EQ(sheet.GetDescriptor(sheet.FindProperty(kColor, ShaderPropertySheet::kVectorType)) &
                  ShaderPropertySheet::kColorFlag,
              ShaderPropertySheet::kColorFlag);
}

TEST_F(ShaderPropertySheetTest, SetVectorComponentAddsTheDefaultThenSetsOneComponent)
{
    sheet.SetVectorComponent(kColor, 2, Vector4f(1, 2, 3, 4), 0, 9.0f);
    const Vector4f stored = StoredVector(sheet, kColor);
    EXPECT_EQ(stored.x, 1.0f);
    EXPECT_EQ(stored.z, 9.0f);
    EXPECT_EQ(stored.w, 4.0f);
    LogRecorder log;
    sheet.SetVectorComponent(kColor, 4, Vector4f(), 0, 1.0f);
    sheet.SetVectorComponent(kColor, -1, Vector4f(), 0, 1.0f);
    EXPECT_EQ(log.Count(kLogTypeError, "component"), 2u);
    EXPECT_EQ(StoredVector(sheet, kColor).w, 4.0f);
}

TEST_F(ShaderPropertySheetTest, SetTextureAddsTheRecordAndItsThreeAuxiliaryVectors)
{
    ShaderTextureInfo info;
    info.textureID = 17;
    info.alternativeID = 18;
    info.dimension = 2;
    info.dataWidth = 256;
    info.dataHeight = 64;
    info.surfaceWidth = 512;
    info.surfaceHeight = 128;
    info.texelSizeX = 1.0f / 256;
    info.texelSizeY = 1.0f / 64;
    info.usageMode = 2;
    sheet.SetTexture(kMainTex, &info);

    const int32_t index = sheet.FindProperty(kMainTex, ShaderPropertySheet::kTextureType);
    ASSERT_GE(index, 0);
    const ShaderPropertySheet::TextureRecord& record = sheet.GetTextureRecord(index);
    EXPECT_EQ(record.textureID, 17);
    EXPECT_EQ(record.dimension, 2);
    EXPECT_EQ(record.requiredDimension, 1);
    EXPECT_EQ(record.defaultName, -1);
    EXPECT_EQ(
        sheet.GetRangeEnd(ShaderPropertySheet::kVectorType) - sheet.GetRangeBegin(ShaderPropertySheet::kVectorType), 3);

    const char* suffixes[] = {"_ST", "_TexelSize", "_HDR"};
    for (int which = 0; which < 3; ++which)
    {
        const int32_t vector =
            sheet.GetTextureAuxVectorIndex(index, static_cast<ShaderPropertySheet::AuxVector>(which));
        ASSERT_GE(vector, 0);
        EXPECT_EQ(std::string(sheet.GetName(vector).GetName()), std::string("_TestMainTex") + suffixes[which]);
        EXPECT_TRUE(sheet.GetDescriptor(vector) & ShaderPropertySheet::kAuxiliaryFlag);
    }
    const Vector4f st = StoredVector(sheet, "_TestMainTex_ST");
    EXPECT_EQ(st, Vector4f(1, 1, 0, 0));
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_TexelSize"), Vector4f(1.0f / 256, 1.0f / 64, 256, 64));
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_HDR"), GetTextureDecodeValues(2, false));

    // The render loops' form takes the alternative identifier and the surface size.
    const float scale[2] = {2, 2};
    const float offset[2] = {0.5f, 0};
    sheet.SetTextureFull(kMainTex, &info, scale, offset);
    EXPECT_EQ(sheet.GetTextureRecord(index).textureID, 18);
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_TexelSize").z, 512.0f);
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_ST"), Vector4f(2, 2, 0.5f, 0));

    // No texture: cleared record and neutral vectors, scale and offset untouched.
    sheet.SetTexture(kMainTex, nullptr);
    EXPECT_EQ(sheet.GetTextureRecord(index).textureID, 0);
    EXPECT_EQ(sheet.GetTextureRecord(index).dimension, 0);
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_TexelSize"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_HDR"), GetTextureDecodeValues(0, false));
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_ST"), Vector4f(2, 2, 0.5f, 0));
}

TEST_F(ShaderPropertySheetTest, AddingEarlierRangesKeepsTextureAuxiliaryIndicesValid)
{
    sheet.SetTexture2DByID(kMainTex, 5, 32, 16, 1.0f / 32, 1.0f / 16);
    sheet.SetVector(kColor, Vector4f(1, 2, 3, 4), 0);
    sheet.SetFloat(kGloss, 0, 0.25f);
    sheet.SetMatrix(kMatrix, Matrix4x4f::identity, 0);
    sheet.SetTexture2DByID(kCube, 6, 8, 8, 0.125f, 0.125f);
    sheet.SetFloat(FastPropertyName("_TestAnother"), 0, 1.0f);

    for (FastPropertyName texture : {kMainTex, kCube})
    {
        const int32_t index = sheet.FindProperty(texture, ShaderPropertySheet::kTextureType);
        ASSERT_GE(index, 0);
        const int32_t texel = sheet.GetTextureAuxVectorIndex(index, ShaderPropertySheet::kAuxTexelSize);
        ASSERT_GE(texel, 0);
        EXPECT_EQ(std::string(sheet.GetName(texel).GetName()), std::string(texture.GetName()) + "_TexelSize");
    }
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_TexelSize"), Vector4f(1.0f / 32, 1.0f / 16, 32, 16));
    EXPECT_EQ(StoredVector(sheet, kColor), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(StoredFloat(sheet, kGloss), 0.25f);
    // The ranges stay in type order.
    for (int t = 0; t < ShaderPropertySheet::kTypeCount; ++t)
        EXPECT_LE(sheet.GetRangeBegin(static_cast<ShaderPropertySheet::PropertyType>(t)),
                  sheet.GetRangeEnd(static_cast<ShaderPropertySheet::PropertyType>(t)));
}

TEST_F(ShaderPropertySheetTest, AssigningAWrongDimensionLogsAndStoresAnyway)
{
    sheet.AddTexture(kMainTex, "bump", 2);
    const int32_t index = sheet.FindProperty(kMainTex, ShaderPropertySheet::kTextureType);
    EXPECT_EQ(sheet.GetTextureRecord(index).defaultName, FastPropertyName::GetIndex("bump"));
    LogRecorder log;
    sheet.SetTextureID(kMainTex, 9, 4, 0);
    EXPECT_EQ(log.Count(kLogTypeError,
                        "Error assigning cubemap texture to 2D texture property '_TestMainTex': Dimensions must match"),
              1u);
    EXPECT_EQ(sheet.GetTextureRecord(index).textureID, 9);
    // Clearing (identifier and dimension 0) and the matching dimension are quiet.
    sheet.SetTextureID(kMainTex, 0, 0, 0);
    sheet.SetTextureID(kMainTex, 9, 2, 0);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(ShaderPropertySheetTest, ScaleAndOffsetNearTheIdentitySnapToIt)
{
    struct Case
    {
        float scale[2];
        float offset[2];
        Vector4f stored;
    };
    const Case cases[] = {
        {{1.0000005f, 0.9999995f}, {0, 0}, Vector4f(1, 1, 0, 0)},
        {{1.0000005f, 2.0f}, {0, 0}, Vector4f(1.0000005f, 2, 0, 0)},
        {{1, 1}, {0.0000005f, -0.0000005f}, Vector4f(1, 1, 0, 0)},
        {{1, 1}, {0.0000005f, 0.5f}, Vector4f(1, 1, 0.0000005f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        sheet.SetTextureScaleAndOffset(kMainTex, c.scale, c.offset);
        EXPECT_EQ(StoredVector(sheet, "_TestMainTex_ST"), c.stored);
    }
    sheet.SetTextureScaleOffsetComponent(kMainTex, 0, 3.0f);
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_ST"), Vector4f(3, 1, 0.0000005f, 0.5f));
}

TEST_F(ShaderPropertySheetTest, ArraysAreCappedAt1023WithTheirWarnings)
{
    LogRecorder log;
    const FastPropertyName weights("_TestWeights");
    std::vector<float> values(2000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    const int32_t index =
        sheet.SetArrayProperty(weights, ShaderPropertySheet::kFloatType, values.data(), 4, values.size());
    ASSERT_GE(index, 0);
    EXPECT_EQ(
        log.Count(kLogTypeWarning, "Property (_TestWeights) exceeds maximum allowed array size (2000). Cap to (1023)."),
        1u);
    int32_t count = 0;
    const float* stored = static_cast<const float*>(sheet.GetArrayValues(index, count));
    ASSERT_EQ(count, 1023);
    EXPECT_EQ(stored[1022], 1022.0f);

    std::vector<float> more(1500, 7.0f);
    EXPECT_EQ(sheet.SetArrayProperty(weights, ShaderPropertySheet::kFloatType, more.data(), 4, more.size()), index);
    EXPECT_EQ(log.Count(kLogTypeWarning,
                        "Property (_TestWeights) exceeds previous array size (1500 vs 1023). Cap to previous size."),
              1u);
    stored = static_cast<const float*>(sheet.GetArrayValues(index, count));
    EXPECT_EQ(stored[1022], 7.0f);
    EXPECT_EQ(sheet.GetValueBufferSize(), 1023u * 4);

    // A shorter set writes its elements and leaves the rest; null values write zeros.
    EXPECT_EQ(sheet.SetArrayProperty(weights, ShaderPropertySheet::kFloatType, nullptr, 4, 2), index);
    stored = static_cast<const float*>(sheet.GetArrayValues(index, count));
    EXPECT_EQ(stored[0], 0.0f);
    EXPECT_EQ(stored[2], 7.0f);

    EXPECT_EQ(sheet.AddArrayProperty(FastPropertyName("_TestBig"), ShaderPropertySheet::kVectorType, 5000), 1);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Property (_TestBig) exceeds maximum allowed array size (5000)"), 1u);
    EXPECT_EQ(sheet.AddArrayProperty(FastPropertyName("_TestBig"), ShaderPropertySheet::kVectorType, 2), 1);
    EXPECT_EQ(sheet.GetArrayValues(1, count), sheet.GetValuePtr(1));
    EXPECT_EQ(count, 1023);

    // Nothing, and no crash, for count 0 or a size that is not the type's.
    EXPECT_EQ(sheet.SetArrayProperty(weights, ShaderPropertySheet::kFloatType, values.data(), 4, 0), -1);
    EXPECT_EQ(sheet.SetArrayProperty(kColor, ShaderPropertySheet::kVectorType, values.data(), 12, 3), -1);
    EXPECT_EQ(sheet.AddArrayProperty(kMainTex, ShaderPropertySheet::kTextureType, 3), -1);
    EXPECT_EQ(sheet.GetPropertyCount(), 2);
    // A plain property has no array values.
    sheet.SetFloat(kGloss, 0, 1.0f);
    EXPECT_EQ(sheet.GetValuePtr(sheet.FindProperty(kGloss, ShaderPropertySheet::kFloatType)), nullptr);
}

TEST_F(ShaderPropertySheetTest, HashFollowsContentAndCopiesKeepIt)
{
    EXPECT_EQ(sheet.ComputeHash(), 0u);
    ShaderPropertySheet other(kMemShader);
    for (ShaderPropertySheet* s : {&sheet, &other})
    {
        s->SetFloat(kGloss, 0, 0.5f);
        s->SetVector(kColor, Vector4f(1, 2, 3, 4), 0);
        s->SetTexture2DByID(kMainTex, 3, 4, 4, 0.25f, 0.25f);
    }
    const uint32_t hash = sheet.ComputeHash();
    EXPECT_NE(hash, 0u);
    EXPECT_EQ(other.ComputeHash(), hash);
    EXPECT_EQ(other.GetLayoutHash(), sheet.GetLayoutHash());

    other.SetFloat(kGloss, 0, 0.75f);
    EXPECT_NE(other.ComputeHash(), hash);
    EXPECT_EQ(other.GetLayoutHash(), sheet.GetLayoutHash()); // same names and layout

    ShaderPropertySheet copy(kMemTempAlloc, sheet);
    EXPECT_EQ(copy.GetHash(), hash);
    EXPECT_EQ(copy.ComputeHash(), hash);
    other.CopyFrom(sheet);
    EXPECT_EQ(other.ComputeHash(), hash);
    // The copy is independent.
    copy.SetFloat(kGloss, 0, 9.0f);
    EXPECT_EQ(StoredFloat(sheet, kGloss), 0.5f);

    sheet.Clear(true);
    EXPECT_EQ(sheet.GetPropertyCount(), 0);
    EXPECT_EQ(sheet.GetHash(), 0u);
    EXPECT_EQ(sheet.FindFloat(kGloss), -1);
    EXPECT_FALSE(sheet.HasProperty(kColor));
    EXPECT_TRUE(other.HasProperty(kColor));
}

TEST_F(ShaderPropertySheetTest, FlattenedFormReadsBackAsAViewAndDamagedBlocksAreRefused)
{
    sheet.SetFloat(kGloss, 0, 0.5f);
    sheet.SetMatrix(kMatrix, Matrix4x4f::identity, 0);
    sheet.SetTexture2DByID(kMainTex, 3, 4, 4, 0.25f, 0.25f);
    sheet.SetBuffer(FastPropertyName("_TestBuffer"), 42, 0);
    sheet.ComputeHash();
    const size_t n = sheet.GetPropertyCount();
    const size_t size = sheet.GetFlatSize();
    EXPECT_EQ(size, sheet.GetValueBufferSize() + 8 * n + 32);

    std::vector<uint32_t> block((size + 3) / 4);
    sheet.WriteFlat(block.data());
    ShaderPropertySheet view(kMemShader);
    ASSERT_TRUE(view.ReadFlatView(block.data(), size));
    EXPECT_EQ(view.GetHash(), sheet.GetHash());
    EXPECT_EQ(view.GetPropertyCount(), sheet.GetPropertyCount());
    EXPECT_EQ(view.GetFloat(view.FindProperty(kGloss, ShaderPropertySheet::kFloatType)), 0.5f);
    EXPECT_EQ(view.GetBuffer(view.FindProperty(FastPropertyName("_TestBuffer"), ShaderPropertySheet::kBufferType)),
              42u);
    EXPECT_EQ(view.ComputeHash(), sheet.GetHash());
    // A view is read-only: setters refuse instead of writing into the borrowed block.
    {
        LogRecorder log;
        view.SetFloat(FastPropertyName("_TestNew"), 0, 1.0f);
        view.SetFloat(kGloss, 0, 2.0f);
        view.SetVector(kColor, Vector4f(1, 1, 1, 1), 0);
        view.SetTexture2DByID(kMainTex, 8, 2, 2, 0.5f, 0.5f);
        EXPECT_EQ(log.Count(kLogTypeError, "read-only view"), 4u);
        EXPECT_EQ(view.GetPropertyCount(), sheet.GetPropertyCount());
        EXPECT_EQ(view.GetFloat(view.FindProperty(kGloss, ShaderPropertySheet::kFloatType)), 0.5f);
        EXPECT_EQ(view.GetTextureRecord(view.FindProperty(kMainTex, ShaderPropertySheet::kTextureType)).textureID, 3);
    }

    LogRecorder log;
    size_t refused = 0;
    for (size_t cut = 0; cut < size; cut += 4)
        refused += view.ReadFlatView(block.data(), cut) ? 0 : 1;
    EXPECT_GT(refused, 0u);
    // Bounds that run backwards or past the block, and descriptors pointing outside the values.
    std::vector<uint32_t> damaged = block;
    damaged[5] = 0x7FFFFFFF;
    EXPECT_FALSE(view.ReadFlatView(damaged.data(), size));
    damaged = block;
    damaged[2] = 0;
    EXPECT_FALSE(view.ReadFlatView(damaged.data(), size));
    damaged = block;
    damaged[6 + n] = 0x000FFFFF;
    EXPECT_FALSE(view.ReadFlatView(damaged.data(), size));
    EXPECT_FALSE(view.ReadFlatView(nullptr, size));
    EXPECT_EQ(view.GetPropertyCount(), 0);
    EXPECT_GE(log.Count(kLogTypeError, "damaged"), 4u);
}

TEST_F(ShaderPropertySheetTest, ValuesBeyondOneMebibyteAreRefused)
{
    LogRecorder log;
    int added = 0;
    for (int i = 0; i < 1100; ++i)
        added += sheet.AddArrayProperty(FastPropertyName(("_TestHuge" + std::to_string(i)).c_str()),
                                        ShaderPropertySheet::kMatrixType, 16) >= 0;
    EXPECT_EQ(added, 1024);
    EXPECT_EQ(sheet.GetValueBufferSize(), 1024u * 1024u);
    EXPECT_EQ(log.Count(kLogTypeError, "at most 1 MiB"), 1100u - 1024u);
}

TEST_F(ShaderPropertySheetTest, CopyTextureFromTakesTheRecordAndTheAuxiliaryVectors)
{
    ShaderPropertySheet source(kMemShader);
    source.SetFloat(kGloss, 0, 1.0f);
    source.AddTexture(kMainTex, "white", 2);
    source.SetTexture2DByID(kMainTex, 12, 64, 32, 1.0f / 64, 1.0f / 32);
    const float scale[2] = {4, 4};
    const float offset[2] = {0.25f, 0.5f};
    source.SetTextureScaleAndOffset(kMainTex, scale, offset);

    sheet.SetVector(kColor, Vector4f(1, 1, 1, 1), 0);
    sheet.CopyTextureFrom(kMainTex, source);
    const int32_t index = sheet.FindProperty(kMainTex, ShaderPropertySheet::kTextureType);
    ASSERT_GE(index, 0);
    const ShaderPropertySheet::TextureRecord& record = sheet.GetTextureRecord(index);
    EXPECT_EQ(record.textureID, 12);
    EXPECT_EQ(record.requiredDimension, 2);
    EXPECT_EQ(record.defaultName, FastPropertyName::GetIndex("white"));
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_ST"), Vector4f(4, 4, 0.25f, 0.5f));
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    const int32_t st = sheet.GetTextureAuxVectorIndex(index, ShaderPropertySheet::kAuxScaleOffset);
    EXPECT_EQ(st, -1); // found again by name on next use
    sheet.SetTextureScaleOffsetComponent(kMainTex, 1, 8.0f);
    EXPECT_EQ(StoredVector(sheet, "_TestMainTex_ST"), Vector4f(4, 8, 0.25f, 0.5f));
    EXPECT_EQ(
        sheet.GetRangeEnd(ShaderPropertySheet::kVectorType) - sheet.GetRangeBegin(ShaderPropertySheet::kVectorType), 4);
    // A name the source does not hold copies nothing.
    sheet.CopyTextureFrom(kCube, source);
    EXPECT_EQ(sheet.FindTexture(kCube), -1);
}

TEST_F(ShaderPropertySheetTest, CommitPendingSortsValuesIntoContiguousRanges)
{
    DynamicPropertySheet dynamic(kMemShader);
    dynamic.SetMatrix(kMatrix, Matrix4x4f::identity, 0);
    dynamic.SetTexture2DByID(kMainTex, 3, 4, 4, 0.25f, 0.25f);
    dynamic.SetFloat(kGloss, 0, 1.0f);
    EXPECT_FALSE(dynamic.HasPendingProperties());

    const FastPropertyName v1("_TestPendingV1"), f1("_TestPendingF1"), v2("_TestPendingV2"), m1("_TestPendingM1");
    dynamic.AddPendingVector(v1, Vector4f(1, 2, 3, 4));
    dynamic.AddPendingFloat(f1, 5.0f);
    dynamic.AddPendingVector(v2, Vector4f(6, 7, 8, 9));
    dynamic.AddPendingMatrix(m1, Matrix4x4f::identity);
    EXPECT_TRUE(dynamic.HasPendingProperties());
    dynamic.CommitPending();
    EXPECT_FALSE(dynamic.HasPendingProperties());

    struct Expected
    {
        ShaderPropertySheet::PropertyType type;
        std::vector<FastPropertyName> names;
    };
    const Expected ranges[] = {
        {ShaderPropertySheet::kFloatType, {kGloss, f1}},
        {ShaderPropertySheet::kVectorType,
         {FastPropertyName("_TestMainTex_ST"), FastPropertyName("_TestMainTex_TexelSize"),
          FastPropertyName("_TestMainTex_HDR"), v1, v2}},
        {ShaderPropertySheet::kMatrixType, {kMatrix, m1}},
        {ShaderPropertySheet::kTextureType, {kMainTex}},
        {ShaderPropertySheet::kBufferType, {}},
    };
    for (const Expected& range : ranges)
    {
        SCOPED_TRACE(range.type);
        ASSERT_EQ(dynamic.GetRangeEnd(range.type) - dynamic.GetRangeBegin(range.type),
                  static_cast<int32_t>(range.names.size()));
        for (size_t i = 0; i < range.names.size(); ++i)
            EXPECT_EQ(dynamic.GetName(dynamic.GetRangeBegin(range.type) + static_cast<int32_t>(i)), range.names[i]);
    }
    EXPECT_EQ(dynamic.GetFloat(dynamic.FindProperty(f1, ShaderPropertySheet::kFloatType)), 5.0f);
    EXPECT_EQ(dynamic.GetVector(dynamic.FindProperty(v2, ShaderPropertySheet::kVectorType)), Vector4f(6, 7, 8, 9));
    // The texture's auxiliary indices count within the vector range, which only grew at its end.
    const int32_t texture = dynamic.FindProperty(kMainTex, ShaderPropertySheet::kTextureType);
    EXPECT_EQ(dynamic.GetName(dynamic.GetTextureAuxVectorIndex(texture, ShaderPropertySheet::kAuxHDR)),
              FastPropertyName("_TestMainTex_HDR"));
    // Values still pending when the sheet is cleared are dropped with it.
    dynamic.AddPendingFloat(f1, 1.0f);
    dynamic.Clear(true);
    EXPECT_EQ(dynamic.GetPropertyCount(), 0);
    EXPECT_FALSE(dynamic.HasPendingProperties());
    dynamic.CommitPending();
    EXPECT_EQ(dynamic.GetPropertyCount(), 0);
}

TEST(GlobalShaderProperties, CreateGetAndDestroy)
{
    EXPECT_EQ(GetGlobalShaderProperties(), nullptr);
    CreateGlobalShaderProperties();
    ShaderPropertySheet* sheet = GetGlobalShaderProperties();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetPropertyCount(), 0);
    sheet->SetFloat(kGloss, 0, 2.0f);
    CreateGlobalShaderProperties(); // keeps the first
    EXPECT_EQ(GetGlobalShaderProperties(), sheet);
    DestroyGlobalShaderProperties();
    EXPECT_EQ(GetGlobalShaderProperties(), nullptr);
    DestroyGlobalShaderProperties();
}
} // namespace
