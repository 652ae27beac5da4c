#include "Runtime/Navigation/NavMeshData.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
// The five bake parameters under their stored type name.
struct SerializedNavMeshParams
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(SerializedNavMeshParams, "NavMeshParams")
    NavMeshParams value;
};

template<class TransferFunction>
void SerializedNavMeshParams::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value.tileSize, "tileSize");
    transfer.Transfer(value.walkableHeight, "walkableHeight");
    transfer.Transfer(value.walkableRadius, "walkableRadius");
    transfer.Transfer(value.walkableClimb, "walkableClimb");
    transfer.Transfer(value.cellSize, "cellSize");
}
} // namespace

template<class TransferFunction>
void NavMeshTileData::Transfer(TransferFunction& transfer)
{
    // Aligned after the blob, not through a meta flag: a flag passed here is inherited by the
    // byte elements, and a type-tree walk would then align after every byte.
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
}

template<class TransferFunction>
void HeightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position", kFlowStyleFlag);
    transfer.Transfer(terrainData, "terrainData");
}

template<class TransferFunction>
void HeightMeshBVNode::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", kFlowStyleFlag);
    transfer.Transfer(max, "max", kFlowStyleFlag);
    TRANSFER(i);
    TRANSFER(n);
}

template<class TransferFunction>
void HeightMeshData::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Vertices);
    TRANSFER(m_Indices);
    TRANSFER(m_Bounds);
    TRANSFER(m_Nodes);
}

template<class TransferFunction>
void AutoOffMeshLinkData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Start, "m_Start", kFlowStyleFlag);
    transfer.Transfer(m_End, "m_End", kFlowStyleFlag);
    TRANSFER(m_Radius);
    TRANSFER(m_LinkType);
    TRANSFER(m_Area);
    TRANSFER(m_LinkDirection);
}

IMPLEMENT_OBJECT_CLASS(NavMeshData, 238, "")
IMPLEMENT_OBJECT_SERIALIZE(NavMeshData)

NavMeshData::NavMeshData(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void NavMeshData::CleanupBeforeDestroy()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RemoveData(this);
    Super::CleanupBeforeDestroy();
}

void NavMeshData::SwapTileBlobs()
{
    for (NavMeshTileData& tile : m_NavMeshTiles)
    {
        NavMeshTileBytes& data = tile.m_MeshData;
        if (data.empty())
            continue;
        // The header check reads a whole header: a shorter blob cannot hold one.
        if (data.size() < sizeof(dtTileHeader) || !dtNavMeshHeaderSwapEndian(&data[0]))
        {
            LogErrorMessage("!dtNavMeshHeaderSwapEndian (&data[0])");
            continue;
        }
        if (!dtNavMeshDataSwapEndian(&data[0], int(data.size())))
            LogErrorMessage("!dtNavMeshDataSwapEndian (&data[0], data.size ())");
    }
}

template<class TransferFunction>
void NavMeshData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TRANSFER(m_NavMeshTiles);
    if constexpr (TransferFunction::IsReading())
        if (transfer.ConvertEndianess())
            SwapTileBlobs();
    SerializedNavMeshParams params{m_NavMeshParams};
    transfer.Transfer(params, "m_NavMeshParams");
    m_NavMeshParams = params.value;
    TRANSFER(m_Heightmaps);
    TRANSFER(m_HeightMeshes);
    TRANSFER(m_OffMeshLinks);
}
