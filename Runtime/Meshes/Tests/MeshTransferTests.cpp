#include "Runtime/Meshes/Mesh.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// Three positions; sub-mesh 0 the triangle, sub-mesh 1 the line (1, 2).
Mesh* TwoSubMeshes(MeshTest& test, Mesh* mesh)
{
    mesh->SetName("Q");
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(points, 3);
    mesh->SetSubMeshCount(2, false);
    const uint32_t tri[3] = {0, 1, 2}, line[2] = {1, 2};
    mesh->SetIndices32(tri, 3, 0, kPrimitiveTriangles, true);
    mesh->SetIndices32(line, 2, 1, kPrimitiveLines, true);
    return mesh;
}

StoredBytes& Box(StoredBytes& b, float cx, float cy, float cz, float ex, float ey, float ez)
{
    return b.F32(cx).F32(cy).F32(cz).F32(ex).F32(ey).F32(ez);
}

StoredBytes& Index(StoredBytes& b, uint16_t value)
{
    // Index bytes are raw: a big-endian file stores the high byte first.
    if (b.IsBigEndian())
        return b.U8(uint8_t(value >> 8)).U8(uint8_t(value));
    return b.U8(uint8_t(value)).U8(uint8_t(value >> 8));
}

// The record of TwoSubMeshes by hand, in either byte order.
StoredBytes Golden(bool bigEndian)
{
    StoredBytes b(bigEndian);
    b.Str("Q");
    b.I32(2);
    b.U32(0).U32(3).I32(kPrimitiveTriangles).U32(0).U32(3);
    Box(b, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0);
    b.U32(6).U32(2).I32(kPrimitiveLines).U32(1).U32(2);
    Box(b, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0);
    b.I32(0).I32(0).I32(0).I32(0); // blend shapes
    b.I32(0).I32(0).U32(0);        // bind poses, bone hashes, root hash
    b.U8(0).U8(1).U8(0).U8(0).Align();
    b.I32(10);
    for (uint16_t i : {0, 1, 2, 1, 2})
        Index(b, i);
    b.Align();
    b.I32(0); // skin
    b.U32(1).U32(3).I32(8);
    b.U8(0).U8(0).U8(0).U8(3);
    for (int c = 1; c < 8; ++c)
        b.U32(0);
    b.I32(36);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
        b.F32(f);
    b.Align();
    // Ten empty bit vectors (float forms 20 bytes, integer forms 12) and no uv table.
    for (int v = 0; v < 10; ++v)
    {
        const bool floats = v < 4 || v == 7;
        b.U32(0);
        if (floats)
            b.F32(0).F32(0);
        b.I32(0).U8(0).Align();
    }
    b.U32(0);
    Box(b, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0);
    b.I32(0);
    b.I32(0).I32(0); // baked collision meshes
    return b;
}

std::vector<uint8_t> WriteWithFlags(Object& object, uint32_t flags)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToMemory(object, buffer, flags);
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

bool ReadWithFlags(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    return ReadObjectFromMemory(object, buffer, flags);
}

template<bool kSwap, class T>
void ReadValue(T& value, const void* data, size_t size)
{
    MemoryCacheReader source(data, size);
    BinaryReadTransfer<kSwap> transfer;
    transfer.SetupRead(source, 0, size, 0, kMemTempAlloc);
    transfer.Transfer(value, "Base");
    transfer.End();
}

int32_t I32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
} // namespace

TEST_F(MeshTest, StoredFormMatchesGoldenBytesInBothByteOrders)
{
    Mesh* mesh = TwoSubMeshes(*this, Make());
    const std::vector<uint8_t> written = WriteBytes(*mesh);
    const StoredBytes little = Golden(false);
    EXPECT_EQ(FirstDifference(written, little.bytes), -1);

    for (bool big : {false, true})
    {
        Mesh* read = Make();
        ASSERT_TRUE(ReadBytes(*read, Golden(big).bytes, big)) << "big-endian " << big;
        std::vector<uint32_t> indices;
        read->GetIndices(1, indices);
        EXPECT_EQ(indices, (std::vector<uint32_t>{1, 2}));
        Vector3f points[3];
        read->GetVerticesAsFloat3(points);
        EXPECT_EQ(points[2], Vector3f(0, 1, 0));
        EXPECT_EQ(read->GetSubMesh(1).topology, kPrimitiveLines);
        EXPECT_EQ(WriteBytes(*read), written);
    }
}

TEST_F(MeshTest, CompressedWritesEmptyThePlainArraysAndClonesWriteThemInFull)
{
    Mesh* mesh = TwoSubMeshes(*this, Make());
    mesh->SetMeshCompression(2);
    // After the name (8), sub-meshes (4 + 2 x 44), shapes (16), poses, hashes, root (12), flags (4).
    const size_t indexCountAt = 8 + 4 + 88 + 16 + 12 + 4;
    const std::vector<uint8_t> packed = WriteBytes(*mesh);
    EXPECT_EQ(I32At(packed, indexCountAt), 0);
    EXPECT_EQ(I32At(packed, indexCountAt + 4), 0) << "skin";
    EXPECT_EQ(I32At(packed, indexCountAt + 8), 0) << "no channels";
    EXPECT_EQ(I32At(packed, indexCountAt + 12), 0) << "no vertices";
    Mesh* read = Make();
    ASSERT_TRUE(ReadBytes(*read, packed, false));
    Vector3f points[3];
    read->GetVerticesAsFloat3(points);
    EXPECT_NEAR(points[1].x, 1.0f, 1e-4);
    std::vector<uint32_t> indices;
    read->GetIndices(0, indices);
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2}));

    const std::vector<uint8_t> cloned = WriteWithFlags(*mesh, kIgnoreHierarchyLinks);
    EXPECT_EQ(I32At(cloned, indexCountAt), 10);
    Mesh* copy = Make();
    ASSERT_TRUE(ReadWithFlags(*copy, cloned, kIgnoreHierarchyLinks));
    copy->GetVerticesAsFloat3(points);
    EXPECT_EQ(points[1].x, 1.0f) << "a clone is not quantised";
}

TEST_F(MeshTest, ColourOrderBitSurvivesWritingAndReading)
{
    Mesh* mesh = TwoSubMeshes(*this, Make());
    const ColorRGBA32 colors[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    mesh->SetColors32(colors, 3);
    ASSERT_TRUE(mesh->GetStateFlags() & kMeshColorsInDeviceOrder);
    const std::vector<uint8_t> bytes = WriteBytes(*mesh);
    EXPECT_TRUE(mesh->GetStateFlags() & kMeshColorsInDeviceOrder);
    ASSERT_TRUE(ReadBytes(*mesh, bytes, false));
    EXPECT_TRUE(mesh->GetStateFlags() & kMeshColorsInDeviceOrder);
    ColorRGBA32 read[3];
    mesh->GetColors32(read);
    EXPECT_EQ(read[2].a, 12);
}

TEST_F(MeshTest, BlendShapeChannelNamesArePaddedStrings)
{
    Mesh* mesh = TwoSubMeshes(*this, Make());
    BlendShapeData shapes;
    MeshBlendShapeChannel channel;
    channel.name.Assign("Smile", kMemGeometry);
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.shapes.push_back(MeshBlendShape());
    shapes.fullWeights.push_back(100);
    mesh->SetBlendShapeData(shapes);
    const std::vector<uint8_t> bytes = WriteBytes(*mesh);
    // Shapes start after the name and the sub-meshes: no vertices, one 12-byte frame, then channels.
    const size_t at = 8 + 4 + 88 + 4 + 4 + 12;
    EXPECT_EQ(I32At(bytes, at), 1);
    EXPECT_EQ(I32At(bytes, at + 4), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[at + 8]), 5), "Smile");
    EXPECT_EQ(bytes[at + 13], 0);
    EXPECT_EQ(bytes[at + 15], 0);
    Mesh* read = Make();
    ASSERT_TRUE(ReadBytes(*read, bytes, false));
    ASSERT_EQ(read->GetBlendShapeData().channels.size(), 1u);
    EXPECT_STREQ(read->GetBlendShapeData().channels[0].name.c_str(), "Smile");
}

TEST_F(MeshTest, VersionOneSubMeshesReadTheirStripFlag)
{
    for (uint32_t isTriStrip : {7u, 0u})
    {
        Mesh* mesh = TwoSubMeshes(*this, Make());
        TypeTree tree = TreeOf(*mesh);
        std::vector<uint8_t> bytes = WriteBytes(*mesh);
        // The same bytes under the version-1 layout: "isTriStrip" where "topology" is.
        TypeTreeIterator subMesh = tree.Root().FindByPath("m_SubMeshes.Array.data");
        ASSERT_FALSE(subMesh.IsNull());
        tree.GetNode(subMesh).m_Version = 1;
        TypeTreeIterator topology = subMesh.FindByPath("topology");
        ASSERT_FALSE(topology.IsNull());
        tree.SetName(topology, "isTriStrip");
        tree.SetTypeName(topology, "unsigned int");
        std::memcpy(&bytes[8 + 4 + 8], &isTriStrip, 4);
        Mesh* read = Make();
        ASSERT_TRUE(ReadThroughTree(*read, tree, bytes));
        EXPECT_EQ(read->GetSubMesh(0).topology, isTriStrip ? kPrimitiveTriangleStrip : kPrimitiveTriangles);
    }
}

namespace
{
// The vertex arrays of a version-5 mesh (nothing else stored).
struct StoredMeshV5
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(StoredMeshV5, "Mesh")
    EngineString m_Name;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<Vector2f> m_UV;
    dynamic_array<Vector3f> m_Normals;
};

template<class TransferFunction>
void StoredMeshV5::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(5);
    TRANSFER(m_Name);
    TRANSFER(m_Vertices);
    TRANSFER(m_UV);
    TRANSFER(m_Normals);
}

TypeTree TreeOfStored(StoredMeshV5& stored)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.Transfer(stored, "Base");
    return tree;
}

std::vector<uint8_t> BytesOfStored(StoredMeshV5& stored)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    transfer.Transfer(stored, "Base");
    transfer.CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

TEST_F(MeshTest, VersionFiveMeshesBuildTheirVertexData)
{
    StoredMeshV5 stored;
    stored.m_Name = "Old";
    for (int i = 0; i < 4; ++i)
    {
        stored.m_Vertices.push_back(Vector3f(float(i), 0, 0));
        stored.m_UV.push_back(Vector2f(float(i) * 0.25f, 1));
    }
    stored.m_Normals.push_back(Vector3f(0, 1, 0));
    stored.m_Normals.push_back(Vector3f(0, 0, 1));
    Mesh* read = Make();
    ASSERT_TRUE(ReadThroughTree(*read, TreeOfStored(stored), BytesOfStored(stored)));
    const VertexData& v = read->GetVertexData();
    EXPECT_EQ(v.GetVertexCount(), 4u);
    EXPECT_EQ(v.GetChannelMask(),
              (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0));
    Vector3f points[4];
    read->GetVerticesAsFloat3(points);
    EXPECT_EQ(points[3].x, 3.0f);
    float uv[2];
    std::memcpy(uv, v.GetChannelIterator(kShaderChannelTexCoord0, 2).pointer, 8);
    EXPECT_EQ(uv[0], 0.5f);
    Vector3f n1, n3;
    std::memcpy(&n1, v.GetChannelIterator(kShaderChannelNormal, 1).pointer, 12);
    std::memcpy(&n3, v.GetChannelIterator(kShaderChannelNormal, 3).pointer, 12);
    EXPECT_EQ(n1, Vector3f(0, 0, 1));
    EXPECT_EQ(n3, Vector3f(0, 0, 0)) << "normals beyond the stored ones keep what the resize gave";
}

TEST_F(MeshTest, OlderVertexChannelLayoutsAreRepaired)
{
    // Six stored channels with a one-component 32-bit colour; stored offsets that disagree.
    StoredBytes six(false);
    six.U32(0x87).U32(1).I32(6);
    six.U8(0).U8(0).U8(0).U8(3);  // vertex
    six.U8(0).U8(0).U8(0).U8(0);  // normal
    six.U8(0).U8(40).U8(2).U8(1); // colour, offset nonsense
    six.U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
    six.U8(0).U8(99).U8(0).U8(4); // tangent
    six.I32(32);
    for (int i = 0; i < 8; ++i)
        six.F32(float(i));
    VertexData v;
    ReadValue<false>(v, six.bytes.data(), six.bytes.size());
    EXPECT_EQ(v.GetChannel(kShaderChannelColor).dimension, 4);
    EXPECT_EQ(v.GetChannel(kShaderChannelColor).offset, 12);
    EXPECT_EQ(v.GetChannel(kShaderChannelTangent).offset, 16);
    EXPECT_EQ(v.GetChannel(kShaderChannelTangent).dimension, 4);
    EXPECT_FALSE(v.HasChannel(kShaderChannelTexCoord2));

    StoredBytes none(false);
    none.U32(0x3F).U32(2).I32(0).I32(120);
    for (int i = 0; i < 30; ++i)
        none.F32(1.0f);
    VertexData oldest;
    ReadValue<false>(oldest, none.bytes.data(), none.bytes.size());
    EXPECT_EQ(oldest.GetChannelMask(), 0x9Fu);
    EXPECT_EQ(oldest.GetStreamMasks().channelMasks[0], 0x9Fu);
    EXPECT_EQ(oldest.GetStream(0).stride, 60);
    EXPECT_FALSE(oldest.WasStoredLayoutDamaged());

    none.bytes.resize(none.bytes.size() - 120 - 4);
    none.I32(0);
    VertexData short_;
    ReadValue<false>(short_, none.bytes.data(), none.bytes.size());
    EXPECT_TRUE(short_.WasStoredLayoutDamaged()) << "a layout without its bytes is refused";
    EXPECT_EQ(short_.GetVertexCount(), 0u);

    StoredBytes unknown(false);
    unknown.U32(1).U32(0).I32(3).U32(0).U32(0).U32(0).I32(0);
    LogRecorder log;
    VertexData odd;
    ReadValue<false>(odd, unknown.bytes.data(), unknown.bytes.size());
    EXPECT_EQ(log.Count(kLogTypeError, "Unknown shader channel count"), 1u);
    EXPECT_EQ(odd.GetChannelMask(), 0u);
}

TEST_F(MeshTest, DamagedMeshesLoadEmptyWithOneErrorNamingThem)
{
    struct Case
    {
        const char* name;
        void (*damage)(StoredBytes&);
    };
    // Offsets into the golden record.
    const size_t subMesh1FirstByte = 8 + 4 + 44;
    const size_t indexBytes = 8 + 4 + 88 + 16 + 12 + 4 + 4;
    const size_t vertexCountAt = indexBytes + 12 + 4 + 4;
    const size_t dataSizeAt = vertexCountAt + 4 + 4 + 32;
    struct Damage
    {
        const char* name;
        size_t at;
        uint32_t value;
    };
    const Damage damages[] = {
        {"index past the vertices", indexBytes + 4, 3},
        {"sub-mesh past the index buffer", subMesh1FirstByte, 40},
        {"vertex count past the data", vertexCountAt, 9},
        {"more than 65535 vertices", vertexCountAt, 70000},
        {"data size short", dataSizeAt, 8},
    };
    for (const Damage& d : damages)
    {
        StoredBytes record = Golden(false);
        std::memcpy(&record.bytes[d.at], &d.value, 4);
        Mesh* mesh = Make();
        mesh->SetName("Q");
        LogRecorder log;
        ReadBytes(*mesh, record.bytes, false);
        EXPECT_EQ(log.Count(kLogTypeError, "Mesh 'Q' is damaged"), 1u) << d.name;
        EXPECT_EQ(mesh->GetVertexCount(), 0u) << d.name;
        EXPECT_EQ(mesh->GetTotalIndexCount(), 0u) << d.name;
        EXPECT_EQ(mesh->GetSubMeshCount(), 1) << d.name;
    }

    Mesh* skinned = TwoSubMeshes(*this, Make());
    const BoneInfluence skin[3] = {{{1, 0, 0, 0}, {2, 0, 0, 0}}, {}, {}};
    skinned->SetBoneWeights(skin, 3);
    Matrix4x4f pose;
    pose.SetIdentity();
    skinned->SetBindPose(&pose, 1);
    const std::vector<uint8_t> bytes = WriteBytes(*skinned);
    LogRecorder log;
    Mesh* read = Make();
    ReadBytes(*read, bytes, false);
    EXPECT_EQ(log.Count(kLogTypeError, "a bone index is past the bind poses"), 1u);
}

// Skinning blends every one of a vertex's four bones, weight 0 or not, so an index past the bind
// poses would read past the bone matrices: such an index is read as bone 0, with one error.
TEST_F(MeshTest, UnweightedBonesPastTheBindPosesAreReadAsBoneZero)
{
    struct Case
    {
        const char* name;
        BoneInfluence stored, read;
        int bindPoses;
        bool reported;
    };
    const Case cases[] = {
        {"one past", {{1, 0, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, 1, true},
        {"far past, last slot", {{0.5f, 0.5f, 0, 0}, {1, 0, 0, 900000}}, {{0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}}, 2, true},
        {"every index in range", {{0.5f, 0.5f, 0, 0}, {1, 0, 1, 0}}, {{0.5f, 0.5f, 0, 0}, {1, 0, 1, 0}}, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* skinned = TwoSubMeshes(*this, Make());
        skinned->SetName("Q");
        const BoneInfluence skin[3] = {c.stored, c.stored, c.stored};
        skinned->SetBoneWeights(skin, 3);
        std::vector<Matrix4x4f> poses(size_t(c.bindPoses));
        for (Matrix4x4f& pose : poses)
            pose.SetIdentity();
        skinned->SetBindPose(poses.data(), c.bindPoses);
        const std::vector<uint8_t> bytes = WriteBytes(*skinned);
        LogRecorder log;
        Mesh* read = Make();
        ReadBytes(*read, bytes, false);
        EXPECT_EQ(log.Count(kLogTypeError, "Mesh 'Q' has bone indices past its bind poses"), c.reported ? 1u : 0u);
        EXPECT_EQ(log.Count(kLogTypeError, ""), c.reported ? 1u : 0u);
        ASSERT_EQ(read->GetVertexCount(), 3u) << "the mesh is kept";
        ASSERT_EQ(read->GetBoneWeights().size(), 3u);
        for (const BoneInfluence& b : read->GetBoneWeights())
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(b.boneIndex[k], c.read.boneIndex[k]) << k;
                EXPECT_EQ(b.weight[k], c.read.weight[k]) << k;
            }
    }
}

TEST_F(MeshTest, DamagedRecordsAreReadWithoutHarm)
{
    Mesh* mesh = TwoSubMeshes(*this, Make());
    mesh->SetMeshCompression(1);
    const std::vector<uint8_t> bytes = WriteBytes(*mesh);
    const DamagedReads reads = ReadDamagedRecords(TypeOf<Mesh>(), bytes, TreeOf(*mesh));
    EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
}
