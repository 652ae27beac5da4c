#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Billboards/BillboardAsset.h"
#include "Runtime/Camera/Billboards/BillboardRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/LODGroup.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr uint32_t kHideAndDontSave = 61;

void Warn(const char* format, GameObject& prefab)
{
    char text[300];
    std::snprintf(text, sizeof(text), format, prefab.GetName());
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeWarning, prefab.GetInstanceID());
}

// Whether every material slot of the renderer holds a material (the two failures warn).
bool CheckMaterials(Renderer& renderer, GameObject& prefab)
{
    if (renderer.GetMaterialCount() == 0)
    {
        Warn("The tree %s couldn't be instanced because it has no material.", prefab);
        return false;
    }
    for (int32_t i = 0; i < renderer.GetMaterialCount(); ++i)
        if (renderer.GetSharedMaterial(i) == nullptr)
        {
            Warn("The tree %s couldn't be instanced because one of the materials is missing.", prefab);
            return false;
        }
    return true;
}

// A box in the renderer's space carried into the prefab root's space (the box around the moved box).
void AddBounds(const AABB& local, const Matrix4x4f& toRoot, bool& any, Vector3f& lo, Vector3f& hi)
{
    for (int c = 0; c < 8; ++c)
    {
        const Vector3f corner(local.m_Center.x + ((c & 1) ? local.m_Extent.x : -local.m_Extent.x),
                              local.m_Center.y + ((c & 2) ? local.m_Extent.y : -local.m_Extent.y),
                              local.m_Center.z + ((c & 4) ? local.m_Extent.z : -local.m_Extent.z));
        const Vector3f p = toRoot.MultiplyPoint3(corner);
        if (!any)
        {
            lo = hi = p;
            any = true;
            continue;
        }
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
}
} // namespace

void TreeDatabase::Prototype::DestroyMaterials()
{
    for (Material* m : materials)
        if (m != nullptr)
            Object::Destroy(m);
    for (Material* m : imposterMaterials)
        if (m != nullptr)
            Object::Destroy(m);
    materials.clear();
    imposterMaterials.clear();
}

void TreeDatabase::Prototype::Set(const TreePrototype& source, bool ignorePrefabScale)
{
    kind = kKindNone;
    billboardRenderer = 0;
    prefab = source.prefab.GetInstanceID();
    bendFactor = source.bendFactor;
    GameObject* go = source.prefab;
    if (go == nullptr)
        return;
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    Renderer* renderer = go->QueryComponent<Renderer>();
    LODGroup* group = go->QueryComponent<LODGroup>();
    Transform* root = go->QueryComponent<Transform>();
    Vector3f unscaledCenter, unscaledExtent;
    if (group != nullptr)
    {
        const Matrix4x4f toPrefab = root != nullptr ? root->GetWorldToLocalMatrix() : Matrix4x4f::identity;
        bool any = false;
        Vector3f lo, hi;
        const dynamic_array<LODLevel>& levels = group->GetLODs();
        for (size_t l = 0; l < levels.size(); ++l)
            for (const LODRenderer& entry : levels[l].renderers)
            {
                Renderer* r = entry.renderer;
                if (r == nullptr)
                    continue;
                if (BillboardRenderer* billboard = dynamic_cast<BillboardRenderer*>(r))
                {
                    if (l + 1 != levels.size())
                    {
                        Warn("The tree %s couldn't be instanced because billboard can only appear as the last LOD.",
                             *go);
                        return;
                    }
                    billboardRenderer = billboard->GetInstanceID();
                    Transform* t = billboard->GetGameObjectPtr() != nullptr
                                       ? billboard->GetGameObject().QueryComponent<Transform>()
                                       : nullptr;
                    if (BillboardAsset* asset = billboard->GetBillboard(); asset != nullptr && t != nullptr)
                    {
                        Matrix4x4f toRoot;
                        MultiplyMatrices4x4(toPrefab, t->GetLocalToWorldMatrix(), toRoot);
                        AddBounds(asset->GetBounds(), toRoot, any, lo, hi);
                    }
                    continue;
                }
                if (dynamic_cast<MeshRenderer*>(r) == nullptr)
                {
                    Warn("The tree %s couldn't be instanced because one of its LODs contains renderer of type other "
                         "than MeshRenderer and BillboardRenderer.",
                         *go);
                    return;
                }
                if (!CheckMaterials(*r, *go))
                    return;
                MeshFilter* f =
                    r->GetGameObjectPtr() != nullptr ? r->GetGameObject().QueryComponent<MeshFilter>() : nullptr;
                Mesh* mesh = f != nullptr ? f->GetSharedMeshPointer() : nullptr;
                Transform* t =
                    r->GetGameObjectPtr() != nullptr ? r->GetGameObject().QueryComponent<Transform>() : nullptr;
                if (mesh == nullptr || t == nullptr)
                    continue;
                Matrix4x4f toRoot;
                MultiplyMatrices4x4(toPrefab, t->GetLocalToWorldMatrix(), toRoot);
                AddBounds(mesh->GetBounds(), toRoot, any, lo, hi);
            }
        if (!any)
        {
            Warn("The tree %s couldn't be instanced because bounds could not be determined.", *go);
            return;
        }
        lodGroup = group->GetInstanceID();
        unscaledCenter = (lo + hi) * 0.5f;
        unscaledExtent = (hi - lo) * 0.5f;
        kind = kKindLODGroup;
    }
    else
    {
        Mesh* mesh = filter != nullptr ? filter->GetSharedMeshPointer() : nullptr;
        if (mesh == nullptr || renderer == nullptr)
        {
            Warn("The tree %s couldn't be instanced because the prefab contains no valid mesh renderer.", *go);
            return;
        }
        if (!CheckMaterials(*renderer, *go))
            return;
        kind = kKindMesh;
        this->mesh = mesh->GetInstanceID();
        const int32_t count = renderer->GetMaterialCount();
        materials.resize_initialized(size_t(count), nullptr);
        imposterMaterials.resize_initialized(size_t(count), nullptr);
        originalMaterialColors.resize_initialized(size_t(count), ColorRGBAf(1, 1, 1, 1));
        inverseAlphaCutoff.resize_initialized(size_t(count), 1.0f);
        static const FastPropertyName kColor("_Color"), kCutoff("_Cutoff"), kHalfOverCutoff("_HalfOverCutoff"),
            kBendTree("_TerrainEngineBendTree");
        for (int32_t i = 0; i < count; ++i)
        {
            Material* source = renderer->GetSharedMaterial(i);
            if (source->HasProperty(kColor))
                originalMaterialColors[i] = source->GetColor(kColor);
            if (source->HasProperty(kCutoff))
                inverseAlphaCutoff[i] = 0.5f / source->GetFloat(kCutoff);
            materials[i] = Material::CreateCopy(*source, kHideAndDontSave);
            Shader* shader = source->GetShader();
            Shader* billboard = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
            if (billboard == nullptr)
            {
                Warn("The tree %s must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not "
                     "work correctly.",
                     *go);
                continue;
            }
            Material* imposter = Material::CreateCopy(*source, kHideAndDontSave);
            imposter->SetShader(billboard);
            imposter->SetColor(kColor, originalMaterialColors[i]);
            imposter->SetFloat(kHalfOverCutoff, inverseAlphaCutoff[i]);
            imposter->SetMatrix(kBendTree, Matrix4x4f::identity);
            imposterMaterials[i] = imposter;
        }
        unscaledCenter = mesh->GetBounds().m_Center;
        unscaledExtent = mesh->GetBounds().m_Extent;
    }
    treeHeight = unscaledExtent.y * 2.0f;
    treeVisibleHeight = unscaledCenter.y + unscaledExtent.y;
    const float widest = std::max(
        std::max(std::fabs(unscaledCenter.x - unscaledExtent.x), std::fabs(unscaledCenter.x + unscaledExtent.x)),
        std::max(std::fabs(unscaledCenter.z - unscaledExtent.z), std::fabs(unscaledCenter.z + unscaledExtent.z)));
    treeWidth = widest * 1.9f;
    treeAspectRatio = treeHeight != 0.0f ? treeWidth / treeHeight : 1.0f;
    scale = Vector3f(1, 1, 1);
    if (!ignorePrefabScale && root != nullptr)
        scale = root->GetWorldScaleLossy();
    boundsCenter = Vector3f(unscaledCenter.x * scale.x, unscaledCenter.y * scale.y, unscaledCenter.z * scale.z);
    boundsExtent = Vector3f(unscaledExtent.x * scale.x, unscaledExtent.y * scale.y, unscaledExtent.z * scale.z);
}

TreeDatabase::TreeDatabase(TerrainData* owner) : m_Owner(owner)
{
}

TreeDatabase::~TreeDatabase()
{
    DestroyRuntimePrototypes();
}

void TreeDatabase::DestroyRuntimePrototypes()
{
    // The copies belong to the prototypes being replaced: they go with them.
    while (!m_Prototypes.empty())
    {
        m_Prototypes.back().DestroyMaterials();
        m_Prototypes.pop_back();
    }
}

void TreeDatabase::DestroyPrototypeMaterials()
{
    for (Prototype& p : m_Prototypes)
        p.DestroyMaterials();
}

void TreeDatabase::RefreshPrototypes()
{
    DestroyRuntimePrototypes();
    m_Prototypes.resize(m_TreePrototypes.size());
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
    {
        if (static_cast<GameObject*>(m_TreePrototypes[i].prefab) == nullptr)
        {
            LogMessage("A tree couldn't be loaded because the prefab is missing.", 0, __FILE__, __LINE__, kLogModeError,
                       m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
            m_Prototypes[i].prefab = m_TreePrototypes[i].prefab.GetInstanceID();
            m_Prototypes[i].bendFactor = m_TreePrototypes[i].bendFactor;
            continue;
        }
        m_Prototypes[i].Set(m_TreePrototypes[i], m_IgnorePrefabScale);
    }
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(TerrainData::kFlushAllRenderers);
}

void TreeDatabase::ValidateTrees()
{
    const int32_t count = static_cast<int32_t>(m_TreePrototypes.size());
    std::set<int32_t> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_Instances.size(); ++i)
    {
        TreeInstance tree = m_Instances[i];
        for (int a = 0; a < 3; ++a)
        {
            // NaN is taken as 0, as a clamp that compares would leave it.
            float v = tree.position[a];
            tree.position[a] = !(v >= 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
        if (tree.index < 0 || tree.index >= count)
        {
            removed.insert(tree.index);
            continue;
        }
        m_Instances[kept++] = tree;
    }
    m_Instances.resize_initialized(kept);
    for (int32_t index : removed)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "Tree removed: invalid prototype %d", index);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
    }
}

void TreeDatabase::RecalculateTreePositions()
{
    if (m_Owner != nullptr)
    {
        const Heightmap& map = m_Owner->GetHeightmap();
        const float height = map.GetSize().y;
        for (TreeInstance& tree : m_Instances)
        {
            const float y = map.GetInterpolatedHeight(tree.position.x, tree.position.z);
            tree.position.y = height != 0.0f ? y / height : 0.0f;
        }
    }
    ValidateTrees();
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(TerrainData::kTreeInstancesChanged);
}

void TreeDatabase::SetTreeInstances(const TreeInstance* instances, size_t count)
{
    if (instances == m_Instances.data())
        return;
    m_Instances.clear();
    m_Instances.reserve(count);
    for (size_t i = 0; i < count; ++i)
        m_Instances.push_back(instances[i]);
}
