#include "Runtime/Shaders/SerializedShader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/ShaderTestClasses.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// A small shader touching the format's traps: string padding, an odd-length keyword list, a
// one-channel record and a constant buffer (matrices before vectors).
void FillSmallShader(SerializedShader& parsed)
{
    parsed.m_Name = "Test/Golden";
    SerializedProperty color;
    color.m_Name = "_C";
    color.m_Type = kSerializedPropertyColor;
    color.m_DefValue[0] = 1.0f;
    parsed.m_PropInfo.m_Props.push_back(color);

    SerializedSubShader subShader;
    subShader.m_Tags.Set("Queue", "Transparent");
    subShader.m_LOD = 100;
    SerializedPass pass;
    pass.m_State.m_Name = "P";
    pass.m_ProgramMask = 2;
    SerializedSubProgram variant;
    variant.m_BlobIndex = 0;
    variant.AddChannelBinding(0, 0);
    variant.keywords.Enable(ShaderKeywordMap::Create("K"));
    variant.m_GpuProgramType = 4;
    variant.AddVectorParam("A", 0, 0, 0, 4);
    variant.AddVectorParam("B", 1, 0, 0, 4);
    variant.AddConstantBuffer("CB", 80);
    variant.AddVectorParam("V", 64, 0, 0, 4);
    variant.AddMatrixParam("M", 0, 0, 0, 4);
    pass.programs[1].m_SubPrograms.push_back(variant);
    subShader.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(subShader);
}

void FloatValue(StoredBytes& g, float value)
{
    g.F32(value).Str("<noninit>");
}

void VectorParam(StoredBytes& g, int32_t nameIndex, int32_t index, int32_t dim)
{
    g.I32(nameIndex).I32(index).I32(0).U8(0).U8(uint8_t(dim)).Align();
}

std::vector<uint8_t> Golden(bool bigEndian)
{
    StoredBytes g(bigEndian);
    g.Str("");                                       // object name
    g.I32(1).Str("_C").Str("").I32(0).I32(0).U32(0); // one colour property
    g.F32(1).F32(0).F32(0).F32(0).Str("").I32(2);    // default and texture
    g.I32(1);                                        // one sub-shader
    g.I32(1);                                        // one pass
    g.I32(6);                                        // name table, key order
    for (auto entry :
         std::vector<std::pair<const char*, int32_t>>{{"A", 0}, {"B", 1}, {"CB", 2}, {"K", 5}, {"M", 4}, {"V", 3}})
        g.Str(entry.first).I32(entry.second);
    g.I32(0);   // normal pass
    g.Str("P"); // state
    for (int t = 0; t < 8; ++t)
        for (float v : {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 15.0f})
            FloatValue(g, v);
    g.Bool(false).Align();
    for (int i = 0; i < 6 + 12 + 3 + 3; ++i)
        FloatValue(g, 0);
    for (int i = 0; i < 4; ++i)
        FloatValue(g, 0);
    g.Str("<noninit>").I32(0).I32(0).I32(0).I32(0).Bool(false).Align(); // fog, tags, lod, lighting
    g.U32(2);                                                           // program mask
    g.I32(1).U32(0);                                                    // one variant, blob entry 0
    g.I32(1).U8(0).U8(0).Align().U32(1);                                // one channel, source map
    g.I32(1);                                                           // one keyword index
    uint16_t keyword = 5;
    g.Raw(&keyword, 2);
    g.U8(3).U8(4).Align(); // tier, program type
    g.I32(2);
    VectorParam(g, 0, 0, 4);
    VectorParam(g, 1, 1, 4);
    g.I32(0).I32(0).I32(0);                            // matrices, textures, buffers
    g.I32(1).I32(2);                                   // one constant buffer "CB"
    g.I32(1).I32(4).I32(0).I32(0).U8(0).U8(4).Align(); // its matrix M first
    g.I32(1);
    VectorParam(g, 3, 64, 4); // then its vector V
    g.I32(80);
    g.I32(0).I32(0); // bindings, random-write
    for (int i = 0; i < 4; ++i)
        g.I32(0);                                         // the other stages
    g.Bool(false).Align().Str("").Str("").Str("").I32(0); // pass tail
    g.I32(1).Str("QUEUE").Str("Transparent").I32(100);    // sub-shader tags, LOD
    g.Str("Test/Golden").Str("").Str("").I32(0).Bool(false).Align();
    for (int i = 0; i < 5; ++i)
        g.I32(0);                // platform arrays
    g.I32(0).Bool(true).Align(); // references, baked
    return g.bytes;
}

Shader* NewShader()
{
    return NewObject<Shader>();
}

TEST(SerializedShader, WritesTheGoldenBytesAndReadsTheSwappedTwin)
{
    Shader* shader = NewShader();
    FillSmallShader(*shader->GetParsedForm());
    const std::vector<uint8_t> little = Golden(false);
    EXPECT_EQ(FirstDifference(WriteBytes(*shader), little), -1);

    for (bool swapped : {false, true})
    {
        Shader* copy = NewShader();
        ASSERT_TRUE(ReadBytes(*copy, swapped ? Golden(true) : little, swapped));
        const SerializedShader& parsed = *copy->GetParsedForm();
        ASSERT_EQ(parsed.m_SubShaders.size(), 1u);
        const SerializedSubProgram& variant = parsed.m_SubShaders[0].m_Passes[0].programs[1].m_SubPrograms[0];
        EXPECT_EQ(variant.m_VectorParams[1].m_Name, "B");
        EXPECT_EQ(variant.m_ConstantBuffers[0].m_MatrixParams[0].m_Name, "M");
        EXPECT_TRUE(variant.keywords.IsEnabled(ShaderKeywordMap::Create("K")));
        EXPECT_EQ(variant.keywords.Count(), 1);
        EXPECT_EQ(parsed.m_SubShaders[0].m_Tags.tags.at(kShaderTagQueue), ShaderTagMap::GetOrCreate("Transparent"));
        EXPECT_EQ(parsed.m_SubShaders[0].m_Passes[0].m_State.zTest.name.index, -1);
        EXPECT_TRUE(copy->IsBaked());
        EXPECT_EQ(FirstDifference(WriteBytes(*copy), little), -1) << (swapped ? "swapped" : "native");
        Object::Destroy(copy);
    }
    Object::Destroy(shader);
}

TEST(SerializedShader, NameTablesNumberNamesInOrderOfFirstUse)
{
    SerializedPass pass;
    pass.m_ProgramMask = 2;
    SerializedSubProgram variant;
    variant.AddVectorParam("A", 0, 0, 0, 4);
    variant.AddTextureParam("B", 0, 0, 2);
    variant.AddVectorParam("A", 1, 0, 0, 4);
    variant.keywords.Enable(ShaderKeywordMap::Create("K"));
    pass.programs[1].m_SubPrograms.push_back(variant);
    pass.BuildNameIndices();
    const std::map<std::string, int32_t> expected = {{"A", 0}, {"B", 1}, {"K", 2}};
    EXPECT_EQ(pass.m_NameIndices, expected);
    SerializedSubProgram& stored = pass.programs[1].m_SubPrograms[0];
    EXPECT_EQ(stored.m_VectorParams[1].m_NameIndex, 0);
    EXPECT_EQ(stored.m_KeywordIndices, std::vector<uint16_t>{2});

    // Reading back: names return; indices the table lacks keep the old name or are skipped.
    stored.m_VectorParams[0].m_Name.clear();
    stored.m_TextureParams[0].m_NameIndex = 9;
    stored.m_TextureParams[0].m_Name = "kept";
    stored.m_KeywordIndices.push_back(7);
    stored.keywords.Reset();
    pass.ResolveNameIndices();
    EXPECT_EQ(stored.m_VectorParams[0].m_Name, "A");
    EXPECT_EQ(stored.m_TextureParams[0].m_Name, "kept");
    EXPECT_EQ(stored.keywords.Count(), 1);
    EXPECT_TRUE(stored.keywords.IsEnabled(ShaderKeywordMap::Create("K")));
}

TEST(SerializedShader, FreshRecordsKeepTheirDefaultsThroughAWrite)
{
    Shader* shader = NewShader();
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_SubShaders.resize(1);
    parsed.m_SubShaders[0].m_Passes.resize(1);
    SerializedPass& pass = parsed.m_SubShaders[0].m_Passes[0];
    pass.m_ProgramMask = 4;
    pass.programs[2].m_SubPrograms.resize(1);
    pass.programs[2].m_SubPrograms[0].m_ShaderHardwareTier = -1;
    pass.m_State.zTest.name.Init("_ZTest");
    pass.m_State.rtSeparateBlend = true;
    const std::vector<uint8_t> bytes = WriteBytes(*shader);

    Shader* copy = NewShader();
    ASSERT_TRUE(ReadBytes(*copy, bytes, false));
    const SerializedPass& read = copy->GetParsedForm()->m_SubShaders[0].m_Passes[0];
    const SerializedSubProgram& variant = read.programs[2].m_SubPrograms[0];
    EXPECT_EQ(variant.m_BlobIndex, kNoBlobIndex);
    EXPECT_EQ(variant.m_ShaderHardwareTier, -1);
    EXPECT_EQ(variant.m_GpuProgramType, 0);
    EXPECT_EQ(read.m_State.rtBlend[7].colMask.val, 15.0f);
    EXPECT_TRUE(read.m_State.rtSeparateBlend);
    EXPECT_EQ(read.m_State.zTest.name.index, FastPropertyName("_ZTest").index);
    EXPECT_EQ(read.m_State.gpuProgramID, 0);
    Object::Destroy(copy);
    Object::Destroy(shader);
}

TEST(SerializedShader, AFirstLayoutStateReadsIntoRenderTargetZero)
{
    FirstLayoutStateHolder* old = NewObject<FirstLayoutStateHolder>();
    old->state.m_Name = "Old";
    old->state.blend.srcBlend.val = 5;
    old->state.blend.destBlend.val = 10;
    old->state.blend.colMask.val = 7;
    old->state.zTest.val = 4;
    const std::vector<uint8_t> bytes = WriteBytes(*old);
    const TypeTree tree = TreeOf(*old);

    StateHolder* current = NewObject<StateHolder>();
    current->state.rtSeparateBlend = true;
    ASSERT_TRUE(ReadThroughTree(*current, tree, bytes));
    const SerializedShaderState& state = current->state;
    EXPECT_EQ(state.m_Name, "Old");
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(state.rtBlend[0].destBlend.val, 10.0f);
    EXPECT_EQ(state.rtBlend[0].colMask.val, 7.0f);
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(state.zTest.val, 4.0f);
    for (int t = 1; t < 8; ++t)
    {
        EXPECT_EQ(state.rtBlend[t].srcBlend.val, 1.0f);
        EXPECT_EQ(state.rtBlend[t].destBlend.val, 0.0f);
        EXPECT_EQ(state.rtBlend[t].colMask.val, 15.0f);
    }
    Object::Destroy(old);
    Object::Destroy(current);
}

TEST(SerializedShader, DamagedRecordsAreRefusedWithoutHarm)
{
    Shader* shader = NewShader();
    FillSmallShader(*shader->GetParsedForm());
    const std::vector<uint8_t> bytes = WriteBytes(*shader);
    const TypeTree tree = TreeOf(*shader);
    const DamagedReads reads = ReadDamagedRecords(TypeOf<Shader>(), bytes, tree);
    EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
    EXPECT_GT(reads.binaryReads, 0u);
    Object::Destroy(shader);
}
} // namespace
