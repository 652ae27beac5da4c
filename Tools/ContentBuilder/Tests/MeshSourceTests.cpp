// The builder's mesh step: sources made into meshes through the engine's editing calls, their
// errors, ordering for drawing, the stored (plain and compressed) forms, and the primitive rows of
// the default resources read back as the player reads them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/CRC32.h"

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/MeshSource.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
namespace fs = std::filesystem;

struct Made
{
    Mesh* mesh = nullptr;
    ~Made()
    {
        if (mesh != nullptr)
            Object::Destroy(mesh);
    }
};

// Each triangle as its three positions, starting at its smallest corner: equal sets mean the same
// surface whatever the vertex and index order.
std::multiset<std::vector<float>> Surface(Mesh& mesh)
{
    std::vector<Vector3f> points(mesh.GetVertexCount());
    mesh.GetVerticesAsFloat3(points.data());
    std::vector<uint32_t> triangles;
    mesh.AppendTriangles(triangles);
    std::multiset<std::vector<float>> out;
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        std::vector<std::vector<float>> corners;
        for (int k = 0; k < 3; ++k)
        {
            const Vector3f& p = points[triangles[t + k]];
            corners.push_back({p.x, p.y, p.z});
        }
        const size_t first = std::min_element(corners.begin(), corners.end()) - corners.begin();
        std::vector<float> key;
        for (int k = 0; k < 3; ++k)
            key.insert(key.end(), corners[(first + k) % 3].begin(), corners[(first + k) % 3].end());
        out.insert(key);
    }
    return out;
}

const char* const kFull = R"({
  "positions": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [2, 0, 0], [2, 1, 0]],
  "uv": [[0, 0], [1, 0], [1, 1], [0, 1], [2, 0], [2, 1]],
  "colors": [[255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 255, 255], [9, 9, 9, 9], [1, 2, 3, 4], [5, 6, 7, 8]],
  "subMeshes": [{"topology": "triangles", "indices": [0, 1, 2, 0, 2, 3]},
                {"topology": "lines", "indices": [1, 4, 4, 5]}],
  "bindPoses": [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, -2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]],
  "boneWeights": [{"weights": [1], "bones": [0]}, {"weights": [0.5, 0.5], "bones": [0, 1]},
                  {"weights": [1], "bones": [1]}, {"weights": [1], "bones": [0]},
                  {"weights": [1], "bones": [1]}, {"weights": [1], "bones": [1]}],
  "blendShapes": [{"name": "Lift", "frames": [{"weight": 100, "vertices": [{"index": 2, "position": [0, 1, 0]}]}]}],
  "boneNames": ["Arm", "Arm/Hand"],
  "rootBoneName": "Arm",
  "recalculateNormals": true
})";
} // namespace

TEST(MeshSource, SourcesBuildMeshesThroughTheEditingCalls)
{
    Made made;
    ASSERT_EQ(MakeMeshFromJson(kFull, "meshes/full.json", made.mesh), "");
    Mesh& mesh = *made.mesh;
    EXPECT_EQ(mesh.GetVertexCount(), 6u);
    EXPECT_EQ(mesh.GetSubMeshCount(), 2);
    EXPECT_EQ(mesh.GetSubMesh(1).topology, kPrimitiveLines);
    EXPECT_EQ(mesh.GetBindPose().size(), 2u);
    EXPECT_EQ(mesh.GetBindPose()[1].Get(0, 3), -2.0f) << "bind poses are given row by row";
    EXPECT_EQ(mesh.GetBoneWeights()[1].boneIndex[1], 1);
    ASSERT_EQ(mesh.GetBoneNameHashes().size(), 2u);
    EXPECT_EQ(mesh.GetBoneNameHashes()[1], CRC32("Arm/Hand", 8)) << "bone paths are kept as their hashes";
    EXPECT_EQ(mesh.GetRootBoneNameHash(), CRC32("Arm", 3));
    ASSERT_EQ(mesh.GetBlendShapeData().channels.size(), 1u);
    EXPECT_STREQ(mesh.GetBlendShapeData().channels[0].name.c_str(), "Lift");
    EXPECT_EQ(mesh.GetVertexData().GetChannel(kShaderChannelColor).stream, 1) << "skinned stream layout";
    ColorRGBA32 colors[6];
    mesh.GetColors32(colors);
    EXPECT_EQ(colors[5].b, 7);
}

TEST(MeshSource, BrokenSourcesNameTheMember)
{
    struct Case
    {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {R"({"normals": []})", "meshes/bad.json: positions: missing"},
        {R"({"positions": [[0, 0, 0]], "colour": []})", "meshes/bad.json: colour: is not a member of a mesh source"},
        {R"({"positions": [[0, 0, 0]], "normals": [[0, 0, 1], [0, 0, 1]]})",
         "meshes/bad.json: normals: holds 2 entries for 1 positions"},
        {R"({"positions": [[0, 0]]})", "meshes/bad.json: positions: entries must hold 3 to 3 numbers"},
        {R"({"positions": [[0, 0, 0]], "subMeshes": [{"topology": "fans", "indices": []}]})",
         "meshes/bad.json: subMeshes[0].topology: is one of"},
        {R"({"positions": [[0, 0, 0]], "subMeshes": [{"indices": [0, 0, 1]}]})",
         "meshes/bad.json: subMeshes[0].indices: indices are vertex numbers below 1"},
        {R"({"positions": [[0, 0, 0]], "boneWeights": [{"weights": [1], "bones": [3]}]})",
         "meshes/bad.json: boneWeights: bone 3 has no bind pose"},
        {R"({"positions": [[0, 0, 0]], "m_MeshCompression": 4})", "meshes/bad.json: m_MeshCompression: is 0"},
        {R"({"positions": [[0, 0, 0]], "boneNames": ["Arm"]})",
         "meshes/bad.json: boneNames: needs one name per bind pose"},
        {R"({"positions": [[0, 0, 0]], "rootBoneName": 3})", "meshes/bad.json: rootBoneName: is a bone path"},
        {R"([1, 2])", "meshes/bad.json: the source must be one JSON object"},
        // Numbers a float cannot hold, and blend-shape vectors that are not numbers.
        {R"({"positions": [[0, 0, 1e39]]})", "meshes/bad.json: positions[0]: must hold numbers within the float range"},
        {R"({"positions": [[0, 0, 0]], "boneWeights": [{"weights": [-1e300], "bones": [0]}]})",
         "meshes/bad.json: boneWeights[0]: weights are numbers"},
        {R"({"positions": [[0, 0, 0]], "blendShapes": [{"name": "S", "frames": [{"weight": 1e40, "vertices": []}]}]})",
         "meshes/bad.json: blendShapes[0].frames[0].weight: must be a number within the float range"},
        {R"({"positions": [[0, 0, 0]], "blendShapes": [{"name": "S", "frames": [{"weight": 100,
            "vertices": [{"index": 0, "position": [0, "up", 0]}]}]}]})",
         "meshes/bad.json: blendShapes[0].frames[0].vertices: a position is three numbers"},
        {R"({"positions": [[0, 0, 0]], "blendShapes": [{"name": "S", "frames": [{"weight": 100,
            "vertices": [{"index": 0, "normal": [0, null, 1]}]}]}]})",
         "meshes/bad.json: blendShapes[0].frames[0].vertices: a normal is three numbers"},
        {R"({"positions": [[0, 0, 0]], "blendShapes": [{"name": "S", "frames": [{"weight": 100,
            "vertices": [{"index": 0, "tangent": [1e39, 0, 0]}]}]}]})",
         "meshes/bad.json: blendShapes[0].frames[0].vertices: a tangent is three numbers"},
    };
    for (const Case& c : cases)
    {
        Made made;
        const std::string error = MakeMeshFromJson(c.source, "meshes/bad.json", made.mesh);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << " gave " << error;
    }
}

TEST(MeshSource, OrderingKeepsTheSurfaceAndEveryVertex)
{
    Made made;
    made.mesh = MakePrimitiveMesh("sphere");
    ASSERT_NE(made.mesh, nullptr);
    const auto before = Surface(*made.mesh);
    const uint32_t vertices = made.mesh->GetVertexCount();
    std::vector<uint32_t> original;
    made.mesh->GetIndices(0, original);
    OptimizeMeshForDrawing(*made.mesh);
    std::vector<uint32_t> ordered;
    made.mesh->GetIndices(0, ordered);
    EXPECT_NE(ordered, original);
    EXPECT_EQ(made.mesh->GetVertexCount(), vertices);
    EXPECT_EQ(Surface(*made.mesh), before);
    // Fetch order: vertices are first named in increasing order.
    uint32_t next = 0;
    for (uint32_t index : ordered)
    {
        ASSERT_LE(index, next);
        next = std::max(next, index + 1);
    }
}

TEST(MeshSource, OrderingKeepsLinesAndPointsBesideTriangles)
{
    // Index counts over all sub-meshes that are no multiple of three.
    struct Case
    {
        const char* what;
        const char* source;
    };
    const Case cases[] = {
        {"lines", kFull},
        {"points", R"({"positions": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
                       "subMeshes": [{"indices": [0, 1, 2]}, {"topology": "points", "indices": [3]}]})"},
        {"a strip", R"({"positions": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
                        "subMeshes": [{"indices": [2, 3, 0]}, {"topology": "triangleStrip", "indices": [0, 1, 2, 3]}]})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Made made;
        ASSERT_EQ(MakeMeshFromJson(c.source, "meshes/mixed.json", made.mesh), "");
        Mesh& mesh = *made.mesh;
        const uint32_t vertices = mesh.GetVertexCount();
        std::vector<Vector3f> points(vertices);
        mesh.GetVerticesAsFloat3(points.data());
        const std::vector<Vector3f> pointsBefore = points;
        std::vector<uint32_t> other;
        mesh.GetIndices(1, other);
        const auto surface = Surface(mesh);
        OptimizeMeshForDrawing(mesh);
        EXPECT_EQ(mesh.GetVertexCount(), vertices);
        EXPECT_EQ(Surface(mesh), surface);
        // The other sub-mesh names the same positions in the same order.
        std::vector<uint32_t> otherAfter;
        mesh.GetIndices(1, otherAfter);
        ASSERT_EQ(otherAfter.size(), other.size());
        mesh.GetVerticesAsFloat3(points.data());
        for (size_t i = 0; i < other.size(); ++i)
            EXPECT_EQ(points[otherAfter[i]], pointsBefore[other[i]]);
    }
}

TEST(MeshSource, MeshesFromAFolderAreOrderedUnlessRefused)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-meshes-" + std::to_string(getpid()));
    fs::create_directories(folder / "props");
    const char* const kSource =
        R"({"positions": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
            "subMeshes": [{"indices": [2, 3, 0, 2, 0, 1]}], "optimize": %s, "m_MeshCompression": 2})";
    for (const char* optimize : {"true", "false"})
    {
        char text[512];
        std::snprintf(text, sizeof(text), kSource, optimize);
        std::ofstream(folder / "props" / (std::string(optimize) + ".json")) << text;
    }
    std::vector<MeshAsset> meshes;
    ASSERT_EQ(CollectMeshes(folder, meshes), "");
    fs::remove_all(folder);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].name, "meshes/props/false");
    std::vector<uint32_t> kept, ordered;
    meshes[0].mesh->GetIndices(0, kept);
    meshes[1].mesh->GetIndices(0, ordered);
    EXPECT_EQ(kept, (std::vector<uint32_t>{2, 3, 0, 2, 0, 1}));
    EXPECT_EQ(ordered[0], 0u) << "fetch order renumbers the first vertex used";
    EXPECT_EQ(meshes[1].mesh->GetBounds().GetMax(), Vector3f(1, 1, 0));

    // Stored compressed and read back as the player reads it.
    const std::vector<uint8_t> bytes = WriteBytes(*meshes[1].mesh);
    Made read;
    read.mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(ReadBytes(*read.mesh, bytes, false));
    EXPECT_EQ(Surface(*read.mesh).size(), 2u);
    for (MeshAsset& mesh : meshes)
        Object::Destroy(mesh.mesh);
}

TEST(MeshSource, DefaultResourcesHoldThePrimitivesAtTheirRows)
{
    SerializedFileWriter writer;
    ASSERT_EQ(AddDefaultMeshes(writer), "");
    const fs::path path = fs::temp_directory_path() / ("quellin-default-meshes-" + std::to_string(getpid()));
    ASSERT_TRUE(writer.WriteToFile(path.string().c_str()));
    std::vector<StoredObjectRecord> objects;
    ASSERT_EQ(ReadStoredObjects(path.string(), objects), "");
    fs::remove(path);
    struct Row
    {
        int64_t localID;
        const char* name;
        uint32_t vertices;
    };
    const Row rows[] = {{10202, "Cube", 24},        {10210, "Quad", 4},        {10213, "pyramid", 5},
                        {10212, "icosahedron", 12}, {10211, "icosphere", 162}, {10200, "Sphere", 425}};
    EXPECT_EQ(objects.size(), 13u);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto found = std::find_if(objects.begin(), objects.end(),
                                  [&](const StoredObjectRecord& o) { return o.localID == row.localID; });
        ASSERT_NE(found, objects.end());
        EXPECT_EQ(found->classID, 43);
        Made read;
        read.mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(ReadBytes(*read.mesh, found->bytes, false));
        EXPECT_STREQ(read.mesh->GetName(), row.name);
        EXPECT_EQ(read.mesh->GetVertexCount(), row.vertices);
        EXPECT_TRUE(read.mesh->GetVertexData().HasChannel(kShaderChannelNormal));
        EXPECT_GT(read.mesh->GetPrimitiveCount(), 0u);
    }
    Made cube;
    cube.mesh = MakePrimitiveMesh("cube");
    EXPECT_EQ(cube.mesh->GetBounds().GetExtent(), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Surface(*cube.mesh).size(), 12u);
}

// The content folder built by the builder program; the player's built-in resource list finds the
// primitives in its default resources by name.
TEST(MeshSource, ThePlayerFindsTheBuiltPrimitivesByName)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-built-meshes-" + std::to_string(getpid()));
    // The default resources are built from the project's built-in shaders, art and font alone.
    const fs::path sources =
        WriteMinimalContent(folder / "Content", {"shaders/builtin", "art/builtin", "fonts/builtin"});
    const std::string command = std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" \"" + sources.string() + "\" \"" +
                                (folder / "Data").string() + "\" > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    InstallBuiltinResourcePaths(folder.string());
    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    ASSERT_NE(manager, nullptr);
    BuiltinResourceManager::MarkInitialized();
    struct Row
    {
        const char* name;
        uint32_t vertices;
    };
    for (const Row& row : {Row{"Cube.fbx", 24}, Row{"New-Sphere.fbx", 425}, Row{"Quad.fbx", 4}, Row{"pyramid.fbx", 5},
                           Row{"Capsule.fbx", 425}})
    {
        SCOPED_TRACE(row.name);
        Mesh* mesh = static_cast<Mesh*>(manager->GetResource(TypeOf<Mesh>(), row.name));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), row.vertices);
        EXPECT_GT(mesh->GetPrimitiveCount(), 0u);
        EXPECT_NE(mesh->GetMeshHandle(), 0u) << "awoken after loading";
    }
    manager->DestroyResources();
    GetPathNamePersistentManager()->UnloadStream(BuiltinResourceManager::kResourcePath, true);
    if (GetFileSystem() != nullptr)
        InstallBuiltinResourcePaths(std::string(GetFileSystem()->GetApplicationPath().c_str()));
    fs::remove_all(folder);
}
