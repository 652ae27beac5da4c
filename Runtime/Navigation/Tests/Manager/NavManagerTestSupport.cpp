#include "Runtime/Navigation/Tests/Manager/NavManagerTestSupport.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Navigation/Tests/NavBakedField.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Tests/Support/EngineTestEnvironment.h"

IMPLEMENT_OBJECT_CLASS(BoundsRenderer, 99070, "")

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    options.classRegistrations = {&RegisterClass_BoundsRenderer};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace

NavMeshBakeInput SquareInput(float x0, float z0, float x1, float z1, const NavMeshParams& params)
{
    NavMeshBakeInput input;
    input.params = params;
    AddRect(input.walkableVerts, input.walkableTris, x0, z0, x1, z1, 0.0f);
    return input;
}

NavMeshData* NewEmptyNavMeshData(const NavMeshParams& params)
{
    NavMeshData* data =
        static_cast<NavMeshData*>(Object::Produce(TypeOf<NavMeshData>(), 0, kMemBaseObject, kCreateObjectDefault));
    data->SetNavMeshParams(params);
    return data;
}

NavMeshData* NewNavMeshData(const NavMeshBakeInput& input)
{
    NavMeshData* data = NewEmptyNavMeshData(input.params);
    NavMeshBakeResult result;
    if (!BakeNavMesh(input, result))
        return data;
    for (const NavMeshBakedTile& tile : result.tiles)
    {
        NavMeshTileData entry;
        entry.m_MeshData.assign(tile.data.data(), tile.data.data() + tile.data.size());
        data->GetNavMeshTiles().push_back(entry);
    }
    return data;
}

void DestroyObject(Object* object)
{
    Object::Destroy(object);
}

dynamic_array<uint8_t> WriteObject(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    object.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    return bytes;
}

template<bool kSwap>
size_t ReadObject(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer<kSwap> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, kMemTempAlloc);
    object.VirtualRedirectTransfer(transfer);
    return transfer.End();
}

template size_t ReadObject<false>(Object&, const dynamic_array<uint8_t>&);
template size_t ReadObject<true>(Object&, const dynamic_array<uint8_t>&);
