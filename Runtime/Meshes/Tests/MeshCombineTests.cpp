// Meshes combined under matrices. The vertex block written straight from the sources must match,
// byte for byte (layout, block, bounds, sub-meshes, flags, log), the same combine taken through
// the channel setters, which a mesh with a listener or with vertices of its own goes through;
// the values of a plain combine; and the refusals, each one error with the mesh left as it was.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
constexpr uint32_t kSix = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                          (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1) |
                          (1u << kShaderChannelTangent);

// What a mesh shows of itself.
struct Observed
{
    std::vector<uint8_t> layout;
    std::vector<uint8_t> bytes;
    uint32_t vertexCount;
    uint32_t channels;
    AABB bounds;
    std::vector<std::string> log;
    uint8_t stateFlags;
    bool collisionStale;
    std::vector<uint8_t> subMeshes;
};

Observed Observe(const Mesh& mesh, std::vector<std::string> log)
{
    Observed out;
    const VertexData& v = mesh.GetVertexData();
    const VertexChannelsLayout layout = v.GetLayout();
    out.layout.assign(reinterpret_cast<const uint8_t*>(&layout),
                      reinterpret_cast<const uint8_t*>(&layout) + sizeof(layout));
    for (int s = 0; s < 4; ++s)
        for (uint32_t value : {v.GetStream(s).channelMask, v.GetStream(s).offset, uint32_t(v.GetStream(s).stride)})
            out.layout.push_back(uint8_t(value)), out.layout.push_back(uint8_t(value >> 8));
    if (v.GetData() != nullptr)
        out.bytes.assign(v.GetData(), v.GetData() + v.GetDataSize() + 16);
    out.vertexCount = v.GetVertexCount();
    out.channels = v.GetChannelMask();
    out.bounds = mesh.GetBounds();
    out.log = std::move(log);
    out.stateFlags = mesh.GetStateFlags();
    out.collisionStale = mesh.IsCollisionDataStale();
    const dynamic_array<SubMesh>& subMeshes = mesh.GetSharedMeshData().m_SubMeshes;
    out.subMeshes.assign(reinterpret_cast<const uint8_t*>(subMeshes.data()),
                         reinterpret_cast<const uint8_t*>(subMeshes.data() + subMeshes.size()));
    return out;
}

void ExpectSame(const Observed& a, const Observed& b, const std::string& what)
{
    EXPECT_EQ(a.vertexCount, b.vertexCount) << what;
    EXPECT_EQ(a.channels, b.channels) << what;
    EXPECT_EQ(a.layout, b.layout) << what;
    EXPECT_EQ(a.bytes, b.bytes) << what;
    EXPECT_EQ(a.bounds, b.bounds) << what;
    EXPECT_EQ(a.log, b.log) << what;
    EXPECT_EQ(a.stateFlags, b.stateFlags) << what;
    EXPECT_EQ(a.collisionStale, b.collisionStale) << what;
    EXPECT_EQ(a.subMeshes, b.subMeshes) << what;
}

// How a source holds its data.
struct SourceKind
{
    uint32_t n;
    uint32_t channels; // besides the positions, always there
    bool colours32;
    int32_t subMesh;
    int32_t topology; // of sub-mesh 0
};

class MeshCombineTest : public MeshTest
{
protected:
    // A mesh of `k.n` vertices whose values vary with `seed`, in two sub-meshes (the first of
    // `k.topology`, the second of triangles).
    Mesh* Source(const SourceKind& k, int32_t seed)
    {
        Mesh* mesh = Make();
        std::vector<float> p(k.n * 3), n(k.n * 3), c(k.n * 4), uv(k.n * 2), uv2(k.n * 2), t(k.n * 4);
        std::vector<ColorRGBA32> c32(k.n);
        for (uint32_t v = 0; v < k.n; ++v)
        {
            const float a = float(v * 5 + uint32_t(seed)) * 0.41f;
            const float f[] = {std::cos(a) * 2, float(v % 7) * 0.25f, std::sin(a) * 3};
            std::memcpy(&p[v * 3], f, 12);
            // Every seventh normal and tangent of zero length, which normalises to zero.
            const float nv[] = {v % 7 == 3 ? 0 : std::cos(a), v % 7 == 3 ? 0 : 0.5f, v % 7 == 3 ? 0 : std::sin(a)};
            std::memcpy(&n[v * 3], nv, 12);
            const float tv[] = {v % 7 == 5 ? 0 : -std::sin(a), 0, v % 7 == 5 ? 0 : std::cos(a), v % 2 ? 1.0f : -1.0f};
            std::memcpy(&t[v * 4], tv, 16);
            for (int i = 0; i < 4; ++i)
                c[v * 4 + i] = float((v + uint32_t(i) + uint32_t(seed)) % 5) / 4;
            c32[v] = ColorRGBA32(uint8_t(v * 9), uint8_t(seed), uint8_t(255 - v), 128);
            uv[v * 2] = float(v) / float(k.n), uv[v * 2 + 1] = a;
            uv2[v * 2] = a * 0.5f, uv2[v * 2 + 1] = float(seed);
        }
        std::vector<Mesh::ScriptChannelData> run = {{kShaderChannelVertex, 0, 3, p.data(), k.n}};
        auto has = [&](int32_t channel) { return (k.channels & (1u << channel)) != 0; };
        if (has(kShaderChannelNormal))
            run.push_back({kShaderChannelNormal, 0, 3, n.data(), k.n});
        if (has(kShaderChannelColor))
            run.push_back(k.colours32 ? Mesh::ScriptChannelData{kShaderChannelColor, 2, 1, c32.data(), k.n}
                                      : Mesh::ScriptChannelData{kShaderChannelColor, 0, 4, c.data(), k.n});
        if (has(kShaderChannelTexCoord0))
            run.push_back({kShaderChannelTexCoord0, 0, 2, uv.data(), k.n});
        if (has(kShaderChannelTexCoord1))
            run.push_back({kShaderChannelTexCoord1, 0, 2, uv2.data(), k.n});
        if (has(kShaderChannelTangent))
            run.push_back({kShaderChannelTangent, 0, 4, t.data(), k.n});
        mesh->SetChannelsFromScript(run.data(), uint32_t(run.size()));
        std::vector<uint32_t> first, second;
        const uint32_t per = k.topology == kPrimitiveQuads ? 4 : (k.topology == kPrimitiveLines ? 2 : 3);
        for (uint32_t i = 0; i + per <= k.n; i += per)
            for (uint32_t j = 0; j < per; ++j)
                first.push_back(i + (j * 2 + uint32_t(seed)) % per);
        for (uint32_t i = k.n; i >= 3; i -= 3)
            second.insert(second.end(), {i - 1, i - 3, i - 2});
        mesh->SetSubMeshCount(2, false);
        mesh->SetIndices32(first.data(), uint32_t(first.size()), 0, k.topology, true);
        mesh->SetIndices32(second.data(), uint32_t(second.size()), 1, kPrimitiveTriangles, true);
        return mesh;
    }

    static Matrix4x4f Matrix(int32_t which)
    {
        Matrix4x4f m;
        switch (which % 4)
        {
            case 0: m.SetIdentity(); break;
            case 1: m.SetTRS(Vector3f(3, 0, -1), Quaternionf(0.1f, 0.3f, 0, 0.9486833f), Vector3f(1, 2.5f, 1)); break;
            case 2: m.SetTRS(Vector3f(-2, 1, 0), Quaternionf(0, 0, 0.6f, 0.8f), Vector3f(-1, 0.5f, -2)); break;
            default:
                m.SetIdentity();
                m.Get(3, 0) = 0.04f; // projective: the positions are divided by w
                m.Get(0, 3) = 5;
                break;
        }
        return m;
    }

    // The sources' combine into `target`, with a listener on it when `listened`.
    Observed Combine(Mesh& target, const std::vector<Mesh::CombineSource>& sources, uint32_t mask, bool listened)
    {
        MeshUserProbe* user = listened ? static_cast<MeshUserProbe*>(Object::Produce(
                                             TypeOf<MeshUserProbe>(), 0, kMemBaseObject, kCreateObjectDefault))
                                       : nullptr;
        if (user != nullptr)
            target.AddUser(user);
        std::vector<std::string> log;
        {
            LogRecorder recorder;
            target.CombineTransformed(sources.data(), uint32_t(sources.size()), mask);
            log = recorder.Messages();
        }
        if (user != nullptr)
        {
            target.RemoveUser(user);
            Object::Destroy(user);
        }
        return Observe(target, log);
    }
};

TEST_F(MeshCombineTest, TheDirectWriteMatchesTheSettersRun)
{
    const uint32_t all = kSix;
    const uint32_t noNormals = kSix & ~(1u << kShaderChannelNormal);
    struct Case
    {
        const char* what;
        std::vector<SourceKind> sources;
        uint32_t mask;
    };
    const Case cases[] = {
        {"every channel, both sub-meshes",
         {{40, all, false, 0, 0}, {17, all, false, 1, 0}, {9, all, false, 0, 0}},
         kSix},
        {"channels missing here and there",
         {{12, noNormals, false, 0, 0}, {8, 0, false, 1, 0}, {20, all, false, 0, 0}},
         kSix},
        {"colours as bytes", {{10, all, true, 0, 0}, {6, all, false, 1, 0}}, kSix},
        {"quads and lines", {{16, all, false, 0, kPrimitiveQuads}, {10, all, false, 0, kPrimitiveLines}}, kSix},
        {"no triangles from some", {{11, all, false, -1, 0}, {7, all, false, 1, 0}, {5, all, false, -1, 0}}, kSix},
        {"empty sources", {{0, all, false, 0, 0}, {13, all, false, 0, 0}, {0, 0, false, -1, 0}}, kSix},
        {"only empty sources", {{0, all, false, 0, 0}, {0, all, false, -1, 0}}, kSix},
        {"no sources", {}, kSix},
        {"positions alone", {{14, all, false, 0, 0}, {9, 0, false, 1, 0}}, 1u << kShaderChannelVertex},
        {"every channel of the eight", {{14, all, false, 0, 0}, {9, all, true, 1, 0}}, kShaderChannelsAll},
    };
    for (const Case& c : cases)
    {
        std::vector<Mesh::CombineSource> sources;
        for (size_t i = 0; i < c.sources.size(); ++i)
            sources.push_back({Source(c.sources[i], int32_t(i) + 1), c.sources[i].subMesh, Matrix(int32_t(i))});
        const Observed direct = Combine(*Make(), sources, c.mask, false);
        const Observed setters = Combine(*Make(), sources, c.mask, true);
        ExpectSame(direct, setters, c.what);
        // A mesh with vertices and triangles of its own is cleared first, then goes the same way.
        Mesh* used = Source({6, all, true, 0, 0}, 9);
        ExpectSame(Combine(*used, sources, c.mask, false), setters, std::string(c.what) + ", over a used mesh");
    }
}

TEST_F(MeshCombineTest, PositionsMoveAttributesCopyAndTrianglesFollowTheOffsets)
{
    Mesh* a = Source({4, 1u << kShaderChannelTexCoord0, false, 0, 0}, 1);
    Mesh* b = Source({3, (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelColor), false, 1, 0}, 2);
    Matrix4x4f moved;
    moved.SetIdentity();
    moved.Get(0, 3) = 10;
    const std::vector<Mesh::CombineSource> sources = {{a, 0, moved}, {b, 1, moved}};
    Mesh* combined = Make();
    ASSERT_TRUE(combined->CombineTransformed(sources.data(), 2, kSix));
    ASSERT_EQ(combined->GetVertexCount(), 7u);
    const VertexData& v = combined->GetVertexData();
    const auto read = [&v](int32_t channel, uint32_t vertex, uint32_t floats) {
        std::vector<float> out(floats);
        std::memcpy(out.data(), v.GetChannelIterator(channel, vertex).pointer, floats * 4);
        return out;
    };
    for (uint32_t i = 0; i < 7; ++i)
    {
        const Mesh& from = i < 4 ? *a : *b;
        const uint32_t at = i < 4 ? i : i - 4;
        std::vector<float> position = read(kShaderChannelVertex, i, 3);
        const ChannelIterator source = from.GetVertexData().GetChannelIterator(kShaderChannelVertex, at);
        float expected[3];
        std::memcpy(expected, source.pointer, 12);
        EXPECT_EQ(position[0], expected[0] + 10) << i;
        EXPECT_EQ(position[1], expected[1]) << i;
        EXPECT_EQ(std::memcmp(read(kShaderChannelTexCoord0, i, 2).data(),
                              from.GetVertexData().GetChannelIterator(kShaderChannelTexCoord0, at).pointer, 8),
                  0)
            << i;
        // Channels the sources lack are zeros.
        EXPECT_EQ(read(kShaderChannelNormal, i, 3), std::vector<float>(3, 0.0f)) << i;
        EXPECT_EQ(read(kShaderChannelTexCoord1, i, 2), std::vector<float>(2, 0.0f)) << i;
        if (i < 4)
        {
            EXPECT_EQ(read(kShaderChannelColor, i, 4), std::vector<float>(4, 0.0f)) << i;
        }
    }
    std::vector<uint32_t> triangles, first, second;
    combined->GetTriangles(0, triangles);
    a->GetTriangles(0, first);
    b->GetTriangles(1, second);
    for (uint32_t& index : second)
        index += 4;
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(triangles, first);
    EXPECT_EQ(combined->GetSubMeshCount(), 1);
}

TEST_F(MeshCombineTest, ACombineIntoOneOfItsOwnSourcesReadsItFirst)
{
    Mesh* self = Source({9, kSix, false, 0, 0}, 3);
    Mesh* other = Source({5, kSix, false, 0, 0}, 4);
    const Matrix4x4f m = Matrix(1);
    const std::vector<Mesh::CombineSource> sources = {{self, 0, m}, {other, 1, m}, {self, 1, m}};
    const Observed expected = Combine(*Make(), sources, kSix, false);
    const Observed got = Combine(*self, sources, kSix, false);
    ExpectSame(got, expected, "into itself");
}

TEST_F(MeshCombineTest, RefusalsLogOneErrorAndChangeNothing)
{
    Mesh* big = Source({40000, 0, false, 0, 0}, 1);
    Mesh* quad = Source({4, kSix, false, 0, 0}, 2);
    Mesh* locked = Source({4, kSix, false, 0, 0}, 3);
    locked->SetIsReadable(false);
    Matrix4x4f identity;
    identity.SetIdentity();
    struct Case
    {
        const char* what;
        std::vector<Mesh::CombineSource> sources;
        uint32_t mask;
        const char* error;
    };
    const Case cases[] = {
        {"a source without a mesh", {{quad, 0, identity}, {nullptr, 0, identity}}, kSix, "Source 1 has no mesh"},
        {"an unreadable source", {{locked, 0, identity}}, kSix, "Not allowed to access mesh"},
        {"a sub-mesh past the last", {{quad, 2, identity}}, kSix, "Submesh index 2 of source 0"},
        {"a sub-mesh below -1", {{quad, -2, identity}}, kSix, "Submesh index -2 of source 0"},
        {"no positions", {{quad, 0, identity}}, 1u << kShaderChannelNormal, "must name the vertices"},
        {"a ninth channel", {{quad, 0, identity}}, kSix | 0x100u, "must name the vertices"},
        {"more than 16-bit indices reach", {{big, 0, identity}, {big, 0, identity}}, kSix, "80000 vertices"},
    };
    for (const Case& c : cases)
    {
        Mesh* target = Source({5, kSix, true, 0, 0}, 7);
        const Observed before = Observe(*target, {});
        LogRecorder log;
        EXPECT_FALSE(target->CombineTransformed(c.sources.data(), uint32_t(c.sources.size()), c.mask)) << c.what;
        EXPECT_EQ(log.Count(kLogTypeError, ""), 1u) << c.what;
        EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u) << c.what;
        ExpectSame(Observe(*target, {}), before, c.what);
    }
    LogRecorder log;
    EXPECT_FALSE(Make()->CombineTransformed(nullptr, 2, kSix));
    EXPECT_EQ(log.Count(kLogTypeError, "The sources are NULL"), 1u);
}
} // namespace
