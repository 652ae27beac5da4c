// The tree renderer's level-of-detail trees: prototypes whose prefab has a LODGroup. Every tree
// is one group of the renderer's own LOD data and one lasting node a prefab mesh renderer and
// material slot (and one for the billboard level), each node naming the levels that show it;
// culling keeps the nodes whose levels the camera's selection shows.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Billboards/BillboardAsset.h"
#include "Runtime/Camera/Billboards/BillboardRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/LODGroup.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/TerrainRecords.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"
#include "Runtime/Terrain/Wind/TreeWindAsset.h"

namespace
{
template<class T>
T* Resolve(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr ? dynamic_cast<T*>(object) : nullptr;
}

// True when the material drives no wind: it lacks "_WindQuality" or has it 0.
bool WindDisabled(int32_t materialID)
{
    static const FastPropertyName kWindQuality("_WindQuality");
    Material* material = Resolve<Material>(materialID);
    return material == nullptr || !material->HasProperty(kWindQuality) || material->GetFloat(kWindQuality) == 0.0f;
}

int32_t WindAssetOf(const Renderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    TreeWindComponent* wind = go != nullptr ? go->QueryComponent<TreeWindComponent>() : nullptr;
    TreeWindAsset* asset = wind != nullptr ? wind->GetWindAsset() : nullptr;
    return asset != nullptr ? asset->GetInstanceID() : 0;
}

void Union(bool& any, AABB& total, const AABB& box)
{
    if (!any)
    {
        total = box;
        any = true;
        return;
    }
    Vector3f lo = total.GetMin(), hi = total.GetMax();
    const Vector3f blo = box.GetMin(), bhi = box.GetMax();
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = std::min(lo[a], blo[a]);
        hi[a] = std::max(hi[a], bhi[a]);
    }
    total = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// What the prefab of a level-of-detail prototype offers: its distinct mesh renderers with the
// levels that list them, the billboard renderer of the last level, the wind asset; and the box
// of all of it in the prefab's space.
LODTreePrototype DescribePrototype(const TreeDatabase::Prototype& prototype, AABB& localBounds)
{
    LODTreePrototype out;
    LODGroup* group = Resolve<LODGroup>(prototype.lodGroup);
    if (prototype.kind != TreeDatabase::kKindLODGroup || group == nullptr)
        return out;
    Transform* root =
        group->GetGameObjectPtr() != nullptr ? group->GetGameObject().QueryComponent<Transform>() : nullptr;
    const Matrix4x4f toPrefab = root != nullptr ? root->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    const dynamic_array<LODLevel>& levels = group->GetLODs();
    for (const LODLevel& level : levels)
        out.description.levels.push_back({level.screenRelativeHeight, level.fadeTransitionWidth});
    out.description.fadeMode = group->GetFadeMode();
    out.description.animateCrossFading = group->GetAnimateCrossFading();
    out.description.instanceID = group->GetInstanceID();
    out.size = group->GetSize();
    std::vector<int32_t> partRenderers;
    bool any = false;
    bool windDecided = false;
    for (size_t l = 0; l < levels.size(); ++l)
    {
        bool levelWind = false;
        for (const LODRenderer& entry : levels[l].renderers)
        {
            Renderer* renderer = entry.renderer.Resolve();
            if (renderer == nullptr)
                continue;
            if (!windDecided && !levelWind && renderer->GetGameObjectPtr() != nullptr &&
                renderer->GetGameObject().QueryComponent<TreeWindComponent>() != nullptr)
            {
                // The first renderer of the level carrying the component speaks for the level.
                levelWind = true;
                out.windAsset = WindAssetOf(*renderer);
                windDecided = out.windAsset != 0;
            }
            Transform* t = renderer->GetGameObjectPtr() != nullptr
                               ? renderer->GetGameObject().QueryComponent<Transform>()
                               : nullptr;
            Matrix4x4f local = Matrix4x4f::identity;
            if (t != nullptr)
                MultiplyMatrices4x4(toPrefab, t->GetLocalToWorldMatrix(), local);
            if (auto* billboard = dynamic_cast<BillboardRenderer*>(renderer))
            {
                BillboardAsset* asset = billboard->GetBillboard();
                if (asset == nullptr)
                    continue;
                out.billboardAsset = asset->GetInstanceID();
                out.billboardMaterial = billboard->GetMaterialInstanceID(0);
                out.billboardCastShadows = billboard->GetShadowCastingMode();
                out.billboardReceiveShadows = billboard->GetReceiveShadows();
                out.billboardLightProbeUsage = billboard->GetLightProbeUsage();
                out.billboardWindDisabled = WindDisabled(out.billboardMaterial);
                out.description.endsInBillboard = true;
                Union(any, localBounds, asset->GetBounds());
                continue;
            }
            if (dynamic_cast<MeshRenderer*>(renderer) == nullptr)
                continue;
            const int32_t id = renderer->GetInstanceID();
            auto found = std::find(partRenderers.begin(), partRenderers.end(), id);
            if (found != partRenderers.end())
            {
                out.parts[size_t(found - partRenderers.begin())].levelMask |= 1u << l;
                continue;
            }
            MeshFilter* filter = renderer->GetGameObjectPtr() != nullptr
                                     ? renderer->GetGameObject().QueryComponent<MeshFilter>()
                                     : nullptr;
            Mesh* mesh = filter != nullptr ? filter->GetSharedMeshPointer() : nullptr;
            LODTreePrototype::Part part;
            part.mesh = mesh != nullptr ? mesh->GetInstanceID() : 0;
            part.local = local;
            part.levelMask = 1u << l;
            for (int32_t m = 0; m < renderer->GetMaterialCount(); ++m)
                part.materials.push_back(renderer->GetMaterialInstanceID(m));
            part.castShadows = renderer->GetShadowCastingMode();
            part.receiveShadows = renderer->GetReceiveShadows();
            part.lightProbeUsage = renderer->GetLightProbeUsage();
            part.windDisabled = part.materials.empty() || WindDisabled(part.materials[0]);
            if (mesh != nullptr)
            {
                AABB box;
                TransformAABB(mesh->GetBounds(), local, box);
                Union(any, localBounds, box);
            }
            partRenderers.push_back(id);
            out.parts.push_back(std::move(part));
        }
    }
    out.usable = !levels.empty() && (!out.parts.empty() || out.billboardAsset != 0);
    if (!any)
        localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return out;
}

double LODClock()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Whether two descriptions of a prototype make the same renderers (the objects they resolve
// to, the levels that show them, their materials, the wind asset).
bool SameRenderers(const LODTreePrototype& a, const LODTreePrototype& b)
{
    if (a.usable != b.usable || a.billboardAsset != b.billboardAsset || a.billboardMaterial != b.billboardMaterial ||
        a.windAsset != b.windAsset || a.parts.size() != b.parts.size() ||
        a.description.levels.size() != b.description.levels.size())
        return false;
    for (size_t i = 0; i < a.parts.size(); ++i)
        if (a.parts[i].mesh != b.parts[i].mesh || a.parts[i].levelMask != b.parts[i].levelMask ||
            a.parts[i].materials != b.parts[i].materials)
            return false;
    return true;
}
} // namespace

void TreeRenderer::ReleaseInstanceRenderers()
{
    for (TreeSceneNodes* nodes : {&m_LegacyNodes, &m_LODNodes})
    {
        for (TreeIntermediateRenderer* renderer : nodes->renderers)
            renderer->Destroy();
        nodes->Clear();
    }
    m_InstanceNodes.clear();
    TreeWindManager* manager = GetTreeWindManager();
    for (TreeWindEntry& entry : m_WindEntries)
    {
        if (entry.local != nullptr && manager != nullptr)
            manager->ReleaseLocalWind(entry.local);
        entry.local = nullptr;
        if (entry.meshSheet != nullptr)
            entry.meshSheet->Release(kMemShader);
        if (entry.billboardSheet != nullptr)
            entry.billboardSheet->Release(kMemShader);
    }
    m_WindEntries.clear();
    m_LODTrees.clear();
    m_LODPrototypes.clear();
    m_LODData.ClearGroups();
    m_CullMasks.clear();
    m_CullFades.clear();
}

bool TreeRenderer::LODPrototypesChanged() const
{
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    if (prototypes.size() != m_LODPrototypes.size())
        return true;
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        if (prototypes[i].kind != TreeDatabase::kKindLODGroup && !m_LODPrototypes[i].usable)
            continue;
        AABB bounds;
        if (!SameRenderers(DescribePrototype(prototypes[i], bounds), m_LODPrototypes[i]))
            return true;
    }
    return false;
}

void TreeRenderer::BuildLODTrees()
{
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    std::vector<AABB> localBounds(prototypes.size(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    m_LODPrototypes.reserve(prototypes.size());
    for (size_t i = 0; i < prototypes.size(); ++i)
        m_LODPrototypes.push_back(DescribePrototype(prototypes[i], localBounds[i]));
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    const int32_t layer = m_LastLayer;
    auto addNode = [&](TreeIntermediateRenderer* renderer, uint32_t group, uint32_t levelMask, bool disabled) {
        const uint64_t lodReference = (uint64_t(levelMask) << 32) | (uint64_t(group & 0xFFFFu) << 16) | m_LODDataSet;
        m_LODNodes.renderers.push_back(renderer);
        m_LODNodes.records.push_back(SceneRendererRecord{renderer, renderer->GetLayer(), -1, lodReference,
                                                         uint8_t(disabled ? SceneRendererRecord::kRemovalPending : 0)});
        m_LODNodes.bounds.push_back(renderer->GetRendererData().m_WorldAABB);
    };
    for (size_t i = 0; i < trees.size(); ++i)
    {
        const TreeInstance& tree = trees[i];
        if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
            continue;
        const LODTreePrototype& lp = m_LODPrototypes[size_t(tree.index)];
        if (!lp.usable)
            continue;
        const TreeDatabase::Prototype& p = prototypes[size_t(tree.index)];
        const Vector3f scale = p.scale;
        const Vector3f world = WorldPosition(tree);
        const float w = tree.widthScale, h = tree.heightScale;
        LODTreeInstance out;
        out.instance = int32_t(i);
        out.matrix.SetTRS(world, AxisAngleToQuaternion(Vector3f(0, 1, 0), tree.rotation),
                          Vector3f(scale.x * w, scale.y * h, scale.z * w));
        const float worldSize = lp.size * std::max(w * std::max(scale.x, scale.z), h * scale.y);
        out.group = m_LODData.AddLODGroup(lp.description, world, worldSize);
        TransformAABB(localBounds[size_t(tree.index)], out.matrix, out.bounds);
        out.disabled = w == 0.0f || h == 0.0f;
        out.windEntry = -1;
        if (lp.windAsset != 0)
        {
            out.windEntry = int32_t(m_WindEntries.size());
            TreeWindEntry entry;
            entry.asset = lp.windAsset;
            entry.key = TreeWindKey{out.bounds.GetCenter(), out.bounds.GetExtent()};
            entry.meshSheet = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
                ShaderPropertySheet(kMemShader);
            entry.billboardSheet = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
                ShaderPropertySheet(kMemShader);
            m_WindEntries.push_back(entry);
        }
        out.firstNode = uint32_t(m_LODNodes.renderers.size());
        m_InstanceNodes[i] = int32_t(out.firstNode);
        for (const LODTreePrototype::Part& part : lp.parts)
        {
            Mesh* mesh = Resolve<Mesh>(part.mesh);
            if (mesh == nullptr)
                continue;
            Matrix4x4f matrix;
            MultiplyMatrices4x4(out.matrix, part.local, matrix);
            for (size_t m = 0; m < part.materials.size(); ++m)
            {
                if (part.materials[m] == 0)
                    continue;
                LODTreeInstanceRenderer* renderer =
                    LODTreeInstanceRenderer::Make(*m_Pools, this, matrix, mesh, part.materials[m], int32_t(m), layer,
                                                  part.castShadows, part.receiveShadows, int32_t(i), part.windDisabled);
                if (renderer == nullptr)
                    continue;
                renderer->SetLightProbe(part.lightProbeUsage, -1);
                renderer->SetWindEntry(out.windEntry);
                addNode(renderer, out.group, part.levelMask, out.disabled);
            }
        }
        BillboardAsset* asset = Resolve<BillboardAsset>(lp.billboardAsset);
        if (asset != nullptr)
        {
            const BillboardTreeInstanceRenderer::Parameters parameters = {p.scale.x * w, p.scale.y * h, tree.rotation,
                                                                          0.0f};
            // The billboard turns to the camera itself: its matrix keeps the scale, not the rotation.
            Matrix4x4f matrix;
            matrix.SetTRS(world, Quaternionf::identity(), Vector3f(p.scale.x * w, p.scale.y * h, p.scale.z * w));
            BillboardTreeInstanceRenderer* renderer = BillboardTreeInstanceRenderer::Make(
                *m_Pools, this, matrix, *asset, lp.billboardMaterial, parameters, layer, lp.billboardCastShadows,
                lp.billboardReceiveShadows, int32_t(i), lp.billboardWindDisabled);
            if (renderer != nullptr)
            {
                renderer->SetLightProbe(lp.billboardLightProbeUsage, -1);
                renderer->SetWindEntry(out.windEntry);
                addNode(renderer, out.group, 1u << (lp.description.levels.size() - 1), out.disabled);
            }
        }
        out.nodeCount = uint32_t(m_LODNodes.renderers.size()) - out.firstNode;
        if (out.nodeCount == 0)
            m_InstanceNodes[i] = -1;
        m_LODTrees.push_back(out);
    }
}

void TreeRenderer::PrepareVisibleNode(TreeIntermediateRenderer& renderer)
{
    const int32_t index = renderer.GetWindEntry();
    if (index < 0 || size_t(index) >= m_WindEntries.size())
        return;
    const int32_t frame = GetGameClock().GetFrameCount();
    if (frame != m_WindFrame)
    {
        for (TreeWindEntry& entry : m_WindEntries)
            entry.visited = false;
        m_WindFrame = frame;
    }
    TreeWindEntry& entry = m_WindEntries[size_t(index)];
    if (!entry.visited)
    {
        entry.visited = true;
        TreeWindManager* manager = GetTreeWindManager();
        TreeWindAsset* asset = Resolve<TreeWindAsset>(entry.asset);
        const TreeWindState* wind = manager != nullptr && asset != nullptr
                                        ? manager->GetInstanceWind(entry.times, entry.local, entry.key, asset)
                                        : nullptr;
        entry.active = wind != nullptr;
        FillWindPropertySheet(*entry.meshSheet, kTreeWindMeshSheet, wind, &entry.times);
        FillWindPropertySheet(*entry.billboardSheet, kTreeWindBillboardSheet, wind, &entry.times);
    }
    if (renderer.GetTreeKind() == TreeIntermediateRenderer::kLOD)
        static_cast<LODTreeInstanceRenderer&>(renderer).SetWind(entry.meshSheet, entry.active);
    else if (renderer.GetTreeKind() == TreeIntermediateRenderer::kBillboard)
        static_cast<BillboardTreeInstanceRenderer&>(renderer).SetWind(entry.billboardSheet, entry.active,
                                                                      entry.times.times[0]);
}

void TreeRenderer::UpdateLODTrees(Camera& camera, int32_t layer, float treeDistance)
{
    if (m_LODTrees.empty())
        return;
    if (layer != m_LastLayer)
        for (size_t i = 0; i < m_LODNodes.renderers.size(); ++i)
        {
            m_LODNodes.renderers[i]->SetTreeLayer(layer);
            m_LODNodes.records[i].layer = m_LODNodes.renderers[i]->GetLayer();
        }
    const LODGroupManager& scene = GetLODGroupManager();
    m_LODData.SetLODBias(scene.GetLODBias() * m_LODBiasMultiplier);
    m_LODData.SetMaximumLODLevel(scene.GetMaximumLODLevel());
    const Vector3f eye = camera.GetPosition();
    const LODCameraParameters view = {camera.GetOrthographic(), eye, camera.GetFov(), camera.GetOrthographicSize()};
    // Each render selects again, even two within a millisecond of each other.
    m_LODTime = std::max(LODClock(), m_LODTime + 0.002);
    m_LODData.RemoveStaleCameras(m_LODTime);
    const LODCameraData& selection =
        m_LODData.GetCameraLODData(view, camera.GetInstanceID(), GetGameClock().GetDeltaTime(), m_LODTime);
    // Culling reads the selection after this render: a copy of its own keeps it still while
    // another camera selects.
    m_CullMasks.assign(selection.masks.begin(), selection.masks.end());
    m_CullFades.assign(selection.fades.begin(), selection.fades.end());
    m_CullFades.resize(m_CullMasks.size(), 0.0f);
    // Trees past the tree distance, and trees of no width or height, have their nodes disabled.
    const float limit2 = treeDistance * treeDistance;
    for (const LODTreeInstance& tree : m_LODTrees)
    {
        const Vector3f p = tree.matrix.GetPosition();
        const float dx = p.x - eye.x, dz = p.z - eye.z;
        const bool disabled = tree.disabled || !(dx * dx + dz * dz < limit2);
        const uint8_t flags = disabled ? uint8_t(SceneRendererRecord::kRemovalPending) : uint8_t(0);
        for (uint32_t n = tree.firstNode; n < tree.firstNode + tree.nodeCount; ++n)
            m_LODNodes.records[n].flags = flags;
    }
}
