#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/Tests/Manager/NavManagerTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// Builds streamed bytes in either byte order.
struct Stream
{
    bool bigEndian = false;
    std::vector<uint8_t> bytes;

    void Word(uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(uint8_t(bigEndian ? v >> (24 - 8 * k) : v >> (8 * k)));
    }
    void Float(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        Word(v);
    }
    void Half(uint16_t v)
    {
        bytes.push_back(uint8_t(bigEndian ? v >> 8 : v));
        bytes.push_back(uint8_t(bigEndian ? v : v >> 8));
    }
    void Raw(const std::vector<uint8_t>& raw)
    {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    // An asset named "N" with the given tile blobs, the test parameters and one off-mesh link.
    void Asset(const std::vector<std::vector<uint8_t>>& tiles)
    {
        Word(1);
        Raw({'N'});
        Word(uint32_t(tiles.size()));
        for (const std::vector<uint8_t>& tile : tiles)
        {
            Word(uint32_t(tile.size()));
            Raw(tile);
        }
        for (float f : {kTestParams.tileSize, kTestParams.walkableHeight, kTestParams.walkableRadius,
                        kTestParams.walkableClimb, kTestParams.cellSize})
            Float(f);
        Word(0); // height maps
        Word(0); // height meshes
        Word(1); // off-mesh links
        for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.75f})
            Float(f);
        Half(0xBEEF);
        bytes.push_back(7);
        bytes.push_back(1);
    }
};

dynamic_array<uint8_t> ToArray(const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    out.assign(bytes.data(), bytes.data() + bytes.size());
    return out;
}

std::vector<uint8_t> BakedBlob()
{
    NavMeshBakeResult result;
    EXPECT_TRUE(BakeNavMesh(SquareInput(0, 0, 8, 8, kTestParams), result));
    return std::vector<uint8_t>(result.tiles.at(0).data.begin(), result.tiles.at(0).data.end());
}

std::vector<uint8_t> ForeignBlob(std::vector<uint8_t> blob)
{
    EXPECT_TRUE(dtNavMeshDataSwapEndian(blob.data(), int(blob.size())));
    EXPECT_TRUE(dtNavMeshHeaderSwapEndian(blob.data()));
    return blob;
}

std::vector<uint8_t> Bytes(const NavMeshTileBytes& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

TEST(NavMeshData, StreamsTheStoredLayout)
{
    NavMeshData* data = NewEmptyNavMeshData(kTestParams);
    data->SetName("N");
    NavMeshTileData tile;
    const uint8_t five[] = {1, 2, 3, 4, 5};
    tile.m_MeshData.assign(five, five + 5);
    data->GetNavMeshTiles().push_back(tile);
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1, 2, 3);
    link.m_End = Vector3f(4, 5, 6);
    link.m_Radius = 0.75f;
    link.m_LinkType = 0xBEEF;
    link.m_Area = 7;
    link.m_LinkDirection = 1;
    data->GetOffMeshLinks().push_back(link);

    Stream golden;
    golden.Asset({{1, 2, 3, 4, 5}});
    const dynamic_array<uint8_t> written = WriteObject(*data);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), golden.bytes);

    // Read back into a fresh asset holding other arrays: every array takes the stored contents.
    NavMeshData* copy = NewEmptyNavMeshData({1, 1, 1, 1, 1});
    copy->GetNavMeshTiles().resize_initialized(3, NavMeshTileData());
    HeightMeshData stale;
    stale.m_Indices.push_back(4);
    copy->GetHeightMeshes().push_back(stale);
    EXPECT_EQ(ReadObject<false>(*copy, written), written.size());
    ASSERT_EQ(copy->GetNavMeshTiles().size(), 1u);
    EXPECT_EQ(Bytes(copy->GetNavMeshTiles()[0].m_MeshData), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(copy->GetHeightMeshes().size(), 0u);
    ASSERT_EQ(copy->GetOffMeshLinks().size(), 1u);
    EXPECT_EQ(copy->GetOffMeshLinks()[0].m_LinkType, 0xBEEF);
    EXPECT_EQ(copy->GetOffMeshLinks()[0].m_End.z, 6.0f);
    EXPECT_EQ(copy->GetNavMeshParams().walkableClimb, kTestParams.walkableClimb);
    EXPECT_EQ(copy->GetNavMeshParams().cellSize, kTestParams.cellSize);
    DestroyObject(copy);
    DestroyObject(data);
}

TEST(NavMeshData, RoundTripsHeightDataAndAnEmptyTileList)
{
    // New records hold nothing.
    EXPECT_TRUE(NavMeshTileData().m_MeshData.empty());
    EXPECT_TRUE(HeightMeshData().m_Indices.empty());
    EXPECT_TRUE(HeightMeshData().m_Nodes.empty());

    NavMeshData* data = NewEmptyNavMeshData(kTestParams);
    HeightMeshData mesh;
    mesh.m_Vertices.push_back(Vector3f(0, 1, 0));
    mesh.m_Vertices.push_back(Vector3f(4, 1, 0));
    mesh.m_Vertices.push_back(Vector3f(0, 1, 4));
    const int32_t triangle[] = {0, 1, 2};
    mesh.m_Indices.assign(triangle, triangle + 3);
    HeightMeshBVNode node;
    node.max = Vector3f(4, 1, 4);
    node.n = 1;
    mesh.m_Nodes.push_back(node);
    mesh.m_Bounds = AABB(Vector3f(2, 1, 2), Vector3f(2, 0, 2));
    data->GetHeightMeshes().push_back(mesh);
    HeightmapData map;
    map.position = Vector3f(-5, 0, 9);
    data->GetHeightmaps().push_back(map);

    const dynamic_array<uint8_t> written = WriteObject(*data);
    NavMeshData* copy = NewEmptyNavMeshData({});
    ReadObject<false>(*copy, written);
    EXPECT_TRUE(copy->GetNavMeshTiles().empty());
    ASSERT_EQ(copy->GetHeightMeshes().size(), 1u);
    const HeightMeshData& back = copy->GetHeightMeshes()[0];
    EXPECT_EQ(back.m_Indices.size(), 3u);
    EXPECT_EQ(back.m_Vertices[1].x, 4.0f);
    ASSERT_EQ(back.m_Nodes.size(), 1u);
    EXPECT_EQ(back.m_Nodes[0].n, 1);
    EXPECT_EQ(back.m_Bounds.m_Extent.z, 2.0f);
    ASSERT_EQ(copy->GetHeightmaps().size(), 1u);
    EXPECT_EQ(copy->GetHeightmaps()[0].position.z, 9.0f);
    // The stored tile list says count 0 right after the name.
    EXPECT_EQ(written[8], 0);
    DestroyObject(copy);
    DestroyObject(data);
}

TEST(NavMeshData, ByteSwappedReadGivesNativeBlobsAndReportsDamagedOnes)
{
    const std::vector<uint8_t> native = BakedBlob();
    std::vector<uint8_t> badHeader = ForeignBlob(native);
    badHeader[0] ^= 0xFF; // magic gone
    std::vector<uint8_t> badBody = ForeignBlob(native);
    badBody.resize(badBody.size() - 4); // the header's layout no longer fills the blob

    Stream foreign;
    foreign.bigEndian = true;
    foreign.Asset({ForeignBlob(native), badHeader, badBody, {}});

    LogRecorder log;
    NavMeshData* data = NewEmptyNavMeshData({});
    EXPECT_EQ(ReadObject<true>(*data, ToArray(foreign.bytes)), foreign.bytes.size());
    ASSERT_EQ(data->GetNavMeshTiles().size(), 4u);
    EXPECT_EQ(Bytes(data->GetNavMeshTiles()[0].m_MeshData), native);
    EXPECT_EQ(log.Count(kLogTypeError, "!dtNavMeshHeaderSwapEndian (&data[0])"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "!dtNavMeshDataSwapEndian (&data[0], data.size ())"), 1u);
    // Reading went on past the damaged blobs.
    EXPECT_TRUE(data->GetNavMeshTiles()[3].m_MeshData.empty());
    ASSERT_EQ(data->GetOffMeshLinks().size(), 1u);
    EXPECT_EQ(data->GetOffMeshLinks()[0].m_LinkType, 0xBEEF);
    EXPECT_EQ(data->GetNavMeshParams().tileSize, kTestParams.tileSize);
    DestroyObject(data);
}

TEST(NavMeshData, DamagedStreamsNeverCrashTheRead)
{
    Stream native;
    native.Asset({BakedBlob(), {1, 2, 3}});
    Stream foreign;
    foreign.bigEndian = true;
    foreign.Asset({ForeignBlob(BakedBlob())});
    std::mt19937 random(95);
    LogRecorder log;
    for (int round = 0; round < 300; ++round)
    {
        const bool swapped = round % 2 == 1;
        std::vector<uint8_t> bytes = swapped ? foreign.bytes : native.bytes;
        const int flips = 1 + int(random() % 8);
        for (int k = 0; k < flips; ++k)
            bytes[random() % bytes.size()] = uint8_t(random());
        if (round % 5 == 0)
            bytes.resize(random() % bytes.size());
        NavMeshData* data = NewEmptyNavMeshData({});
        const dynamic_array<uint8_t> input = ToArray(bytes);
        if (swapped)
            ReadObject<true>(*data, input);
        else
            ReadObject<false>(*data, input);
        DestroyObject(data);
    }
}
