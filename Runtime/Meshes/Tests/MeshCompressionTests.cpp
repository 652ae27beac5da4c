#include "Runtime/Meshes/CompressedMesh.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}

// A mesh of `count` vertices with positions along x and the given extra channels.
Mesh* MeshWith(MeshTest& test, Mesh* mesh, uint32_t count)
{
    std::vector<Vector3f> points(count);
    for (uint32_t i = 0; i < count; ++i)
        points[i] = Vector3f(float(i), float(i % 2), 0);
    mesh->SetVertices(points.data(), count);
    return mesh;
}
} // namespace

// A NaN in a channel (a broken vertex) packs as the range's lowest value; the range comes from
// the numbers alone. Infinite ranges pack without fault too.
TEST(PackedBitVector, NaNPacksAsTheLowestValueOfTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::vector<float> values;
        bool adjust;
        std::vector<float> unpacked;
    };
    const Case cases[] = {
        {{nan, 1.0f, 3.0f}, false, {1.0f, 1.0f, 3.0f}}, {{1.0f, nan, 3.0f}, false, {1.0f, 1.0f, 3.0f}},
        {{1.0f, 3.0f, nan}, true, {1.0f, 3.0f, 1.0f}},  {{-nan, 2.0f, -2.0f}, false, {-2.0f, 2.0f, -2.0f}},
        {{nan, nan, nan}, false, {0.0f, 0.0f, 0.0f}},   {{nan, 5.0f, nan}, true, {5.0f, 5.0f, 5.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.values));
        PackedFloatVector packed;
        PackFloats(packed, c.values.data(), 1, 4, int32_t(c.values.size()), 8, c.adjust);
        EXPECT_FALSE(std::isnan(packed.m_Start));
        EXPECT_FALSE(std::isnan(packed.m_Range));
        std::vector<float> back(c.values.size());
        UnpackFloats(packed, back.data(), 1, 4, 0, -1);
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_NEAR(back[i], c.unpacked[i], 0.02f) << i;
    }
    for (bool adjust : {false, true})
    {
        PackedFloatVector packed;
        const float infinite[4] = {inf, 1.0f, -inf, nan};
        PackFloats(packed, infinite, 1, 4, 4, 8, adjust);
        EXPECT_LE(packed.m_BitSize, 32);
        const float apart[2] = {-3e38f, 3e38f};
        PackFloats(packed, apart, 1, 4, 2, 8, adjust);
        EXPECT_LE(packed.m_BitSize, 32);
    }
}

TEST(PackedBitVector, FloatsAndIntsHaveTheStatedBits)
{
    PackedFloatVector floats;
    const float values[3] = {0.0f, 0.5f, 1.0f};
    PackFloats(floats, values, 1, 4, 3, 8, false);
    EXPECT_EQ(floats.m_Range, 1.0f);
    EXPECT_EQ(floats.m_Start, 0.0f);
    EXPECT_EQ(Bytes(floats.m_Data), (std::vector<uint8_t>{0x00, 0x80, 0xFF}));
    float back[3];
    UnpackFloats(floats, back, 1, 4, 0, -1);
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_NEAR(back[1], 0.50196f, 1e-5);
    EXPECT_EQ(back[2], 1.0f);

    PackedIntVector ints;
    const uint32_t codes[3] = {0, 5, 3};
    PackInts(ints, codes, 3);
    EXPECT_EQ(ints.m_BitSize, 3);
    EXPECT_EQ(Bytes(ints.m_Data), (std::vector<uint8_t>{0xE8, 0x00}));
    uint32_t decoded[3];
    UnpackInts(ints, decoded);
    EXPECT_EQ(decoded[1], 5u);
    EXPECT_EQ(decoded[2], 3u);

    const float same[2] = {4.0f, 4.0f};
    PackFloats(floats, same, 1, 4, 2, 8, false);
    EXPECT_EQ(floats.m_BitSize, 0);
    EXPECT_TRUE(floats.m_Data.empty());
    UnpackFloats(floats, back, 1, 4, 0, -1);
    EXPECT_EQ(back[1], 4.0f);
}

namespace
{
// Bit k of the stream is bit k % 8 of byte k / 8; past the data every bit is zero.
uint32_t ReferenceCode(const std::vector<uint8_t>& data, uint64_t firstBit, uint32_t bits)
{
    uint32_t code = 0;
    for (uint32_t b = 0; b < bits; ++b)
    {
        const uint64_t at = firstBit + b;
        if (at / 8 < data.size() && ((data[at / 8] >> (at % 8)) & 1u))
            code |= uint32_t(1) << b;
    }
    return code;
}

std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = uint8_t(seed >> 24);
    }
    return bytes;
}
} // namespace

// Every width, start and group shape unpacks to exactly what reading the stream one bit at a time
// gives: the whole-byte widths, the groups of eight codes, the tails and unaligned starts alike.
TEST(PackedBitVector, UnpackingMatchesReadingBitByBitAtEveryWidth)
{
    for (uint32_t bits : {1u, 3u, 7u, 8u, 9u, 10u, 15u, 16u, 17u, 24u, 31u, 32u})
        for (uint32_t count : {1u, 7u, 8u, 9u, 100u, 1003u})
        {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << count << " items");
            const std::vector<uint8_t> data = NoiseBytes((uint64_t(count) * bits + 7) / 8, bits * 131 + count);
            PackedIntVector ints;
            ints.m_NumItems = count;
            ints.m_BitSize = uint8_t(bits);
            ints.m_Data.assign(data.data(), data.data() + data.size());
            std::vector<uint32_t> wide(count);
            std::vector<uint16_t> narrow(count);
            UnpackInts(ints, wide.data());
            UnpackInts(ints, narrow.data());
            for (uint32_t i = 0; i < count; ++i)
            {
                ASSERT_EQ(wide[i], ReferenceCode(data, uint64_t(i) * bits, bits)) << i;
                ASSERT_EQ(narrow[i], uint16_t(wide[i])) << i;
            }

            PackedFloatVector floats;
            floats.m_NumItems = count;
            floats.m_BitSize = uint8_t(bits);
            floats.m_Range = 3.7f;
            floats.m_Start = -1.25f;
            floats.m_Data.assign(data.data(), data.data() + data.size());
            const double scale = double(floats.m_Range) / double(bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
            // Groups of n floats at a stride of n + 1 floats, from item `first` on.
            for (int32_t n : {1, 2, 3, 5})
                for (int32_t first : {0, 3})
                {
                    const int32_t groups = (int32_t(count) - first) / n;
                    if (groups <= 0)
                        continue;
                    std::vector<float> out(size_t(groups) * (n + 1), 42.0f);
                    UnpackFloats(floats, out.data(), n, (n + 1) * 4, first, -1);
                    for (int32_t g = 0; g < groups; ++g)
                    {
                        for (int32_t k = 0; k < n; ++k)
                        {
                            const uint64_t item = uint64_t(first) + uint64_t(g) * n + k;
                            const float expected = static_cast<float>(
                                scale * double(ReferenceCode(data, item * bits, bits)) + double(floats.m_Start));
                            ASSERT_EQ(std::memcmp(&out[size_t(g) * (n + 1) + k], &expected, 4), 0)
                                << "n " << n << ", first " << first << ", item " << item;
                        }
                        ASSERT_EQ(out[size_t(g) * (n + 1) + n], 42.0f) << "the gap between groups is kept";
                    }
                }
        }
}

TEST(PackedBitVector, UVWidthFollowsTheSpread)
{
    struct Case
    {
        float spread;
        int bits;
    };
    for (const Case& c : {Case{4.0f, 12}, Case{0.5f, 9}, Case{1e-9f, 0}})
    {
        PackedFloatVector v;
        const float values[2] = {0.0f, c.spread};
        PackFloats(v, values, 2, 8, 1, 10, true);
        EXPECT_EQ(v.m_BitSize, c.bits) << "spread " << c.spread;
    }
}

TEST_F(MeshTest, WeightsPackAsFractionsOf31)
{
    Mesh* mesh = MeshWith(*this, Make(), 3);
    const BoneInfluence skin[3] = {
        {{1, 0, 0, 0}, {7, 0, 0, 0}}, {{0.4f, 0.3f, 0.2f, 0.1f}, {1, 2, 3, 4}}, {{0, 0, 0, 0}, {5, 6, 7, 8}}};
    mesh->SetBoneWeights(skin, 3);
    CompressedMesh packed;
    packed.Compress(*mesh, 2);
    std::vector<uint32_t> weights(packed.m_Weights.m_NumItems), bones(packed.m_BoneIndices.m_NumItems);
    UnpackInts(packed.m_Weights, weights.data());
    UnpackInts(packed.m_BoneIndices, bones.data());
    EXPECT_EQ(weights, (std::vector<uint32_t>{31, 12, 9, 6, 31}));
    EXPECT_EQ(bones, (std::vector<uint32_t>{7, 1, 2, 3, 4, 5}));

    Mesh* restored = Make();
    ASSERT_TRUE(packed.Decompress(*restored));
    const dynamic_array<BoneInfluence>& out = restored->GetBoneWeights();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].weight[0], 1.0f);
    EXPECT_EQ(out[0].boneIndex[0], 7);
    EXPECT_EQ(out[0].weight[1], 0.0f);
    EXPECT_FLOAT_EQ(out[1].weight[0], 12 / 31.0f);
    EXPECT_FLOAT_EQ(out[1].weight[3], 4 / 31.0f);
    EXPECT_EQ(out[1].boneIndex[3], 4);
    EXPECT_EQ(out[2].weight[0], 1.0f);
    EXPECT_EQ(out[2].boneIndex[0], 5);
}

// Weights outside [0, 1] (huge, negative, infinite, NaN) pack as the nearest end of the range, each
// a five-bit code; a valid weight beside a NaN still completes its vertex to 31.
TEST_F(MeshTest, WeightsOutsideTheUnitRangePackHeldToIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    Mesh* mesh = MeshWith(*this, Make(), 4);
    const BoneInfluence skin[4] = {{{3.7e21f, 0, 0, 0}, {1, 0, 0, 0}},
                                   {{nan, 0.5f, 0, 0}, {2, 3, 0, 0}},
                                   {{-4.0f, infinity, 0, 0}, {4, 5, 0, 0}},
                                   {{1.5f, 0, 0, 0}, {6, 0, 0, 0}}};
    mesh->SetBoneWeights(skin, 4);
    CompressedMesh packed;
    packed.Compress(*mesh, 2);
    std::vector<uint32_t> weights(packed.m_Weights.m_NumItems);
    UnpackInts(packed.m_Weights, weights.data());
    EXPECT_EQ(weights, (std::vector<uint32_t>{31, 0, 31, 0, 31, 31}));
    EXPECT_LE(packed.m_Weights.m_BitSize, 5);

    Mesh* restored = Make();
    ASSERT_TRUE(packed.Decompress(*restored));
    const dynamic_array<BoneInfluence>& out = restored->GetBoneWeights();
    ASSERT_EQ(out.size(), 4u);
    for (const BoneInfluence& b : out)
        for (float w : b.weight)
            EXPECT_TRUE(w >= 0.0f && w <= 1.0f) << w;
    EXPECT_EQ(out[0].weight[0], 1.0f);
    EXPECT_EQ(out[3].weight[0], 1.0f);
}

TEST_F(MeshTest, CompressedMeshRoundTripsChannelsWithinTheirPrecision)
{
    Mesh* mesh = MeshWith(*this, Make(), 4);
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, -1), Vector3f(0.6f, 0, 0.8f), Vector3f(0, 1, 0)};
    mesh->SetNormals(normals, 4);
    const Vector4f tangents[4] = {Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, -1), Vector4f(0, 0, 1, 1),
                                  Vector4f(0, 1, 0, -1)};
    mesh->SetTangents(tangents, 4);
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh->SetUVs(0, uv, 2, 4);
    const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 40}};
    mesh->SetColors32(colors, 4);
    const uint32_t tri[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices32(tri, 6, 0, kPrimitiveTriangles, true);
    CompressedMesh packed;
    packed.Compress(*mesh, 1);
    EXPECT_EQ(packed.m_UVInfo, 5u);
    Mesh* restored = Make();
    ASSERT_TRUE(packed.Decompress(*restored));
    EXPECT_EQ(restored->GetVertexCount(), 4u);
    EXPECT_EQ(restored->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatUNorm8);
    // The index buffer comes back; sub-mesh records travel beside the compressed data.
    const uint16_t* indices = restored->GetSharedMeshData().GetIndexData();
    ASSERT_EQ(restored->GetTotalIndexCount(), 6u);
    EXPECT_EQ((std::vector<uint16_t>(indices, indices + 6)), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    Vector3f points[4];
    restored->GetVerticesAsFloat3(points);
    EXPECT_NEAR(points[3].x, 3.0f, 1e-4);
    ColorRGBA32 read[4];
    restored->GetColors32(read);
    EXPECT_EQ(read[3].g, 20);
    Vector3f n;
    std::memcpy(&n, restored->GetVertexData().GetChannelIterator(kShaderChannelNormal, 1).pointer, 12);
    EXPECT_NEAR(n.z, -1.0f, 1e-3);
    float t[4];
    std::memcpy(t, restored->GetVertexData().GetChannelIterator(kShaderChannelTangent, 1).pointer, 16);
    EXPECT_EQ(t[3], -1.0f);
}

TEST_F(MeshTest, DecompressionDetailsOfNormalsUVsAndColours)
{
    CompressedMesh packed;
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    PackFloats(packed.m_Vertices, positions, 3, 12, 2, 16, false);
    const float normals[4] = {0.8f, 0.8f, 0.0f, 0.0f};
    PackFloats(packed.m_Normals, normals, 2, 8, 2, 8, false);
    const uint32_t signs[2] = {1, 0};
    PackInts(packed.m_NormalSigns, signs, 2);
    const float uv[8] = {0, 1, 2, 3, 4, 5, 6, 7}; // 4V items and no channel table: two sets
    PackFloats(packed.m_UV, uv, 8, 32, 1, 16, true);
    const float colors[8] = {0, 0, 0, 1, 1.5f, 0, 0, 1};
    PackFloats(packed.m_FloatColors, colors, 4, 16, 2, 8, false);
    Mesh* mesh = Make();
    ASSERT_TRUE(packed.Decompress(*mesh));
    const VertexData& v = mesh->GetVertexData();
    EXPECT_EQ(v.GetChannel(kShaderChannelTexCoord1).dimension, 2);
    EXPECT_EQ(v.GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    Vector3f n;
    std::memcpy(&n, v.GetChannelIterator(kShaderChannelNormal, 0).pointer, 12);
    EXPECT_NEAR(n.x, 0.7071f, 1e-3);
    EXPECT_NEAR(n.y, 0.7071f, 1e-3);
    EXPECT_EQ(n.z, 0.0f);
    float uv1[2];
    std::memcpy(uv1, v.GetChannelIterator(kShaderChannelTexCoord1, 1).pointer, 8);
    EXPECT_NEAR(uv1[1], 7.0f, 1e-3);
}

// Normals and tangents come back from their stored x and y, z from the unit length and the stored
// sign, exactly as one vector at a time would: inside the unit circle, on it, outside it (scaled
// back onto it), with either sign, and for vertex counts that do not fill whole groups of four.
TEST_F(MeshTest, UnitVectorsAreRebuiltTheSameWayForEveryVertex)
{
    for (uint32_t count : {1u, 4u, 7u, 37u})
    {
        SCOPED_TRACE(count);
        CompressedMesh packed;
        std::vector<float> positions(count * 3), normals(count * 2), tangents(count * 2);
        std::vector<uint32_t> normalSigns(count), tangentSigns(count * 2);
        for (uint32_t i = 0; i < count; ++i)
        {
            positions[3 * i] = float(i);
            const float a = float(i) * 0.37f;
            const float r = i % 5 == 3 ? 1.05f : i % 5 == 4 ? 1.0f : 0.9f; // some outside the circle
            normals[2 * i] = r * std::cos(a);
            normals[2 * i + 1] = r * std::sin(a);
            tangents[2 * i] = 0.5f * std::sin(a);
            tangents[2 * i + 1] = i % 7 == 2 ? 1.1f : 0.5f * std::cos(a);
            normalSigns[i] = (i * 7) % 3 == 0;
            tangentSigns[2 * i] = i % 2;
            tangentSigns[2 * i + 1] = (i / 2) % 2;
        }
        PackFloats(packed.m_Vertices, positions.data(), 3, 12, int32_t(count), 16, false);
        PackFloats(packed.m_Normals, normals.data(), 2, 8, int32_t(count), 8, false);
        PackFloats(packed.m_Tangents, tangents.data(), 2, 8, int32_t(count), 8, false);
        PackInts(packed.m_NormalSigns, normalSigns.data(), count);
        PackInts(packed.m_TangentSigns, tangentSigns.data(), count * 2);
        std::vector<float> storedNormals(count * 2), storedTangents(count * 2);
        UnpackFloats(packed.m_Normals, storedNormals.data(), 2, 8, 0, -1);
        UnpackFloats(packed.m_Tangents, storedTangents.data(), 2, 8, 0, -1);

        Mesh* mesh = Make();
        ASSERT_TRUE(packed.Decompress(*mesh));
        const VertexData& v = mesh->GetVertexData();
        auto expect = [](float x, float y, bool positive, float out[3]) {
            const float zz = 1.0f - x * x - y * y;
            float z = 0.0f;
            if (zz >= 0.0f)
                z = std::sqrt(zz);
            else
            {
                const float length = std::sqrt(x * x + y * y);
                x /= length;
                y /= length;
            }
            out[0] = x;
            out[1] = y;
            out[2] = positive ? z : -z;
        };
        for (uint32_t i = 0; i < count; ++i)
        {
            float n[3], t[4], gotN[3], gotT[4];
            expect(storedNormals[2 * i], storedNormals[2 * i + 1], normalSigns[i] != 0, n);
            expect(storedTangents[2 * i], storedTangents[2 * i + 1], tangentSigns[2 * i] != 0, t);
            t[3] = tangentSigns[2 * i + 1] != 0 ? 1.0f : -1.0f;
            std::memcpy(gotN, v.GetChannelIterator(kShaderChannelNormal, i).pointer, 12);
            std::memcpy(gotT, v.GetChannelIterator(kShaderChannelTangent, i).pointer, 16);
            EXPECT_EQ(std::memcmp(gotN, n, 12), 0) << "normal " << i;
            EXPECT_EQ(std::memcmp(gotT, t, 16), 0) << "tangent " << i;
        }
    }
}

TEST_F(MeshTest, CorruptCompressedMeshesLeaveTheMeshUnchanged)
{
    auto valid = [] {
        CompressedMesh packed;
        const float positions[6] = {0, 0, 0, 1, 1, 1};
        PackFloats(packed.m_Vertices, positions, 3, 12, 2, 16, false);
        return packed;
    };
    struct Case
    {
        const char* name;
        void (*damage)(CompressedMesh&);
    };
    const Case cases[] = {
        {"normal signs short",
         [](CompressedMesh& m) {
             const float n[4] = {0, 0, 1, 1};
             PackFloats(m.m_Normals, n, 2, 8, 2, 8, false);
             const uint32_t s[1] = {1};
             PackInts(m.m_NormalSigns, s, 1);
         }},
        {"width above 32", [](CompressedMesh& m) { m.m_Vertices.m_BitSize = 40; }},
        {"data shorter than items", [](CompressedMesh& m) { m.m_Vertices.m_Data.resize_uninitialized(2); }},
        {"weights past the vertices",
         [](CompressedMesh& m) {
             const uint32_t w[3] = {31, 31, 31};
             const uint32_t b[3] = {0, 0, 0};
             PackInts(m.m_Weights, w, 3);
             PackInts(m.m_BoneIndices, b, 3);
         }},
        {"bone indices short",
         [](CompressedMesh& m) {
             const uint32_t w[2] = {10, 10};
             const uint32_t b[1] = {0};
             PackInts(m.m_Weights, w, 2);
             PackInts(m.m_BoneIndices, b, 1);
         }},
        {"uv table past the data", [](CompressedMesh& m) { m.m_UVInfo = 0x7; }},
        {"zero-bit indices claiming two billion",
         [](CompressedMesh& m) {
             m.m_Triangles.m_NumItems = 0x7FFFFFFF;
             m.m_Triangles.m_BitSize = 0;
         }},
        {"indices without vertices",
         [](CompressedMesh& m) {
             m.m_Vertices.Clear();
             const uint32_t t[3] = {0, 0, 0};
             PackInts(m.m_Triangles, t, 3);
         }},
    };
    for (const Case& c : cases)
    {
        CompressedMesh packed = valid();
        c.damage(packed);
        Mesh* mesh = MeshWith(*this, Make(), 3);
        LogRecorder log;
        EXPECT_FALSE(packed.Decompress(*mesh)) << c.name;
        EXPECT_EQ(log.Count(kLogTypeError, "Corrupt compressed mesh"), 1u) << c.name;
        EXPECT_EQ(mesh->GetVertexCount(), 3u) << c.name;
    }
}

// ---- Rotation curves --------------------------------------------------------------------------------

TEST(PackedQuatVector, QuaternionsKeepTheirLargestComponent)
{
    PackedQuatVector v;
    const Quaternionf q[2] = {Quaternionf(0, 0, 0, 1), Quaternionf(0.1f, -0.9f, 0.3f, 0.2f)};
    PackQuats(v, q, 2);
    uint32_t first;
    std::memcpy(&first, v.m_Data.data(), 4);
    EXPECT_EQ(first & 7u, 3u);
    EXPECT_EQ((first >> 3) & 0x1FF, 255u);
    EXPECT_EQ((first >> 12) & 0x3FF, 511u);
    EXPECT_EQ((first >> 22) & 0x3FF, 511u);
    Quaternionf back[2];
    UnpackQuats(v, back);
    EXPECT_NEAR(back[0].x, -0.002f, 1e-3);
    EXPECT_NEAR(back[0].w, 1.0f, 1e-4);
    EXPECT_LT(back[1].y, -0.85f);
}
