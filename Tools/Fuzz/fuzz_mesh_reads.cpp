// libFuzzer target: stored meshes, plain and compressed. Arbitrary bytes are read into a fresh
// Mesh (binary read in either byte order, or through the mesh's own type tree), then awoken and
// used as engine code uses a loaded mesh: triangles, bounds, normals, per-bone bounds, a stored
// copy read back. A damaged record must load empty with one error, never touch memory outside the
// input or the mesh's own blocks, nor allocate what the input merely claims.
//
// Input: one option byte (bit 0: swapped byte order, bit 1: through the type tree), then the record.

#include <cstdint>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    if (size < 1)
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const bool swapped = (data[0] & 1) != 0;
    Mesh* mesh = NewObject<Mesh>();
    bool read;
    if ((data[0] & 2) != 0)
    {
        static TypeTree tree = TreeOf(*mesh);
        read = ReadThroughTree(*mesh, tree, bytes, swapped);
    }
    else
        read = ReadBytes(*mesh, bytes, swapped);
    (void)read;
    mesh->AwakeAfterLoad(0);
    std::vector<uint32_t> triangles;
    mesh->AppendTriangles(triangles);
    mesh->RecalculateBounds();
    mesh->GetCachedBonesAABB();
    if (mesh->GetIsReadable())
        mesh->RecalculateNormals();
    // A compressed copy of whatever loaded, read back.
    mesh->SetMeshCompression(static_cast<uint8_t>((data[0] >> 2) & 3));
    const std::vector<uint8_t> again = WriteBytes(*mesh);
    Mesh* copy = NewObject<Mesh>();
    ReadBytes(*copy, again, false);
    Object::Destroy(copy);
    Object::Destroy(mesh);
    return 0;
}
