// Merging static scenery: the attribute copies and index offsets of MeshMerger::Merge, the size
// limit of 16-bit indices, and the combiner's grouping by material, its placement of the merged
// meshes and the renderers it switches off or leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Game/Cameras/Effects/MeshMerger.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "Runtime/Meshes/Mesh.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/GC.h"

namespace EffectsTest
{
using Game::MeshInstance;
using Game::MeshMerger;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Material;
using QuellinEngine::Matrix4x4;
using QuellinEngine::Mesh;
using QuellinEngine::MeshFilter;
using QuellinEngine::MeshRenderer;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using scriptrt::Array;

namespace
{
template<class T>
Ref<Array<T>> ArrayOf(const scriptrt::vector<T>& values)
{
    Ref<Array<T>> a = Array<T>::New(int64_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        (*a)[int64_t(i)] = values[i];
    return a;
}

// The values of a script array of plain values (vertices, colours, indices), for comparisons.
template<class A>
auto VectorOf(const A& a)
{
    using T = std::remove_reference_t<decltype(*a->begin())>;
    return a == nullptr ? std::vector<T>{} : std::vector<T>(a->begin(), a->end());
}

// A quad in the xy plane facing -z, with uv, normals, tangents and (when `coloured`) colours.
Ref<Mesh> Quad(bool coloured)
{
    Ref<Mesh> mesh = Mesh::New();
    mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    mesh->set_normals(ArrayOf<Vector3>({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}));
    mesh->set_tangents(ArrayOf<Vector4>({{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}}));
    mesh->set_uv(ArrayOf<Vector2>({{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    if (coloured)
        mesh->set_colors(ArrayOf<Color>({Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 1)}));
    mesh->set_triangles(ArrayOf<int32_t>({0, 2, 1, 2, 3, 1}));
    return mesh;
}

// A mesh of `vertices` vertices in a row and one triangle.
Ref<Mesh> Strip(int32_t vertices)
{
    Ref<Mesh> mesh = Mesh::New();
    Ref<Array<Vector3>> positions = Array<Vector3>::New(vertices);
    for (int32_t i = 0; i < vertices; ++i)
        (*positions)[i] = Vector3{float(i % 256), float(i / 256), 0};
    mesh->set_vertices(positions);
    mesh->set_triangles(ArrayOf<int32_t>({0, 1, 2}));
    return mesh;
}
} // namespace

TEST(MeshMerge, AttributesAreTransformedOrCopiedAndAMissingOneLeavesZeros)
{
    // The first piece has no colours; the second is scaled (2, 1, 1) and moved, so its normals need
    // the inverse transpose (a plain transform would stretch a slanted normal the wrong way).
    Ref<Mesh> plain = Quad(false);
    plain->set_normals(ArrayOf<Vector3>({{0.6f, 0, -0.8f}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}));
    Ref<Mesh> coloured = Quad(true);
    coloured->set_normals(plain->get_normals());
    const Matrix4x4 moved = Matrix4x4::TRS(Vector3{10, 0, 0}, Quaternion::get_identity(), Vector3{2, 1, 1});
    auto pieces =
        ArrayOf<MeshInstance>({{plain, 0, Matrix4x4::get_identity()}, {nullptr, 0, moved}, {coloured, 0, moved}});

    Ref<Mesh> merged = MeshMerger::Merge(pieces, false);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->get_name()->ToUTF8(), MeshMerger::MergedMeshName()->ToUTF8());
    ASSERT_EQ(merged->get_vertexCount(), 8);

    const std::vector<Vector3> positions = VectorOf(merged->get_vertices());
    EXPECT_TRUE(Near(positions[3], Vector3{1, 1, 0}));
    EXPECT_TRUE(Near(positions[5], Vector3{12, 0, 0}));
    EXPECT_TRUE(Near(positions[7], Vector3{12, 1, 0}));

    const std::vector<Vector3> normals = VectorOf(merged->get_normals());
    EXPECT_TRUE(Near(normals[0], Vector3{0.6f, 0, -0.8f}));
    const Vector3 scaled = Vector3{0.3f, 0, -0.8f}.get_normalized();
    EXPECT_TRUE(Near(normals[4], scaled)) << normals[4].x << "," << normals[4].z;

    const std::vector<Vector4> tangents = VectorOf(merged->get_tangents());
    EXPECT_FLOAT_EQ(tangents[6].x, 1.0f);
    EXPECT_FLOAT_EQ(tangents[6].w, -1.0f);

    const std::vector<Color> colors = VectorOf(merged->get_colors());
    ASSERT_EQ(colors.size(), 8u);
    EXPECT_EQ(colors[0], Color(0, 0, 0, 0));
    EXPECT_EQ(colors[3], Color(0, 0, 0, 0));
    EXPECT_EQ(colors[4], Color(1, 0, 0, 1));
    EXPECT_EQ(colors[7], Color(1, 1, 1, 1));
    EXPECT_EQ(VectorOf(merged->get_uv())[5].x, 1.0f);

    EXPECT_EQ(VectorOf(merged->get_triangles()), (std::vector<int32_t>{0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5}));
}

TEST(MeshMerge, TheStripSettingStillGivesTheConcatenatedTriangleLists)
{
    // Odd and even list lengths, and an empty list, all of which strip joining would have garbled.
    struct Case
    {
        const char* name;
        std::vector<std::vector<int32_t>> lists;
    };
    const Case cases[] = {
        {"two quads", {{0, 2, 1, 2, 3, 1}, {0, 1, 2, 1, 3, 2}}},
        {"triangle then quad", {{0, 1, 2}, {0, 2, 1, 2, 3, 1}}},
        {"an empty list between", {{0, 1, 2}, {}, {3, 2, 1}}},
    };
    for (const Case& c : cases)
    {
        scriptrt::vector<MeshInstance> pieces;
        std::vector<int32_t> expected;
        int32_t offset = 0;
        for (const std::vector<int32_t>& list : c.lists)
        {
            Ref<Mesh> mesh = Quad(false);
            mesh->set_triangles(ArrayOf(scriptrt::vector<int32_t>(list.begin(), list.end())));
            pieces.push_back({mesh, 0, Matrix4x4::get_identity()});
            for (int32_t i : list)
                expected.push_back(i + offset);
            offset += 4;
        }
        for (bool useStrips : {true, false})
        {
            LogRecorder log;
            Ref<Mesh> merged = MeshMerger::Merge(ArrayOf(pieces), useStrips);
            ASSERT_NE(merged, nullptr) << c.name;
            EXPECT_EQ(VectorOf(merged->get_triangles()), expected) << c.name << " strips " << useStrips;
            EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << c.name;
        }
    }
}

TEST(MeshMerge, ASubmeshPastTheLastTakesTheLastAndTooManyVerticesAreRefused)
{
    Ref<Mesh> quad = Quad(false);
    Ref<Mesh> merged = MeshMerger::Merge(ArrayOf<MeshInstance>({{quad, 5, Matrix4x4::get_identity()}}), true);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(VectorOf(merged->get_triangles()), (std::vector<int32_t>{0, 2, 1, 2, 3, 1}));

    LogRecorder log;
    Ref<Mesh> big = Strip(40000);
    auto pieces = ArrayOf<MeshInstance>({{big, 0, Matrix4x4::get_identity()}, {big, 0, Matrix4x4::get_identity()}});
    EXPECT_EQ(MeshMerger::Merge(pieces, true), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "80000"), 1u);
    EXPECT_EQ(MeshMerger::Merge(nullptr, true), nullptr);
}

TEST(MeshMerge, CopiesAdvanceByTheVertexCountWhateverTheSourceLength)
{
    Ref<Array<Vector2>> destination = Array<Vector2>::New(6);
    int32_t offset = MeshMerger::CopyTexCoords(4, ArrayOf<Vector2>({{1, 1}, {2, 2}}), destination, 0);
    EXPECT_EQ(offset, 4);
    offset = MeshMerger::CopyTexCoords(2, nullptr, destination, offset);
    EXPECT_EQ(offset, 6);
    const std::vector<Vector2> got = VectorOf(destination);
    EXPECT_EQ(got[1].x, 2.0f);
    EXPECT_EQ(got[2].x, 0.0f);
    EXPECT_EQ(got[5].x, 0.0f);
}

namespace
{
// The merge as it read its pieces before it took them whole: each channel in turn over all the
// pieces, through the public copies. The byte-for-byte yardstick of the merge.
Ref<Mesh> ChannelByChannelMerge(const Ref<Array<MeshInstance>>& pieces)
{
    int64_t vertexCount = 0, indexCount = 0;
    scriptrt::vector<Ref<Array<int32_t>>> lists;
    for (const MeshInstance& piece : *pieces)
    {
        lists.push_back(nullptr);
        if (piece.mesh == nullptr)
            continue;
        vertexCount += piece.mesh->get_vertexCount();
        const int32_t last = piece.mesh->get_subMeshCount() - 1;
        const int32_t submesh = piece.submesh < last ? piece.submesh : last;
        lists.back() = submesh < 0 ? Array<int32_t>::New(0) : piece.mesh->GetTriangles(submesh);
        indexCount += lists.back()->get_Length();
    }
    auto positions = Array<Vector3>::New(vertexCount), normals = Array<Vector3>::New(vertexCount);
    auto tangents = Array<Vector4>::New(vertexCount);
    auto uv = Array<Vector2>::New(vertexCount), uv2 = Array<Vector2>::New(vertexCount);
    auto colors = Array<Color>::New(vertexCount);
    auto indices = Array<int32_t>::New(indexCount);
    int32_t offset = 0;
    for (const MeshInstance& p : *pieces)
        if (p.mesh != nullptr)
            offset = MeshMerger::CopyPositions(p.mesh->get_vertexCount(), p.mesh->get_vertices(), positions, offset,
                                               p.matrix);
    offset = 0;
    for (const MeshInstance& p : *pieces)
        if (p.mesh != nullptr)
            offset =
                MeshMerger::CopyNormals(p.mesh->get_vertexCount(), p.mesh->get_normals(), normals, offset, p.matrix);
    offset = 0;
    for (const MeshInstance& p : *pieces)
        if (p.mesh != nullptr)
            offset =
                MeshMerger::CopyTangents(p.mesh->get_vertexCount(), p.mesh->get_tangents(), tangents, offset, p.matrix);
    offset = 0;
    for (const MeshInstance& p : *pieces)
        if (p.mesh != nullptr)
            offset = MeshMerger::CopyTexCoords(p.mesh->get_vertexCount(), p.mesh->get_uv(), uv, offset);
    offset = 0;
    for (const MeshInstance& p : *pieces)
        if (p.mesh != nullptr)
            offset = MeshMerger::CopyTexCoords(p.mesh->get_vertexCount(), p.mesh->get_uv2(), uv2, offset);
    offset = 0;
    for (const MeshInstance& p : *pieces)
        if (p.mesh != nullptr)
            offset = MeshMerger::CopyColors(p.mesh->get_vertexCount(), p.mesh->get_colors(), colors, offset);
    int32_t vertexOffset = 0;
    int64_t at = 0;
    for (int32_t p = 0; p < pieces->get_Length(); ++p)
    {
        const MeshInstance& piece = (*pieces)[p];
        if (piece.mesh == nullptr)
            continue;
        for (int32_t k = 0; k < lists[size_t(p)]->get_Length(); ++k)
            (*indices)[at++] = vertexOffset + (*lists[size_t(p)])[k];
        vertexOffset += piece.mesh->get_vertexCount();
    }
    Ref<Mesh> mesh = Mesh::New();
    mesh->set_name(MeshMerger::MergedMeshName());
    mesh->set_vertices(positions);
    mesh->set_normals(normals);
    mesh->set_colors(colors);
    mesh->set_uv(uv);
    mesh->set_uv2(uv2);
    mesh->set_tangents(tangents);
    mesh->set_triangles(indices);
    return mesh;
}

template<class A>
void ExpectSameBytes(const A& actual, const A& expected, const char* what)
{
    ASSERT_EQ(actual->get_Length(), expected->get_Length()) << what;
    const size_t bytes = size_t(actual->get_Length()) * sizeof(*actual->data());
    EXPECT_EQ(std::memcmp(actual->data(), expected->data(), bytes), 0) << what;
}

void ExpectSameMesh(const Ref<Mesh>& merged, const Ref<Mesh>& expected)
{
    ASSERT_NE(merged, nullptr);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(merged->get_name()->ToUTF8(), expected->get_name()->ToUTF8());
    EXPECT_EQ(merged->get_vertexCount(), expected->get_vertexCount());
    ExpectSameBytes(merged->get_vertices(), expected->get_vertices(), "vertices");
    ExpectSameBytes(merged->get_normals(), expected->get_normals(), "normals");
    ExpectSameBytes(merged->get_tangents(), expected->get_tangents(), "tangents");
    ExpectSameBytes(merged->get_uv(), expected->get_uv(), "uv");
    ExpectSameBytes(merged->get_uv2(), expected->get_uv2(), "uv2");
    ExpectSameBytes(merged->get_colors(), expected->get_colors(), "colours");
    ASSERT_EQ(merged->get_subMeshCount(), expected->get_subMeshCount());
    for (int32_t s = 0; s < merged->get_subMeshCount(); ++s)
        ExpectSameBytes(merged->GetTriangles(s), expected->GetTriangles(s), "triangles");
    const QuellinEngine::Bounds a = merged->get_bounds(), b = expected->get_bounds();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << "bounds";
}

// A piece of `n` vertices with values that vary with `seed`, and the channels `channels` names
// (p positions, n normals, t tangents, u uv, 2 uv2, c colours), in two sub-meshes.
Ref<Mesh> Piece(int32_t n, int32_t seed, const char* channels)
{
    const std::string has(channels);
    Ref<Mesh> mesh = Mesh::New();
    auto positions = Array<Vector3>::New(n), normals = Array<Vector3>::New(n);
    auto tangents = Array<Vector4>::New(n);
    auto uv = Array<Vector2>::New(n), uv2 = Array<Vector2>::New(n);
    auto colors = Array<Color>::New(n);
    for (int32_t v = 0; v < n; ++v)
    {
        const float a = float(v * 7 + seed) * 0.37f;
        (*positions)[v] = Vector3{std::cos(a) * 3, float((v + seed) % 11) * 0.3f - 1, std::sin(a) * 2};
        // Zero-length normals and tangents as well, which normalise to zero.
        (*normals)[v] = v % 9 == 4 ? Vector3{0, 0, 0} : Vector3{std::cos(a), 0.25f, std::sin(a)};
        (*tangents)[v] =
            v % 13 == 5 ? Vector4{0, 0, 0, 1} : Vector4{-std::sin(a), 0.1f, std::cos(a), v % 2 ? 1.0f : -1.0f};
        (*uv)[v] = Vector2{float(v) / float(n), a};
        (*uv2)[v] = Vector2{a * 0.5f, float(seed)};
        (*colors)[v] = Color(float(v % 5) / 4, 0.5f, float(seed % 3) / 2, 1);
    }
    mesh->set_vertices(positions);
    if (has.find('n') != std::string::npos)
        mesh->set_normals(normals);
    if (has.find('t') != std::string::npos)
        mesh->set_tangents(tangents);
    if (has.find('u') != std::string::npos)
        mesh->set_uv(uv);
    if (has.find('2') != std::string::npos)
        mesh->set_uv2(uv2);
    if (has.find('c') != std::string::npos)
        mesh->set_colors(colors);
    scriptrt::vector<int32_t> first, second;
    for (int32_t i = 0; i + 2 < n; i += 2)
        first.insert(first.end(), {i, i + 1, i + 2});
    for (int32_t i = n - 1; i >= 2; i -= 3)
        second.insert(second.end(), {i, i - 2, i - 1});
    static_cast<::Mesh*>(mesh->GetCachedPtr())->SetSubMeshCount(2, false);
    mesh->SetTriangles(ArrayOf(first), 0);
    mesh->SetTriangles(ArrayOf(second), 1);
    return mesh;
}
// Freed arrays of the merge's element kinds full of non-zero bytes, collected, so that arrays
// handed out uncleared next show them wherever the merge fails to write.
void LeaveStaleArrays()
{
    auto stale = [](auto* kind, int64_t n) {
        using T = std::remove_pointer_t<decltype(kind)>;
        return Ref<Array<T>>(static_cast<Array<T>*>(scriptrt::NewValueArrayUncleared(scriptrt::ClassOf<T>(), n)));
    };
    for (int32_t n : {1, 17, 64, 200, 900})
    {
        auto a = stale(static_cast<Vector3*>(nullptr), n);
        auto b = stale(static_cast<Vector4*>(nullptr), n);
        auto c = stale(static_cast<Vector2*>(nullptr), n);
        auto d = stale(static_cast<Color*>(nullptr), n);
        auto e = stale(static_cast<int32_t*>(nullptr), n * 3);
        std::memset(static_cast<void*>(a->data()), 0xA5, sizeof(Vector3) * size_t(n));
        std::memset(static_cast<void*>(b->data()), 0xA5, sizeof(Vector4) * size_t(n));
        std::memset(static_cast<void*>(c->data()), 0xA5, sizeof(Vector2) * size_t(n));
        std::memset(static_cast<void*>(d->data()), 0xA5, sizeof(Color) * size_t(n));
        std::memset(static_cast<void*>(e->data()), 0xA5, sizeof(int32_t) * size_t(n) * 3);
    }
    scriptrt::GCCollect();
}
} // namespace

TEST(MeshMerge, TheMergedBytesAreThoseOfTheChannelByChannelMerge)
{
    // Turned, stretched, mirrored and projective matrices (the last divides by w).
    Matrix4x4 projective = Matrix4x4::TRS(Vector3{1, 2, 3}, Quaternion::Euler(Vector3{10, 20, 30}), Vector3{1, 1, 1});
    projective.m30 = 0.05f;
    projective.m32 = -0.02f;
    const Matrix4x4 matrices[] = {
        Matrix4x4::get_identity(),
        Matrix4x4::TRS(Vector3{5, 0, -2}, Quaternion::Euler(Vector3{0, 37, 0}), Vector3{1, 2.5f, 1}),
        Matrix4x4::TRS(Vector3{-1, 4, 0}, Quaternion::Euler(Vector3{80, -15, 5}), Vector3{-1, 0.5f, 3}),
        projective,
    };
    struct Case
    {
        const char* what;
        std::vector<const char*> channels; // one piece each; "-" is a null piece
        std::vector<int32_t> sizes;
    };
    const Case cases[] = {
        {"every channel", {"ntuc", "ntuc", "ntuc", "ntuc"}, {40, 1, 17, 63}},
        {"second uv set on some", {"ntu2c", "ntuc", "ntu2c"}, {12, 30, 9}},
        {"no normals, no tangents, no colours", {"ntuc", "u", "tc", "nc", "ntuc"}, {20, 14, 8, 25, 3}},
        {"null pieces between", {"-", "ntuc", "-", "ntuc", "-"}, {5, 22, 6, 31, 2}},
        {"positions alone", {"", "", ""}, {10, 10, 10}},
        {"empty pieces first, between and last", {"ntuc", "ntuc", "u2", "ntuc", "nt"}, {0, 18, 0, 11, 0}},
        {"only empty pieces", {"ntuc", "", "ntu2c"}, {0, 0, 0}},
        {"no pieces", {}, {}},
        {"one vertex each, channels coming and going", {"n", "t", "u", "2", "c", "ntu2c"}, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LeaveStaleArrays();
        auto pieces = Array<MeshInstance>::New(int64_t(c.channels.size()));
        for (size_t i = 0; i < c.channels.size(); ++i)
        {
            const bool null = std::string(c.channels[i]) == "-";
            (*pieces)[int64_t(i)] = MeshInstance{null ? nullptr : Piece(c.sizes[i], int32_t(i) * 3 + 1, c.channels[i]),
                                                 int32_t(i % 3), matrices[i % std::size(matrices)]};
        }
        LogRecorder log;
        Ref<Mesh> merged = MeshMerger::Merge(pieces, true);
        const std::vector<std::string> mergeLog = log.Messages();
        Ref<Mesh> expected = ChannelByChannelMerge(pieces);
        EXPECT_EQ(log.Messages().size(), 2 * mergeLog.size()) << "the same lines from both";
        ExpectSameMesh(merged, expected);
        QuellinEngine::Object::DestroyImmediate(merged);
        QuellinEngine::Object::DestroyImmediate(expected);
        for (const MeshInstance& piece : *pieces)
            if (piece.mesh != nullptr)
                QuellinEngine::Object::DestroyImmediate(piece.mesh);
    }
}

namespace
{
::Mesh& NativeOf(const Ref<Mesh>& mesh)
{
    return *static_cast<::Mesh*>(mesh->GetCachedPtr());
}

// Ways a piece's mesh can hold its data other than the script setters' plain floats and 32-bit
// triangle lists, each applied to a Piece of every channel.
enum class Stored
{
    AsSet,          // floats, triangle lists set from 32-bit script indices
    Indices16,      // both sub-meshes set from 16-bit indices
    Colours32,      // colours as bytes, read back as floats
    Uv3,            // uv with three components, read back as pairs
    Quads,          // sub-mesh 0 of quads, read back as triangles
    Lines,          // sub-mesh 0 of lines: no triangles, and GetTriangles's error
    NoSubMeshes,    // vertices without any sub-mesh
    ThreeSubMeshes, // a third sub-mesh of its own triangles
};

Ref<Mesh> StoredPiece(int32_t n, int32_t seed, Stored stored)
{
    Ref<Mesh> mesh = Piece(n, seed, "ntu2c");
    ::Mesh& native = NativeOf(mesh);
    std::vector<uint32_t> first, second;
    native.GetIndices(0, first);
    native.GetIndices(1, second);
    switch (stored)
    {
        case Stored::AsSet: break;
        case Stored::Indices16:
        {
            const std::vector<uint16_t> a(first.begin(), first.end()), b(second.begin(), second.end());
            native.SetIndices16(a.data(), uint32_t(a.size()), 0, kPrimitiveTriangles, true);
            native.SetIndices16(b.data(), uint32_t(b.size()), 1, kPrimitiveTriangles, true);
            break;
        }
        case Stored::Colours32:
        {
            std::vector<ColorRGBA32> colours(static_cast<size_t>(n));
            for (int32_t v = 0; v < n; ++v)
                colours[size_t(v)] = ColorRGBA32(uint8_t(v * 37), uint8_t(255 - v), uint8_t(seed * 11), 200);
            native.SetColors32(colours.data(), uint32_t(n));
            break;
        }
        case Stored::Uv3:
        {
            std::vector<float> uv(static_cast<size_t>(n) * 3);
            for (size_t i = 0; i < uv.size(); ++i)
                uv[i] = float(i % 7) * 0.125f + float(seed);
            native.SetUVs(0, uv.data(), 3, uint32_t(n));
            break;
        }
        case Stored::Quads:
        {
            std::vector<uint32_t> quads;
            for (int32_t i = 0; i + 3 < n; i += 4)
                quads.insert(quads.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 3), uint32_t(i + 2)});
            native.SetIndices32(quads.data(), uint32_t(quads.size()), 0, kPrimitiveQuads, true);
            break;
        }
        case Stored::Lines:
        {
            std::vector<uint32_t> lines;
            for (int32_t i = 0; i + 1 < n; ++i)
                lines.insert(lines.end(), {uint32_t(i), uint32_t(i + 1)});
            native.SetIndices32(lines.data(), uint32_t(lines.size()), 0, kPrimitiveLines, true);
            break;
        }
        case Stored::NoSubMeshes: native.SetSubMeshCount(0, false); break;
        case Stored::ThreeSubMeshes:
        {
            native.SetSubMeshCount(3, false);
            const std::vector<uint32_t> third = {uint32_t(n - 1), 0, uint32_t(n / 2)};
            native.SetIndices32(third.data(), 3, 2, kPrimitiveTriangles, true);
            break;
        }
    }
    return mesh;
}
} // namespace

TEST(MeshMerge, StoredFormatsTopologiesIndexWidthsAndMirroredMatricesMergeAsChannelByChannel)
{
    // Mirrored (an odd number of negative scales flips the winding, the normals' inverse transpose
    // must still be right), turned and mirrored twice, and flattened (no inverse: zero normals).
    const Matrix4x4 mirrored =
        Matrix4x4::TRS(Vector3{2, 0, 1}, Quaternion::Euler(Vector3{0, 30, 0}), Vector3{-1, 1, 1});
    const Matrix4x4 twice =
        Matrix4x4::TRS(Vector3{0, -3, 0}, Quaternion::Euler(Vector3{15, 0, 70}), Vector3{-2, -0.5f, 1});
    const Matrix4x4 inverted = Matrix4x4::TRS(Vector3{1, 1, 1}, Quaternion::get_identity(), Vector3{-1, -1, -1});
    const Matrix4x4 flat = Matrix4x4::TRS(Vector3{0, 0, 0}, Quaternion::get_identity(), Vector3{1, 0, 1});
    struct Case
    {
        const char* what;
        std::vector<Stored> stored;
        std::vector<int32_t> submeshes;
        std::vector<Matrix4x4> matrices;
        size_t errors; // GetTriangles's, for a sub-mesh of lines
    };
    const Case cases[] = {
        {"16- and 32-bit triangle lists",
         {Stored::Indices16, Stored::AsSet, Stored::Indices16},
         {0, 1, 1},
         {mirrored, twice, inverted},
         0},
        {"colours as bytes, uv of three",
         {Stored::Colours32, Stored::Uv3, Stored::AsSet},
         {1, 0, 0},
         {inverted, mirrored, twice},
         0},
        {"quads and lines",
         {Stored::Quads, Stored::Lines, Stored::AsSet, Stored::Quads},
         {0, 0, 1, 1},
         {twice, mirrored, inverted, Matrix4x4::get_identity()},
         1},
        {"no sub-meshes, three, negative and past the last",
         {Stored::NoSubMeshes, Stored::ThreeSubMeshes, Stored::ThreeSubMeshes, Stored::AsSet, Stored::ThreeSubMeshes},
         {0, 2, 7, -3, -1},
         {mirrored, twice, inverted, mirrored, twice},
         0},
        {"a flattening matrix", {Stored::AsSet, Stored::Colours32}, {0, 1}, {flat, flat}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LeaveStaleArrays();
        auto pieces = Array<MeshInstance>::New(int64_t(c.stored.size()));
        for (size_t i = 0; i < c.stored.size(); ++i)
            (*pieces)[int64_t(i)] = MeshInstance{StoredPiece(int32_t(9 + 7 * i), int32_t(i) + 2, c.stored[i]),
                                                 c.submeshes[i], c.matrices[i]};
        std::vector<std::string> mergeLog, expectedLog;
        Ref<Mesh> merged, expected;
        {
            LogRecorder log;
            merged = MeshMerger::Merge(pieces, true);
            mergeLog = log.Messages();
        }
        {
            LogRecorder log;
            expected = ChannelByChannelMerge(pieces);
            expectedLog = log.Messages();
        }
        EXPECT_EQ(mergeLog, expectedLog);
        EXPECT_EQ(mergeLog.size(), c.errors);
        ExpectSameMesh(merged, expected);
        QuellinEngine::Object::DestroyImmediate(merged);
        QuellinEngine::Object::DestroyImmediate(expected);
        for (const MeshInstance& piece : *pieces)
            QuellinEngine::Object::DestroyImmediate(piece.mesh);
    }
}

TEST(MeshMerge, CombineMeshesChecksItsArgumentsAndItsTarget)
{
    Ref<Mesh> quad = Quad(true);
    bool raised = false;
    try
    {
        Mesh::New()->CombineMeshes(nullptr);
    }
    catch (scriptrt::Catch<System::ArgumentNullException> e)
    {
        raised = e->get_ParamName()->ToUTF8() == "combine";
    }
    EXPECT_TRUE(raised);

    // A missing or destroyed mesh, or an unreadable target: one error each, the target unchanged.
    Ref<Mesh> destroyed = Quad(false);
    QuellinEngine::Object::DestroyImmediate(destroyed);
    Ref<Mesh> locked = Quad(false);
    NativeOf(locked).SetIsReadable(false);
    struct Case
    {
        const char* what;
        Ref<Mesh> target;
        Ref<Mesh> second;
        const char* error;
    };
    const Case cases[] = {
        {"no mesh", Quad(false), nullptr, "Source 1 has no mesh"},
        {"a destroyed mesh", Quad(false), destroyed, "Source 1 has no mesh"},
        {"an unreadable mesh", Quad(false), locked, "Not allowed to access mesh"},
        {"an unreadable target", locked, quad, "Not allowed to access vertices"},
    };
    for (const Case& c : cases)
    {
        const int32_t before = c.target->get_vertexCount();
        auto combine = ArrayOf<QuellinEngine::CombineInstance>(
            {{quad, 0, Matrix4x4::get_identity()}, {c.second, 0, Matrix4x4::get_identity()}});
        LogRecorder log;
        c.target->CombineMeshes(combine);
        EXPECT_EQ(log.Count(kLogTypeError, ""), 1u) << c.what;
        EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u) << c.what;
        EXPECT_EQ(c.target->get_vertexCount(), before) << c.what;
    }
}

TEST(MeshMerge, AnUnreadablePieceLogsChannelByChannelAsBefore)
{
    // One unreadable piece among readable ones: the merge reads channel by channel over the pieces,
    // so each channel's refusal comes in the same order as before.
    auto pieces = ArrayOf<MeshInstance>({{Piece(12, 1, "ntuc"), 0, Matrix4x4::get_identity()},
                                         {Piece(9, 2, "ntuc"), 0, Matrix4x4::get_identity()},
                                         {Piece(7, 3, "ntuc"), 1, Matrix4x4::get_identity()}});
    static_cast<::Mesh*>((*pieces)[1].mesh->GetCachedPtr())->SetIsReadable(false);
    std::vector<std::string> merged, expected;
    Ref<Mesh> a, b;
    {
        LogRecorder log;
        a = MeshMerger::Merge(pieces, true);
        merged = log.Messages();
    }
    {
        LogRecorder log;
        b = ChannelByChannelMerge(pieces);
        expected = log.Messages();
    }
    ASSERT_FALSE(merged.empty());
    EXPECT_EQ(merged, expected);
    ExpectSameMesh(a, b);
}

class Combine : public EffectsScene
{
protected:
    static Ref<Material> NewMaterial(const char* name) { return NewNamedMaterial(name); }
    // A child of `parent` at `position` drawing `mesh` with `materials`.
    Ref<MeshRenderer> Part(const Ref<GameObject>& parent, const char* name, Vector3 position, Ref<Mesh> mesh,
                           scriptrt::vector<Ref<Material>> materials)
    {
        Ref<GameObject> object = Make(name);
        object->get_transform()->set_parent(parent->get_transform());
        object->get_transform()->set_localPosition(position);
        object->AddComponent<MeshFilter>()->set_sharedMesh(mesh);
        Ref<MeshRenderer> r = object->AddComponent<MeshRenderer>();
        r->set_sharedMaterials(ArrayOf(materials));
        return r;
    }
    // The combiner on an inactive root at (5, 0, 0), woken once its parts are in place.
    Ref<Game::ChildMeshCombiner> Root()
    {
        Ref<GameObject> root = Make("Harbour", Vector3{5, 0, 0});
        root->SetActive(false);
        return root->AddComponent<Game::ChildMeshCombiner>();
    }
    void Run(const Ref<Game::ChildMeshCombiner>& combiner)
    {
        combiner->get_gameObject()->SetActive(true);
        combiner->Start(); // the start message itself comes with the next frame; the test runs it now
    }
    static scriptrt::vector<Ref<GameObject>> MergedChildren(const Ref<Game::ChildMeshCombiner>& combiner)
    {
        scriptrt::vector<Ref<GameObject>> found;
        Ref<QuellinEngine::Transform> t = combiner->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            if (t->GetChild(i)->get_name()->ToUTF8() == MeshMerger::MergedObjectName()->ToUTF8())
                found.push_back(t->GetChild(i)->get_gameObject());
        return found;
    }
};

TEST_F(Combine, OneMaterialGoesOnTheCombinerInItsLocalSpaceAndADisabledRendererIsLeftAlone)
{
    Ref<Material> stone = NewMaterial("Stone");
    Ref<Game::ChildMeshCombiner> combiner = Root();
    EXPECT_TRUE(combiner->useStrips);
    Ref<MeshRenderer> a = Part(combiner->get_gameObject(), "A", Vector3{0, 0, 0}, Quad(false), {stone});
    Ref<MeshRenderer> b = Part(combiner->get_gameObject(), "B", Vector3{0, 3, 0}, Quad(false), {stone});
    Ref<MeshRenderer> off = Part(combiner->get_gameObject(), "Off", Vector3{0, 9, 0}, Quad(false), {stone});
    off->set_enabled(false);
    Run(combiner);

    EXPECT_FALSE(a->get_enabled());
    EXPECT_FALSE(b->get_enabled());
    EXPECT_FALSE(off->get_enabled());
    EXPECT_TRUE(MergedChildren(combiner).empty());
    Ref<MeshFilter> filter = combiner->GetComponent<MeshFilter>();
    Ref<QuellinEngine::Renderer> renderer = combiner->GetComponent<QuellinEngine::Renderer>();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->get_enabled());
    EXPECT_EQ(renderer->get_sharedMaterial().object(), stone.object());
    Ref<Mesh> merged = filter->get_sharedMesh();
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->get_vertexCount(), 8);                           // the disabled part is not in it
    EXPECT_TRUE(Near((*merged->get_vertices())[7], Vector3{1, 4, 0})); // local to the combiner at x = 5
}

TEST_F(Combine, EachMaterialGetsAChildAndThreeSlotsOnOneSubmeshUseItThrice)
{
    Ref<Material> stone = NewMaterial("Stone");
    Ref<Material> wood = NewMaterial("Wood");
    Ref<Material> rope = NewMaterial("Rope");
    Ref<Game::ChildMeshCombiner> combiner = Root();
    Part(combiner->get_gameObject(), "Pier", Vector3{}, Quad(false), {stone, wood, rope});
    Part(combiner->get_gameObject(), "Wall", Vector3{0, 2, 0}, Quad(false), {stone});
    Run(combiner);

    EXPECT_EQ(combiner->GetComponent<MeshFilter>(), nullptr);
    scriptrt::vector<Ref<GameObject>> children = MergedChildren(combiner);
    ASSERT_EQ(children.size(), 3u);
    const Ref<Material> order[] = {stone, wood, rope};
    const int32_t vertices[] = {8, 4, 4};
    for (size_t i = 0; i < 3; ++i)
    {
        Ref<QuellinEngine::Transform> t = children[i]->get_transform();
        EXPECT_TRUE(Near(t->get_localPosition(), Vector3{}));
        EXPECT_TRUE(Near(t->get_localScale(), Vector3{1, 1, 1}));
        EXPECT_EQ(children[i]->GetComponent<QuellinEngine::Renderer>()->get_sharedMaterial().object(),
                  order[i].object());
        Ref<Mesh> mesh = children[i]->GetComponent<MeshFilter>()->get_sharedMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->get_vertexCount(), vertices[i]);
        EXPECT_EQ(mesh->get_triangles()->get_Length(), vertices[i] / 4 * 6);
    }
}

TEST_F(Combine, NothingToMergeChangesNothing)
{
    Ref<Game::ChildMeshCombiner> combiner = Root();
    Ref<GameObject> bare = Make("Bare");
    bare->get_transform()->set_parent(combiner->get_transform());
    bare->AddComponent<MeshFilter>(); // no mesh, no renderer
    Run(combiner);
    EXPECT_EQ(combiner->GetComponent<MeshFilter>(), nullptr);
    EXPECT_EQ(combiner->GetComponent<QuellinEngine::Renderer>(), nullptr);
    EXPECT_EQ(combiner->get_transform()->get_childCount(), 1);
}

TEST_F(Combine, AGroupTooBigForShortIndicesStaysAsItWas)
{
    Ref<Material> stone = NewMaterial("Stone");
    Ref<Material> sand = NewMaterial("Sand");
    Ref<Game::ChildMeshCombiner> combiner = Root();
    Ref<MeshRenderer> a = Part(combiner->get_gameObject(), "DuneA", Vector3{}, Strip(33000), {sand});
    Ref<MeshRenderer> b = Part(combiner->get_gameObject(), "DuneB", Vector3{}, Strip(33000), {sand});
    Ref<MeshRenderer> wall = Part(combiner->get_gameObject(), "Wall", Vector3{}, Quad(false), {stone});
    LogRecorder log;
    Run(combiner);

    EXPECT_EQ(log.Count(kLogTypeError, "Sand"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "66000"), 1u);
    EXPECT_TRUE(a->get_enabled());
    EXPECT_TRUE(b->get_enabled());
    EXPECT_FALSE(wall->get_enabled());
    scriptrt::vector<Ref<GameObject>> children = MergedChildren(combiner);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->GetComponent<QuellinEngine::Renderer>()->get_sharedMaterial().object(), stone.object());
}
} // namespace EffectsTest
