// Several channels handed to a mesh in one call against the same channels set one at a time: the
// two meshes must match byte for byte (layout, vertex block, bounds), and log and notify the same,
// whatever the order, the starting mesh, or the refusals met along the way.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using Channel = Mesh::ScriptChannelData;

// Values for up to 8 vertices of every channel kind, distinct per channel and vertex.
struct Values
{
    float positions[8 * 3];
    float normals[8 * 3];
    float colours[8 * 4];
    uint8_t colours32[8 * 4];
    float uv[8 * 4];
    float uv2[8 * 4];
    float tangents[8 * 4];
    Values()
    {
        for (int i = 0; i < 32; ++i)
        {
            if (i < 24)
            {
                positions[i] = float(i) * 0.5f - 3.0f;
                normals[i] = float(i % 3) - 1.0f;
            }
            colours[i] = float(i % 5) / 4.0f;
            colours32[i] = uint8_t(i * 7);
            uv[i] = float(i) / 32.0f;
            uv2[i] = 1.0f - float(i) / 32.0f;
            tangents[i] = float(i % 4) - 1.5f;
        }
    }
};
const Values kValues;

Channel Vertices(uint32_t n)
{
    return {kShaderChannelVertex, 0, 3, kValues.positions, n};
}
Channel Normals(uint32_t n)
{
    return {kShaderChannelNormal, 0, 3, kValues.normals, n};
}
Channel Colours(uint32_t n)
{
    return {kShaderChannelColor, 0, 4, kValues.colours, n};
}
Channel Colours32(uint32_t n)
{
    return {kShaderChannelColor, 2, 1, kValues.colours32, n};
}
Channel Uv(uint32_t n, int32_t dimension = 2)
{
    return {kShaderChannelTexCoord0, 0, dimension, kValues.uv, n};
}
Channel Uv2(uint32_t n, int32_t dimension = 2)
{
    return {kShaderChannelTexCoord1, 0, dimension, kValues.uv2, n};
}
Channel Tangents(uint32_t n)
{
    return {kShaderChannelTangent, 0, 4, kValues.tangents, n};
}
Channel Removed(int32_t channel)
{
    return {channel, 0, channel == kShaderChannelTangent ? 4 : 2, nullptr, 0};
}

// What a mesh shows of itself after the calls.
struct Observed
{
    std::vector<uint8_t> layout;
    std::vector<uint8_t> streams;
    std::vector<uint8_t> bytes;
    uint32_t vertexCount;
    uint32_t channels;
    AABB bounds;
    std::vector<std::string> log;
    std::vector<std::string> messages;
    uint8_t stateFlags;
    bool collisionStale;
    std::vector<uint8_t> subMeshes;
    size_t skinSize;
};

void ExpectSame(const Observed& a, const Observed& b, const std::string& what)
{
    EXPECT_EQ(a.vertexCount, b.vertexCount) << what;
    EXPECT_EQ(a.channels, b.channels) << what;
    EXPECT_EQ(a.layout, b.layout) << what;
    EXPECT_EQ(a.streams, b.streams) << what;
    EXPECT_EQ(a.bytes, b.bytes) << what;
    EXPECT_EQ(a.bounds, b.bounds) << what;
    EXPECT_EQ(a.log, b.log) << what;
    EXPECT_EQ(a.messages, b.messages) << what;
    EXPECT_EQ(a.stateFlags, b.stateFlags) << what;
    EXPECT_EQ(a.collisionStale, b.collisionStale) << what;
    EXPECT_EQ(a.subMeshes, b.subMeshes) << what;
    EXPECT_EQ(a.skinSize, b.skinSize) << what;
}

class MeshChannelSetTest : public MeshTest
{
protected:
    // A mesh with the given start, then a listener (unless `listened` is false), then `run` applied.
    template<class Start, class Run>
    Observed Apply(Start start, Run run, bool listened = true)
    {
        Mesh* mesh = Make();
        start(*mesh);
        MeshUserProbe* user = listened ? static_cast<MeshUserProbe*>(Object::Produce(
                                             TypeOf<MeshUserProbe>(), 0, kMemBaseObject, kCreateObjectDefault))
                                       : nullptr;
        if (user != nullptr)
            mesh->AddUser(user);
        Observed out;
        {
            LogRecorder log;
            run(*mesh);
            out.log = log.Messages();
        }
        if (user != nullptr)
        {
            out.messages = user->received;
            mesh->RemoveUser(user);
            Object::Destroy(user);
        }
        const VertexData& v = mesh->GetVertexData();
        const VertexChannelsLayout layout = v.GetLayout();
        out.layout.assign(reinterpret_cast<const uint8_t*>(&layout),
                          reinterpret_cast<const uint8_t*>(&layout) + sizeof(layout));
        for (int s = 0; s < 4; ++s)
        {
            const StreamInfo& stream = v.GetStream(s);
            for (uint32_t value : {stream.channelMask, stream.offset, uint32_t(stream.stride)})
                out.streams.push_back(uint8_t(value)), out.streams.push_back(uint8_t(value >> 8));
        }
        if (v.GetData() != nullptr)
            out.bytes.assign(v.GetData(), v.GetData() + v.GetDataSize() + 16);
        out.vertexCount = v.GetVertexCount();
        out.channels = v.GetChannelMask();
        out.bounds = mesh->GetBounds();
        out.stateFlags = mesh->GetStateFlags();
        out.collisionStale = mesh->IsCollisionDataStale();
        const dynamic_array<SubMesh>& subMeshes = mesh->GetSharedMeshData().m_SubMeshes;
        out.subMeshes.assign(reinterpret_cast<const uint8_t*>(subMeshes.data()),
                             reinterpret_cast<const uint8_t*>(subMeshes.data() + subMeshes.size()));
        out.skinSize = mesh->GetBoneWeights().size();
        return out;
    }

    // The run as one call and as one call per channel, from the same start: the same mesh.
    template<class Start>
    void Compare(Start start, const std::vector<Channel>& run, const std::string& what, bool listened = true)
    {
        const Observed batched = Apply(
            start, [&](Mesh& m) { m.SetChannelsFromScript(run.data(), run.size()); }, listened);
        const Observed oneByOne = Apply(
            start,
            [&](Mesh& m) {
                for (const Channel& c : run)
                    m.SetChannelFromScript(c.channel, c.channelType, c.dimension, c.data, c.count);
            },
            listened);
        ExpectSame(batched, oneByOne, what);
    }
};

void Empty(Mesh&)
{
}

// Five vertices with packed colours, uv and one triangle referencing vertex 4.
void FiveWithColoursAndATriangle(Mesh& mesh)
{
    mesh.SetChannelFromScript(kShaderChannelVertex, 0, 3, kValues.uv2, 5);
    mesh.SetChannelFromScript(kShaderChannelColor, 2, 1, kValues.colours32 + 4, 5);
    mesh.SetChannelFromScript(kShaderChannelTexCoord0, 0, 2, kValues.tangents, 5);
    const int32_t triangle[3] = {0, 2, 4};
    mesh.SetTrianglesFromScript(-1, kPrimitiveTriangles, triangle, 3, true);
}
} // namespace

TEST_F(MeshChannelSetTest, OneCallMatchesTheSettersInTurnOnAnEmptyMesh)
{
    const struct
    {
        const char* what;
        std::vector<Channel> run;
    } cases[] = {
        {"the merge's order", {Vertices(7), Normals(7), Colours(7), Uv(7), Uv2(7), Tangents(7)}},
        {"channels backwards, vertices first", {Vertices(6), Tangents(6), Uv2(6, 3), Uv(6, 4), Colours32(6)}},
        {"channels before the vertices are refused", {Normals(5), Uv(5), Vertices(5), Tangents(5)}},
        {"vertices only", {Vertices(8)}},
        {"a count that does not match", {Vertices(6), Normals(5), Uv(6)}},
        {"a removal in the run", {Vertices(4), Normals(4), Removed(kShaderChannelNormal), Tangents(4)}},
        {"a channel given twice", {Vertices(4), Colours(4), Uv(4), Colours32(4)}},
        {"uv of an ignored dimension", {Vertices(4), Uv(4, 5), Uv2(4)}},
        {"an unknown channel", {Vertices(3), {9, 0, 2, kValues.uv, 3}, Normals(3)}},
        {"too many vertices", {{kShaderChannelVertex, 0, 3, kValues.positions, 65536}, Normals(0)}},
        {"nothing", {}},
    };
    for (const auto& c : cases)
        Compare(Empty, c.run, c.what);
}

namespace
{
// Vertex blocks freed full of non-zero bytes, so that a block handed out uncleared next shows them.
void LeaveStaleBlocks()
{
    for (size_t size : {64, 256, 1024, 4096})
    {
        void* block = LabeledMalloc(size, 32, kMemVertexData, 0, __FILE__, __LINE__);
        std::memset(block, 0xA5, size);
        LabeledFree(block, kMemVertexData);
    }
}

// Starts of a mesh without vertices: new; cleared with its layout kept (packed colours, uv);
// with a blend shape (two streams, bounds through the shape).
void Cleared(Mesh& mesh)
{
    FiveWithColoursAndATriangle(mesh);
    mesh.Clear(true);
}
void Shaped(Mesh& mesh)
{
    BlendShapeData shapes;
    shapes.vertices.push_back({Vector3f(0, 9, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 2});
    MeshBlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    mesh.SetBlendShapeData(shapes);
}
} // namespace

TEST_F(MeshChannelSetTest, AMeshWithoutVerticesGivenAllItsChannelsMatchesTheSettersInTurn)
{
    // Without users the block is made once and filled in one pass per stream: the same layout,
    // bytes (spare bytes and the gap between streams zeroed), bounds, flags and sub-meshes.
    const struct
    {
        const char* what;
        void (*start)(Mesh&);
        std::vector<Channel> run;
    } cases[] = {
        {"new, the merge's order", Empty, {Vertices(7), Normals(7), Colours(7), Uv(7), Uv2(7), Tangents(7)}},
        {"new, packed colours and wide uv", Empty, {Vertices(6), Tangents(6), Uv2(6, 3), Uv(6, 4), Colours32(6)}},
        {"new, vertices only", Empty, {Vertices(8)}},
        {"new, one vertex", Empty, {Vertices(1), Normals(1), Uv(1)}},
        {"cleared, the same channels", Cleared, {Vertices(5), Colours32(5), Uv(5)}},
        {"cleared, colours reformatted", Cleared, {Vertices(4), Uv(4, 3), Colours(4), Normals(4)}},
        {"cleared, a kept channel not given", Cleared, {Vertices(5), Uv(5)}},
        {"two streams", Shaped, {Vertices(7), Normals(7), Colours(7), Uv(7), Uv2(7), Tangents(7)}},
        {"uv in the second stream alone", Shaped, {Vertices(3), Uv(3, 3)}},
        {"a blend shape moving a vertex", Shaped, {Vertices(5), Normals(5), Tangents(5)}},
        {"a mismatched count", Empty, {Vertices(6), Normals(5), Uv(6)}},
        {"channels before the vertices", Empty, {Normals(5), Vertices(5)}},
    };
    for (const auto& c : cases)
    {
        LeaveStaleBlocks();
        Compare(c.start, c.run, c.what, false);
    }
}

TEST_F(MeshChannelSetTest, OneCallMatchesTheSettersInTurnOnAFilledMesh)
{
    const struct
    {
        const char* what;
        std::vector<Channel> run;
    } cases[] = {
        {"same count, float colours replace packed ones", {Vertices(5), Normals(5), Colours(5), Tangents(5)}},
        {"growing keeps the old channels with white colours", {Vertices(8), Normals(8)}},
        {"shrinking below an index is refused", {Vertices(3), Normals(3), Uv2(3)}},
        {"shrinking above the indices", {Vertices(5), Vertices(6)}},
        {"channels without vertices", {Normals(5), Uv(5, 3), Tangents(5)}},
        {"a mismatched count after growing", {Vertices(7), Normals(5), Uv2(7)}},
        {"removing a channel present", {Vertices(5), Removed(kShaderChannelTexCoord0), Normals(5)}},
    };
    for (const auto& c : cases)
        Compare(FiveWithColoursAndATriangle, c.run, c.what);
}

TEST_F(MeshChannelSetTest, EditsAfterAFillSeeTheSameMesh)
{
    const std::vector<Channel> fill = {Vertices(6), Normals(6), Colours(6), Uv(6), Uv2(6), Tangents(6)};
    const struct
    {
        const char* what;
        std::vector<Channel> edit;
    } cases[] = {
        {"a channel removed", {Removed(kShaderChannelNormal)}},
        {"a channel removed then added back", {Removed(kShaderChannelTexCoord1), Uv2(6, 4)}},
        {"resized larger", {Vertices(8)}},
        {"resized smaller", {Vertices(2)}},
        {"reformatted colours", {Colours32(6)}},
    };
    for (const auto& c : cases)
    {
        // The edit goes through the one-channel setters after either kind of fill.
        auto edit = [&](Mesh& m) {
            for (const Channel& e : c.edit)
                m.SetChannelFromScript(e.channel, e.channelType, e.dimension, e.data, e.count);
        };
        const Observed batched = Apply([&](Mesh& m) { m.SetChannelsFromScript(fill.data(), fill.size()); }, edit);
        const Observed oneByOne = Apply(
            [&](Mesh& m) {
                for (const Channel& f : fill)
                    m.SetChannelFromScript(f.channel, f.channelType, f.dimension, f.data, f.count);
            },
            edit);
        ExpectSame(batched, oneByOne, c.what);
        EXPECT_TRUE(batched.log.empty()) << c.what;
    }
}

TEST_F(MeshChannelSetTest, TheFilledMeshHoldsTheGivenValues)
{
    Mesh* mesh = Make();
    const std::vector<Channel> fill = {Vertices(4), Normals(4), Colours(4), Uv(4), Uv2(4), Tangents(4)};
    mesh->SetChannelsFromScript(fill.data(), fill.size());
    const VertexData& v = mesh->GetVertexData();
    ASSERT_EQ(v.GetVertexCount(), 4u);
    EXPECT_EQ(v.GetStream(0).stride, 12u + 12u + 16u + 8u + 8u + 16u);
    const struct
    {
        int32_t channel;
        const void* values;
        size_t size;
    } expected[] = {
        {kShaderChannelVertex, kValues.positions, 12}, {kShaderChannelNormal, kValues.normals, 12},
        {kShaderChannelColor, kValues.colours, 16},    {kShaderChannelTexCoord0, kValues.uv, 8},
        {kShaderChannelTexCoord1, kValues.uv2, 8},     {kShaderChannelTangent, kValues.tangents, 16},
    };
    for (const auto& e : expected)
        for (uint32_t i = 0; i < 4; ++i)
        {
            const ChannelIterator it = v.GetChannelIterator(e.channel, i);
            ASSERT_NE(it.pointer, nullptr) << e.channel;
            EXPECT_EQ(std::memcmp(it.pointer, static_cast<const uint8_t*>(e.values) + i * e.size, e.size), 0)
                << "channel " << e.channel << " vertex " << i;
        }
    const AABB bounds = mesh->GetBounds();
    EXPECT_FLOAT_EQ(bounds.GetCenter().x - bounds.GetExtent().x, -3.0f);
}
