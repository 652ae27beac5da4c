// libFuzzer target: the stored form of the navigation obstacle, by the binary read in either byte
// order and by the type-tree read as versions 1 and 2 stored it (a capsule's radius and height, a
// size). The read must refuse the data or leave values the obstacle can live with: after its
// consistency check its shape, centre and extents feed the carving hulls, so they must be finite.
//
// Input: one option byte (bit 0: swapped byte order, bits 1-2: binary, version 1 or version 2
// tree), then the record.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace
{

// The running tree with older names and version, as an old file would describe the record.
TypeTree OldTree(NavMeshObstacle& sample, int version)
{
    TypeTree tree = TreeOf(sample);
    if (version == 1)
    {
        tree.SetName(tree.Root().FindByPath("m_MoveThreshold"), "m_Radius");
        tree.SetName(tree.Root().FindByPath("m_TimeToStationary"), "m_Height");
    }
    else
        tree.SetName(tree.Root().FindByPath("m_Extents"), "m_Size");
    tree.GetNode(tree.Root()).m_Version = static_cast<int16_t>(version);
    return tree;
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    if (size < 1)
        return 0;
    const bool swapped = (data[0] & 1) != 0;
    const int kind = (data[0] >> 1) & 3;
    std::vector<uint8_t> bytes(data + 1, data + size);
    auto* obstacle = static_cast<NavMeshObstacle*>(
        Object::Produce(TypeOf<NavMeshObstacle>(), 0, kMemBaseObject, kCreateObjectDefault));
    bool read = false;
    if (kind == 1 || kind == 2)
    {
        static NavMeshObstacle* sample = static_cast<NavMeshObstacle*>(
            Object::Produce(TypeOf<NavMeshObstacle>(), 0, kMemBaseObject, kCreateObjectDefault));
        read = ReadThroughTree(*obstacle, OldTree(*sample, kind), bytes, swapped);
    }
    else
        read = ReadBytes(*obstacle, bytes, swapped);
    if (read)
    {
        obstacle->CheckConsistency();
        if (!Finite(obstacle->GetCenter()) || !Finite(obstacle->GetExtents()) ||
            (obstacle->GetShape() != 0 && obstacle->GetShape() != 1))
            std::abort(); // a shape the carving hulls cannot take
        CarveRecord record;
        obstacle->FillCarveRecord(record);
    }
    Object::Destroy(obstacle);
    return 0;
}
