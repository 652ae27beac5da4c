#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainSplats.h"

IMPLEMENT_OBJECT_CLASS(TerrainData, 156, "")
IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

TerrainData::TerrainData(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_TreeDatabase(this), m_DetailDatabase(m_TreeDatabase, this), m_Heightmap(this)
{
}

TerrainData::~TerrainData() = default;

template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", kHideInEditorMask);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", kHideInEditorMask);
    transfer.Transfer(m_Heightmap, "m_Heightmap", kHideInEditorMask);
}

TerrainData* TerrainData::CreateForScript()
{
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(TypeOf<TerrainData>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (data == nullptr)
        return nullptr;
    data->m_Heightmap.SetResolution(0);
    data->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    return data;
}

void TerrainData::CleanupBeforeDestroy()
{
    // The users hear of it while the data are all still here.
    UpdateUsers(kDataDestroyed);
    m_TreeDatabase.DestroyPrototypeMaterials();
    ReleaseBasemap(*this);
    m_DetailDatabase.ReleaseAtlas();
    Super::CleanupBeforeDestroy();
}

void TerrainData::AfterDataRead()
{
    Super::AfterDataRead();
    GenerateBasemap(*this, true);
    m_DetailDatabase.m_PrototypesDirty = true;
    m_DetailDatabase.BuildAtlasThreaded();
}

void TerrainData::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    UploadBasemap(*this);
    m_TreeDatabase.RefreshPrototypes();
    m_DetailDatabase.RefreshPrototypes();
    UpdateUsers(kFlushAllRenderers);
    m_Heightmap.AwakeAfterLoad();
}

void TerrainData::CheckConsistency()
{
    Super::CheckConsistency();
    m_Heightmap.RecomputeSizes();
    m_TreeDatabase.ValidateTrees();
    m_DetailDatabase.ValidatePatches();
    m_DetailDatabase.RemoveInvalidLayers();
}

void TerrainData::AddUser(int32_t gameObjectID)
{
    auto it = std::lower_bound(m_Users.begin(), m_Users.end(), gameObjectID);
    if (it != m_Users.end() && *it == gameObjectID)
        return;
    const size_t at = size_t(it - m_Users.begin());
    m_Users.push_back(0);
    for (size_t i = m_Users.size() - 1; i > at; --i)
        m_Users[i] = m_Users[i - 1];
    m_Users[at] = gameObjectID;
}

void TerrainData::RemoveUser(int32_t gameObjectID)
{
    auto it = std::lower_bound(m_Users.begin(), m_Users.end(), gameObjectID);
    if (it == m_Users.end() || *it != gameObjectID)
        return;
    for (size_t i = size_t(it - m_Users.begin()); i + 1 < m_Users.size(); ++i)
        m_Users[i] = m_Users[i + 1];
    m_Users.resize_initialized(m_Users.size() - 1);
}

void TerrainData::UpdateUsers(int32_t flags)
{
    // A handler may add or remove users: the announcement walks the set as it was.
    const dynamic_array<int32_t> users(m_Users);
    for (int32_t id : users)
    {
        Object* object = ResolvePPtrInstanceID(id);
        GameObject* go =
            object != nullptr && object->IsDerivedFrom<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
        if (go == nullptr)
            continue;
        if (Terrain* terrain = go->QueryComponent<Terrain>())
            terrain->OnTerrainChanged(flags);
        MessageData data;
        data.SetInt(flags);
        go->SendMessageAny(kOnTerrainChanged, data);
    }
}

void TerrainData::SetTreeInstances(const TreeInstance* instances, size_t count)
{
    m_TreeDatabase.SetTreeInstances(instances, count);
    m_TreeDatabase.ValidateTrees();
    UpdateUsers(kTreeInstancesChanged);
}

void TerrainData::SetTreePrototypes(const TreePrototype* prototypes, size_t count)
{
    dynamic_array<TreePrototype>& own = m_TreeDatabase.GetTreePrototypes();
    if (prototypes != own.data())
    {
        dynamic_array<TreePrototype> copy(kMemTerrain);
        for (size_t i = 0; i < count; ++i)
            copy.push_back(prototypes[i]);
        own = copy;
    }
    m_TreeDatabase.ValidateTrees();
    m_TreeDatabase.RefreshPrototypes();
}

bool TerrainData::SetHeightsFromScript(int32_t xBase, int32_t zBase, int32_t width, int32_t height, const float* values,
                                       size_t count)
{
    if (!m_Heightmap.SetHeights(xBase, zBase, width, height, values, count))
        return false;
    m_TreeDatabase.RecalculateTreePositions();
    return true;
}
