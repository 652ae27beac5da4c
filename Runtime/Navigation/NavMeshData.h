#pragma once
// NavMeshData: a scene's baked navigation data. The navigation manager adds its tile blobs to the
// mesh in place (no copy), so none of the arrays may be resized while a surface made from the
// asset is loaded; destroying the asset withdraws it from the manager first.
//
//     NavMeshData* data = ...;                       // read from a scene's shared assets
//     GetNavMeshManager()->LoadData(data);           // what the scene binding does
//
// Reading a file of the other byte order converts every tile blob to native order in place
// (the blob arrives as raw bytes); a blob whose header or layout does not check out is logged
// and left as it is, and the manager later refuses it as a wrongly formatted tile.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/NavMeshTypes.h"
#include "Runtime/Serialize/SerializeUtility.h"

// Tile blobs are read in place as float and 32-bit records: keep them 16-byte aligned.
typedef dynamic_array<uint8_t, 16> NavMeshTileBytes;

struct NavMeshTileData
{
    DECLARE_SERIALIZE_NO_PPTR(NavMeshTileData)
    NavMeshTileBytes m_MeshData = NavMeshTileBytes(kMemAI);
};

struct HeightmapData
{
    DECLARE_SERIALIZE(HeightmapData)
    Vector3f position = Vector3f::zero();
    PPtr<Object> terrainData;
};

struct HeightMeshBVNode
{
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(HeightMeshBVNode)
    Vector3f min = Vector3f::zero();
    Vector3f max = Vector3f::zero();
    int32_t i = 0; // leaf: first triangle; inner node: minus the nodes to skip when missed
    int32_t n = 0; // leaf: triangle count
};
static_assert(sizeof(HeightMeshBVNode) == 32, "height mesh node is 32 bytes");

struct HeightMeshData
{
    DECLARE_SERIALIZE_NO_PPTR(HeightMeshData)
    dynamic_array<Vector3f> m_Vertices = dynamic_array<Vector3f>(kMemAI);
    dynamic_array<int32_t> m_Indices = dynamic_array<int32_t>(kMemAI);
    dynamic_array<HeightMeshBVNode> m_Nodes = dynamic_array<HeightMeshBVNode>(kMemAI);
    AABB m_Bounds;
};

struct AutoOffMeshLinkData
{
    DECLARE_SERIALIZE_NO_PPTR(AutoOffMeshLinkData)
    Vector3f m_Start = Vector3f::zero();
    Vector3f m_End = Vector3f::zero();
    float m_Radius = 0;
    uint16_t m_LinkType = 0;
    uint8_t m_Area = 0;
    uint8_t m_LinkDirection = 0;
};
static_assert(sizeof(AutoOffMeshLinkData) == 32, "off-mesh link record is 32 bytes");

class NavMeshData : public NamedObject
{
    QUELLIN_OBJECT_CLASS(NavMeshData, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    NavMeshData(MemLabelIdentifier label, ObjectCreationMode mode);

    void CleanupBeforeDestroy() override;

    const NavMeshParams& GetNavMeshParams() const { return m_NavMeshParams; }
    void SetNavMeshParams(const NavMeshParams& params) { m_NavMeshParams = params; }

    // Mutable access is for building and reading the asset; never while it is loaded.
    dynamic_array<NavMeshTileData>& GetNavMeshTiles() { return m_NavMeshTiles; }
    const dynamic_array<NavMeshTileData>& GetNavMeshTiles() const { return m_NavMeshTiles; }
    dynamic_array<HeightmapData>& GetHeightmaps() { return m_Heightmaps; }
    const dynamic_array<HeightmapData>& GetHeightmaps() const { return m_Heightmaps; }
    dynamic_array<HeightMeshData>& GetHeightMeshes() { return m_HeightMeshes; }
    const dynamic_array<HeightMeshData>& GetHeightMeshes() const { return m_HeightMeshes; }
    dynamic_array<AutoOffMeshLinkData>& GetOffMeshLinks() { return m_OffMeshLinks; }
    const dynamic_array<AutoOffMeshLinkData>& GetOffMeshLinks() const { return m_OffMeshLinks; }

private:
    // Converts every read blob of a byte-swapped file to native order.
    void SwapTileBlobs();

    NavMeshParams m_NavMeshParams = {0, 0, 0, 0, 0};
    dynamic_array<NavMeshTileData> m_NavMeshTiles = dynamic_array<NavMeshTileData>(kMemAI);
    dynamic_array<HeightmapData> m_Heightmaps = dynamic_array<HeightmapData>(kMemAI);
    dynamic_array<HeightMeshData> m_HeightMeshes = dynamic_array<HeightMeshData>(kMemAI);
    dynamic_array<AutoOffMeshLinkData> m_OffMeshLinks = dynamic_array<AutoOffMeshLinkData>(kMemAI);
};

void RegisterClass_NavMeshData();
