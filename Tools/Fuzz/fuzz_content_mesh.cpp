// libFuzzer target: the content builder's mesh sources (Content/meshes/**.json: positions,
// normals, tangents, colours, uvs, sub-meshes of every topology, bind poses, bone weights, blend
// shapes, compression). A source is made into a mesh through the engine's editing calls or refused
// with a message naming the file and member; a made mesh is ordered for drawing, stored as the
// builder stores it (plain or compressed) and read back.
//
// Input: the mesh source's text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/MeshSource.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Mesh* mesh = nullptr;
    const std::string error = MakeMeshFromJson(text, "meshes/fuzzed.json", mesh);
    if (!error.empty())
    {
        if (error.rfind("meshes/fuzzed.json", 0) != 0)
            std::abort();
        if (mesh != nullptr)
            Object::Destroy(mesh);
        return 0;
    }
    if (mesh == nullptr)
        std::abort();
    OptimizeMeshForDrawing(*mesh);
    mesh->RecalculateBounds();
    const std::vector<uint8_t> stored = WriteBytes(*mesh);
    Mesh* copy = NewObject<Mesh>();
    if (!ReadBytes(*copy, stored, false))
        std::abort();
    Object::Destroy(copy);
    Object::Destroy(mesh);
    return 0;
}
