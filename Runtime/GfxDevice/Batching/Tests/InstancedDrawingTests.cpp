// Instanced draw submission of render-node runs and of property blocks, on the recording device.
#include <cstring>

#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/Batching/Tests/BatchTestSupport.h"
#include "Runtime/Shaders/GpuPrograms/InstancingLayout.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
const FastPropertyName kColor("_Color");
const FastPropertyName kGloss("_Glossiness");

float BaseInstance(const ShaderPropertySheet& sheet)
{
    const int32_t index = sheet.FindProperty(kSLPropQuellinBaseInstanceID, ShaderPropertySheet::kFloatType);
    return index >= 0 ? sheet.GetFloat(index) : -1.0f;
}

template<class T>
const T* ArrayOf(const ShaderPropertySheet& sheet, FastPropertyName name, ShaderPropertySheet::PropertyType type,
                 int32_t& count)
{
    count = 0;
    const int32_t index = sheet.FindProperty(name, type);
    return index >= 0 ? static_cast<const T*>(sheet.GetArrayValues(index, count)) : nullptr;
}

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, 0, 0));
    return m;
}
} // namespace

class InstancedTest : public BatchTest
{
public:
    void SetUp() override
    {
        BatchTest::SetUp();
        layout.maxInstances = 10;
        layout.hasObjectToWorld = true;
    }
    void TearDown() override
    {
        for (ShaderPropertySheet* sheet : sheets)
            sheet->Release(kMemShader);
        BatchTest::TearDown();
    }
    ShaderPropertySheet* Sheet()
    {
        sheets.push_back(new ShaderPropertySheet(kMemShader));
        return sheets.back();
    }
    void DrawNodes(const std::vector<RenderNodeBatchItem>& items)
    {
        DrawInstancedNodes(layout, queue, items.data(), uint32_t(items.size()), 1);
    }
    std::vector<uint32_t> InstanceCounts() const
    {
        std::vector<uint32_t> counts;
        for (const RecordingDynamicDevice::Draw& draw : device.draws)
            counts.push_back(draw.ranges[0].instanceCount);
        return counts;
    }
    std::vector<float> BaseInstances() const
    {
        std::vector<float> values;
        for (const auto& sheet : device.copiedSheets)
            values.push_back(BaseInstance(*sheet));
        return values;
    }

    InstancingLayout layout;
    std::vector<ShaderPropertySheet*> sheets;
};

TEST_F(InstancedTest, FullBatchesStartNewInstanceSheetsAndDraws)
{
    Mesh* mesh = MakeMesh(4, 6);
    std::vector<RenderNodeBatchItem> items;
    for (uint32_t i = 0; i < 5; ++i)
        items.push_back({AddNode(mesh, Translation(float(i))), 0});
    layout.maxInstances = 2;
    DrawNodes(items);
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 1}), InstanceCounts());
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f}), BaseInstances());
    ASSERT_EQ(3u, device.sharedSheets.size());
    // The third batch holds the fifth node's matrix at its first position.
    int32_t count = 0;
    const auto* worlds = ArrayOf<Matrix4x4f>(*device.sharedSheets[2], kSLPropQuellinObjectToWorldArray,
                                             ShaderPropertySheet::kMatrixType, count);
    ASSERT_NE(nullptr, worlds);
    EXPECT_EQ(1, count);
    EXPECT_FLOAT_EQ(4.0f, worlds[0].Get(0, 3));
}

TEST_F(InstancedTest, AnotherSubMeshIsAnotherDrawOfTheSameBatch)
{
    Mesh* mesh = MakeCombined(2, 4, 6);
    for (uint32_t i = 0; i < 4; ++i)
        AddNode(mesh, Translation(float(i)));
    DrawNodes({{0, 0}, {1, 0}, {2, 1}, {3, 1}});
    EXPECT_EQ((std::vector<uint32_t>{2, 2}), InstanceCounts());
    EXPECT_EQ((std::vector<float>{0.5f, 2.5f}), BaseInstances());
    EXPECT_EQ(1u, device.sharedSheets.size());
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, device.draws[1].ranges[0].firstIndexByte);
}

TEST_F(InstancedTest, RunsOfDifferentSheetLayoutsFillOneBatchAtTheirPositions)
{
    layout.properties.push_back({kColor, InstancingLayout::kPerInstanceVector});
    layout.perInstancePropertyCount = 1;
    layout.bytesPerInstance = 16 + 64;
    Mesh* mesh = MakeMesh(4, 6);
    for (uint32_t i = 0; i < 4; ++i)
    {
        RenderNode& node = Node(AddNode(mesh));
        ShaderPropertySheet* sheet = Sheet();
        if (i >= 2)
            sheet->SetFloat(kGloss, 0, 0.25f); // another layout: the colour sits at another offset
        sheet->SetVector(kColor, Vector4f(float(i), 0, 0, 1), 0);
        node.rendererData.m_CustomProperties = sheet;
    }
    DrawNodes({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    EXPECT_EQ((std::vector<uint32_t>{4}), InstanceCounts());
    ASSERT_EQ(1u, device.sharedSheets.size());
    int32_t count = 0;
    const auto* colors = ArrayOf<Vector4f>(*device.sharedSheets[0], kColor, ShaderPropertySheet::kVectorType, count);
    ASSERT_EQ(4, count);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(float(i), colors[i].x) << i;
    for (uint32_t i = 0; i < 4; ++i)
        Node(i).rendererData.m_CustomProperties = nullptr;
}

TEST_F(InstancedTest, WorldToObjectFollowsObjectToWorldAndLODFadeIsQuantised)
{
    layout.hasWorldToObject = true;
    layout.hasLODFade = true;
    Mesh* mesh = MakeMesh(4, 6);
    const float fades[3] = {0.5f, 1.0f, -0.25f};
    for (uint32_t i = 0; i < 3; ++i)
        Node(AddNode(mesh, Translation(float(i + 1)))).lodFade = fades[i];
    DrawNodes({{0, 0}, {1, 0}, {2, 0}});
    ASSERT_EQ(1u, device.sharedSheets.size());
    const ShaderPropertySheet& sheet = *device.sharedSheets[0];
    int32_t count = 0;
    const auto* fade = ArrayOf<float>(sheet, kSLPropQuellinLODFadeArray, ShaderPropertySheet::kFloatType, count);
    ASSERT_EQ(3, count);
    EXPECT_FLOAT_EQ(0.5f, fade[0]);
    EXPECT_FLOAT_EQ(0.9375f, fade[1]);
    EXPECT_FLOAT_EQ(0.25f, fade[2]);
    const auto* inverse =
        ArrayOf<Matrix4x4f>(sheet, kSLPropQuellinWorldToObjectArray, ShaderPropertySheet::kMatrixType, count);
    ASSERT_EQ(3, count);
    EXPECT_FLOAT_EQ(-2.0f, inverse[1].Get(0, 3));
}

TEST_F(InstancedTest, OddNegativeScaleGetsADrawOfItsOwn)
{
    Mesh* mesh = MakeMesh(4, 6);
    AddNode(mesh);
    Node(AddNode(mesh)).rendererData.m_TransformType = 4;
    AddNode(mesh);
    DrawNodes({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1}), InstanceCounts());
    EXPECT_EQ((std::vector<bool>{false, true, false}), device.windings);
    EXPECT_EQ((std::vector<float>{0.5f, 1.5f, 2.5f}), BaseInstances());
}

TEST_F(InstancedTest, BatchKeysSplitDrawsAndOutsideItemsAreRefused)
{
    Mesh* mesh = MakeMesh(4, 6);
    AddNode(mesh);
    Node(AddNode(mesh)).meshBatchingID = 7;
    DrawNodes({{0, 0}, {1, 0}});
    EXPECT_EQ((std::vector<uint32_t>{1, 1}), InstanceCounts());
    device.draws.clear();
    LogRecorder log;
    DrawNodes({{0, 0}, {5, 0}});
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(1u, log.Count(kLogTypeError, "outside its queue"));
}

TEST_F(InstancedTest, BlocksSplitIntoBatchesOfMaxInstances)
{
    layout.maxInstances = 500;
    layout.properties.push_back({kColor, InstancingLayout::kPerInstanceVector});
    struct Case
    {
        uint32_t matrices;
        uint32_t colors;
        std::vector<uint32_t> instances;
        size_t warnings;
    } cases[] = {
        {1000, 1000, {500, 500}, 0},
        {1001, 1001, {500, 500, 1}, 0},
        {0, 0, {}, 0},
        {1000, 600, {500, 100}, 1}, // the colours hold 600: only those are drawn
    };
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
    const InstancedMeshDrawData mesh = {nullptr, nullptr, 0, nullptr};
    for (const Case& c : cases)
    {
        device.draws.clear();
        device.copiedSheets.clear();
        ShaderPropertySheet block(kMemTempAlloc);
        std::vector<Matrix4x4f> worlds(c.matrices);
        for (uint32_t i = 0; i < c.matrices; ++i)
            worlds[i].SetTranslate(Vector3f(float(i), 0, 0));
        if (c.matrices > 0)
            block.SetArrayProperty(kSLPropQuellinObjectToWorldArray, ShaderPropertySheet::kMatrixType, worlds.data(),
                                   64, c.matrices);
        std::vector<Vector4f> colors(c.colors, Vector4f(1, 0, 0, 1));
        if (c.colors > 0)
            block.SetArrayProperty(kColor, ShaderPropertySheet::kVectorType, colors.data(), 16, c.colors);
        LogRecorder log;
        DrawMeshInstancedFromBlock(layout, block, mesh, range, 1);
        EXPECT_EQ(c.instances, InstanceCounts()) << c.matrices;
        EXPECT_EQ(c.warnings, log.Count(kLogTypeWarning, "fewer instances")) << c.matrices;
        // One base-instance sheet of 0 serves every batch of the command.
        EXPECT_EQ((std::vector<float>{0.0f}), BaseInstances()) << c.matrices;
    }
}

TEST_F(InstancedTest, LaterBlockBatchesCarryTheirSliceOfTheArrays)
{
    layout.maxInstances = 4;
    layout.hasWorldToObject = true;
    ShaderPropertySheet block(kMemTempAlloc);
    std::vector<Matrix4x4f> worlds(6);
    for (uint32_t i = 0; i < 6; ++i)
        worlds[i].SetTranslate(Vector3f(float(i), 0, 0));
    block.SetArrayProperty(kSLPropQuellinObjectToWorldArray, ShaderPropertySheet::kMatrixType, worlds.data(), 64, 6);
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
    DrawMeshInstancedFromBlock(layout, block, {nullptr, nullptr, 0, nullptr}, range, 1);
    EXPECT_EQ((std::vector<uint32_t>{4, 2}), InstanceCounts());
    // The block itself, the first batch's inverses, then the second batch's own sheet.
    ASSERT_EQ(3u, device.sharedSheets.size());
    int32_t count = 0;
    const auto* second = ArrayOf<Matrix4x4f>(*device.sharedSheets[2], kSLPropQuellinObjectToWorldArray,
                                             ShaderPropertySheet::kMatrixType, count);
    ASSERT_EQ(2, count);
    EXPECT_FLOAT_EQ(4.0f, second[0].Get(0, 3));
    const auto* inverse = ArrayOf<Matrix4x4f>(*device.sharedSheets[2], kSLPropQuellinWorldToObjectArray,
                                              ShaderPropertySheet::kMatrixType, count);
    ASSERT_EQ(2, count);
    EXPECT_FLOAT_EQ(-5.0f, inverse[1].Get(0, 3));
}
