#include "Runtime/Terrain/Trees/TreeRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/TerrainRecords.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Trees/TreeBillboards.h"
#include "Runtime/Terrain/Trees/TreeImposterAtlas.h"
#include "Runtime/Terrain/Wind/TreeWind.h"
#include "Runtime/Textures/RenderTexture.h"

const char* const TreeRenderer::kBillboardShaderName = "Hidden/TerrainEngine/BillboardTree";
const char* const TreeRenderer::kMissingShaderText =
    "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics "
    "settings.";

struct TreeFrustum
{
    Plane planes[kPlaneFrustumCount];
};

namespace
{
struct TreeNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName lightDirections{"_TerrainTreeLightDirections"};
    FastPropertyName lightColors{"_TerrainTreeLightColors"};
    FastPropertyName cameraRight{"_TreeBillboardCameraRight"};
    FastPropertyName cameraUp{"_TreeBillboardCameraUp"};
    FastPropertyName cameraFront{"_TreeBillboardCameraFront"};
    FastPropertyName cameraPos{"_TreeBillboardCameraPos"};
    FastPropertyName distances{"_TreeBillboardDistances"};
    FastPropertyName instanceColor{"_TreeInstanceColor"};
    FastPropertyName instanceScale{"_TreeInstanceScale"};
    FastPropertyName squashNormal{"_SquashPlaneNormal"};
    FastPropertyName squashAmount{"_SquashAmount"};
    FastPropertyName wind{"_Wind"};
    FastPropertyName bend{"_TerrainEngineBendTree"};
};

const TreeNames& Names()
{
    static const TreeNames* s_Names = new TreeNames();
    return *s_Names;
}

Shader* FindTreeShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

Mesh* ResolveMesh(int32_t id)
{
    Object* object = Object::IDToPointer(id);
    return object != nullptr ? dynamic_cast<Mesh*>(object) : nullptr;
}

// Squared horizontal distance from a point to a box's rectangle in x and z.
float HorizontalDistance2(const Vector3f& p, const Vector3f& lo, const Vector3f& hi)
{
    const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
    const float dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
    return dx * dx + dz * dz;
}

bool IsMeshTree(const TreeDatabase& database, const TreeInstance& tree)
{
    const std::vector<TreeDatabase::Prototype>& prototypes = database.GetPrototypes();
    return tree.index >= 0 && size_t(tree.index) < prototypes.size() &&
           prototypes[size_t(tree.index)].kind == TreeDatabase::kKindMesh;
}
} // namespace

TreePartitionNode::~TreePartitionNode()
{
    DestroyMesh();
    delete positive;
    delete negative;
}

void TreePartitionNode::DestroyMesh()
{
    if (mesh != nullptr)
        DestroyObjectChecked(mesh, true);
    mesh = nullptr;
    lastSortDirection = -1;
    state = kNoMesh;
}

TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition, const Vector3f& terrainSize)
    : m_TerrainPosition(terrainPosition), m_TerrainSize(terrainSize)
{
    bool usable = false;
    for (const TreeDatabase::Prototype& p : database.GetPrototypes())
        usable |= p.kind == TreeDatabase::kKindMesh || p.kind == TreeDatabase::kKindLODGroup;
    if (!usable)
        return;
    m_Database = &database;
    m_Atlas = new TreeImposterAtlas(database);
    Shader* shader = FindTreeShader(kBillboardShaderName);
    if (shader == nullptr)
    {
        LogMessage(kMissingShaderText, 0, __FILE__, __LINE__, kLogModeError, 0);
        shader = FindTreeShader("Diffuse");
    }
    if (shader != nullptr)
        m_BillboardMaterial = Material::CreateMaterial(shader, 61);
    if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(Names().mainTex))
        m_BillboardMaterial->SetTexture(Names().mainTex, m_Atlas->GetCurrentTexture());
    m_BillboardProperties = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
        ShaderPropertySheet(kMemShader);
    m_Pools = new TreeInstanceRendererPools();
    BuildPartition();
    BuildInstanceRenderers();
}

TreeRenderer::~TreeRenderer()
{
    ReleaseNearTrees();
    ReleaseInstanceRenderers();
    delete m_Pools;
    delete m_Root;
    m_Root = nullptr;
    for (Mesh* mesh : m_BillboardMeshes)
        DestroyObjectChecked(mesh, true);
    m_BillboardMeshes.clear();
    if (m_BillboardMaterial != nullptr)
        DestroyObjectChecked(m_BillboardMaterial, true);
    if (m_BillboardProperties != nullptr)
        m_BillboardProperties->Release(kMemShader);
    delete m_Atlas;
}

Vector3f TreeRenderer::WorldPosition(const TreeInstance& tree) const
{
    return TreeWorldPosition(tree, m_TerrainSize, m_TerrainPosition);
}

AABB TreeRenderer::WorldBounds(const TreeInstance& tree) const
{
    const TreeDatabase::Prototype& p = m_Database->GetPrototypes()[size_t(tree.index)];
    const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
    const Vector3f world = WorldPosition(tree);
    return AABB(Vector3f(world.x + p.boundsCenter.x * scale.x, world.y + p.boundsCenter.y * scale.y,
                         world.z + p.boundsCenter.z * scale.z),
                Vector3f(std::fabs(p.boundsExtent.x * scale.x), std::fabs(p.boundsExtent.y * scale.y),
                         std::fabs(p.boundsExtent.z * scale.z)));
}

void TreeRenderer::ReloadTrees()
{
    if (m_Database == nullptr)
        return;
    BuildPartition();
    m_UsedNodes.clear();
    m_NearList.clear();
    m_Reinitialise = true;
}

void TreeRenderer::BuildPartition()
{
    delete m_Root;
    m_Root = nullptr;
    m_UsedNodes.clear();
    dynamic_array<int32_t> all(kMemTerrain);
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    for (size_t i = 0; i < trees.size(); ++i)
        if (IsMeshTree(*m_Database, trees[i]))
            all.push_back(int32_t(i));
    if (all.empty())
        return;
    m_Root = BuildNode(all);
}

void TreeRenderer::ComputeNodeBounds(TreePartitionNode& node) const
{
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    bool any = false;
    for (int32_t i : node.instances)
    {
        const AABB box = WorldBounds(trees[size_t(i)]);
        const Vector3f lo = box.GetMin(), hi = box.GetMax();
        if (!any)
        {
            node.boundsMin = lo;
            node.boundsMax = hi;
            any = true;
            continue;
        }
        for (int a = 0; a < 3; ++a)
        {
            node.boundsMin[a] = std::min(node.boundsMin[a], lo[a]);
            node.boundsMax[a] = std::max(node.boundsMax[a], hi[a]);
        }
    }
}

TreePartitionNode* TreeRenderer::BuildNode(dynamic_array<int32_t>& instances)
{
    TreePartitionNode* node = new TreePartitionNode();
    node->instances.swap(instances);
    ComputeNodeBounds(*node);
    if (node->instances.size() <= size_t(kLeafLimit))
        return node;
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    Vector3f lo = WorldPosition(trees[size_t(node->instances[0])]), hi = lo;
    for (int32_t i : node->instances)
    {
        const Vector3f p = WorldPosition(trees[size_t(i)]);
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    const float halfX = (hi.x - lo.x) * 0.5f, halfZ = (hi.z - lo.z) * 0.5f;
    if (halfX <= 1e-6f && halfZ <= 1e-6f)
        return node;
    const Vector3f normal = halfX > halfZ ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    const Vector3f centre = (lo + hi) * 0.5f;
    const float offset = -(normal.x * centre.x + normal.y * centre.y + normal.z * centre.z);
    dynamic_array<int32_t> positive(kMemTerrain), negative(kMemTerrain);
    for (int32_t i : node->instances)
    {
        const Vector3f p = WorldPosition(trees[size_t(i)]);
        if (normal.x * p.x + normal.y * p.y + normal.z * p.z + offset > 0.0f)
            positive.push_back(i);
        else
            negative.push_back(i);
    }
    if (positive.empty() || negative.empty())
        return node;
    node->instances.clear();
    node->planeNormal = normal;
    node->planeOffset = offset;
    node->positive = BuildNode(positive);
    node->negative = BuildNode(negative);
    return node;
}

float TreeRenderer::ComputeFade(float t2, float nearLimit, float fadeLength)
{
    if (std::fabs(fadeLength) <= 1e-6f)
        return 1.0f;
    const float f = std::clamp((nearLimit - std::sqrt(t2)) / fadeLength, 0.0f, 1.0f);
    return 3.0f * f * f - 2.0f * f * f * f;
}

Matrix4x4f TreeRenderer::ComputeBendMatrix(const Vector3f& world, const Vector4f& wind, float fade, float bendFactor,
                                           float time)
{
    const float noiseX = PerlinNoiseScriptValue(world.x * 0.22f - time * 4.7f, world.x * 9.005f);
    const float noiseZ = PerlinNoiseScriptValue(world.z * 0.22f - time * 4.3f, world.z * 9.005f);
    const float p = fade * bendFactor;
    const float q = p * 0.017453292f * wind.w;
    const Quaternionf noise = EulerToQuaternion(Vector3f(noiseX * 0.7f * q, 0, noiseZ * 0.5f * q), kOrderZXY);
    Quaternionf bend = noise;
    const float h = std::sqrt(wind.x * wind.x + wind.z * wind.z);
    if (h > 1e-5f)
    {
        const Quaternionf lean =
            AxisAngleToQuaternion(Vector3f(wind.z / h, 0, -wind.x / h), 7.0f * 0.017453292f * p * h);
        bend = lean * noise;
    }
    Matrix4x4f matrix;
    QuaternionToMatrix4x4(bend, matrix);
    return matrix;
}

void TreeRenderer::SetLightProbeRange(int32_t base, int32_t count)
{
    if (base == m_LightProbeBase && count == m_LightProbeCount)
        return;
    m_LightProbeBase = base;
    m_LightProbeCount = count;
    ApplyLightProbes();
}

void TreeRenderer::ApplyLightProbes()
{
    for (const TreeSceneNodes* nodes : {&m_LegacyNodes, &m_LODNodes})
        for (TreeIntermediateRenderer* renderer : nodes->renderers)
            renderer->SetLightProbe(renderer->GetLightProbeUsage(), GetLightProbeIndex(renderer->GetTreeInstance()));
}

void TreeRenderer::BuildInstanceRenderers()
{
    ReleaseInstanceRenderers();
    m_InstanceNodes.assign(m_Database->GetInstances().size(), -1);
    BuildLegacyTrees();
    BuildLODTrees();
    ApplyLightProbes();
}

void TreeRenderer::BuildLegacyTrees()
{
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    // What every tree of a mesh prototype shares: its mesh, materials and the prefab renderer's
    // light-probe use.
    struct Shared
    {
        Mesh* mesh = nullptr;
        std::vector<int32_t> materials;
        uint32_t lightProbeUsage = 0;
    };
    std::vector<Shared> shared(prototypes.size());
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        const TreeDatabase::Prototype& p = prototypes[i];
        if (p.kind != TreeDatabase::kKindMesh)
            continue;
        shared[i].mesh = ResolveMesh(p.mesh);
        for (Material* material : p.materials)
            shared[i].materials.push_back(material != nullptr ? material->GetInstanceID() : 0);
        Object* prefab = p.prefab != 0 ? Object::IDToPointer(p.prefab) : nullptr;
        GameObject* go = prefab != nullptr ? dynamic_cast<GameObject*>(prefab) : nullptr;
        Renderer* source = go != nullptr ? go->QueryComponent<Renderer>() : nullptr;
        shared[i].lightProbeUsage = source != nullptr ? source->GetLightProbeUsage() : 0;
    }
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    for (size_t i = 0; i < trees.size(); ++i)
    {
        const TreeInstance& tree = trees[i];
        if (!IsMeshTree(*m_Database, tree) || shared[size_t(tree.index)].mesh == nullptr)
            continue;
        const TreeDatabase::Prototype& p = prototypes[size_t(tree.index)];
        const Shared& s = shared[size_t(tree.index)];
        const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
        const AABB local(Vector3f(p.boundsCenter.x * scale.x, p.boundsCenter.y * scale.y, p.boundsCenter.z * scale.z),
                         Vector3f(std::fabs(p.boundsExtent.x * scale.x), std::fabs(p.boundsExtent.y * scale.y),
                                  std::fabs(p.boundsExtent.z * scale.z)));
        Matrix4x4f matrix;
        matrix.SetTranslate(WorldPosition(tree));
        LegacyTreeInstanceRenderer* renderer = LegacyTreeInstanceRenderer::Make(*m_Pools, this, matrix, local, s.mesh,
                                                                                s.materials, m_LastLayer, int32_t(i));
        if (renderer == nullptr)
            continue;
        renderer->SetLightProbe(s.lightProbeUsage, -1);
        m_InstanceNodes[i] = int32_t(m_LegacyNodes.renderers.size());
        // A tree of no width or height keeps its node, disabled: it is never drawn as a mesh.
        const uint8_t flags =
            tree.widthScale == 0.0f || tree.heightScale == 0.0f ? uint8_t(SceneRendererRecord::kRemovalPending) : 0;
        m_LegacyNodes.renderers.push_back(renderer);
        m_LegacyNodes.records.push_back(SceneRendererRecord{renderer, renderer->GetLayer(), -1, 0, flags});
        m_LegacyNodes.bounds.push_back(renderer->GetRendererData().m_WorldAABB);
    }
}

void TreeRenderer::CollectSceneNodes(std::vector<SceneRendererRecord>& records, std::vector<AABB>& bounds) const
{
    if (m_Database == nullptr)
        return;
    for (int32_t instance : m_NearList)
    {
        const int32_t node = GetInstanceNode(instance);
        if (node < 0)
            continue;
        records.push_back(m_LegacyNodes.records[size_t(node)]);
        bounds.push_back(m_LegacyNodes.bounds[size_t(node)]);
    }
    records.insert(records.end(), m_LODNodes.records.begin(), m_LODNodes.records.end());
    bounds.insert(bounds.end(), m_LODNodes.bounds.begin(), m_LODNodes.bounds.end());
}

void TreeRenderer::SetLODDataSet(uint32_t set)
{
    set &= 0xFFFFu;
    if (set == m_LODDataSet)
        return;
    m_LODDataSet = set;
    for (SceneRendererRecord& record : m_LODNodes.records)
        record.lodReference = (record.lodReference & ~uint64_t(0xFFFF)) | set;
}

void TreeRenderer::UpdateVisibleTreeWind(const int32_t* visible, size_t visibleCount,
                                         const SceneRendererRecord* records, uint8_t* marks, size_t markCount)
{
    for (size_t i = 0; i < visibleCount; ++i)
    {
        const int32_t index = visible[i];
        if (index < 0 || size_t(index) >= markCount || marks[index] != 0)
            continue;
        marks[index] = 1;
        auto* tree = dynamic_cast<TreeIntermediateRenderer*>(records[index].renderer);
        if (tree != nullptr && tree->GetOwner() != nullptr && tree->GetTreeKind() != TreeIntermediateRenderer::kLegacy)
            tree->GetOwner()->PrepareVisibleNode(*tree);
    }
}

int32_t TreeRenderer::GetLightProbeIndex(int32_t instance) const
{
    if (m_LightProbeBase >= 0 && instance >= 0 && instance < m_LightProbeCount)
        return m_LightProbeBase + instance;
    return -1;
}

void TreeRenderer::DestroyAllMeshes()
{
    struct Walk
    {
        static void Run(TreePartitionNode* node)
        {
            if (node == nullptr)
                return;
            node->DestroyMesh();
            Run(node->positive);
            Run(node->negative);
        }
    };
    Walk::Run(m_Root);
    m_UsedNodes.clear();
    for (Mesh* mesh : m_BillboardMeshes)
        DestroyObjectChecked(mesh, true);
    m_BillboardMeshes.clear();
}

void TreeRenderer::ReleaseNearTrees()
{
    for (NearTree& tree : m_NearTrees)
        if (tree.properties != nullptr)
            tree.properties->Release(kMemShader);
    m_NearTrees.clear();
}

void TreeRenderer::DrawLeafMesh(TreePartitionNode& node, const Vector3f& camera)
{
    node.sortDirection = TreeSortDirectionIndex(camera, node.boundsMin, node.boundsMax);
    if (node.mesh == nullptr)
    {
        node.mesh = CreateTreeBillboardMesh("tree billboard");
        if (node.mesh == nullptr)
            return;
        const TreeBillboardContext context{m_Database, &m_Atlas->GetRectangles(), m_TerrainSize, m_TerrainPosition,
                                           GetActiveColorSpace() == 1};
        FillTreeBillboardMesh(*node.mesh, context, node.instances.data(), node.instances.size(), false);
        node.lastSortDirection = -1;
    }
    if (node.sortDirection != node.lastSortDirection)
    {
        SortTreeBillboardQuads(*node.mesh, *m_Database, node.instances.data(), node.instances.size(),
                               node.sortDirection);
        node.lastSortDirection = node.sortDirection;
    }
    node.state = TreePartitionNode::kDrawn;
    m_UsedNodes.push_back(&node);
}

void TreeRenderer::Traverse(TreePartitionNode& node, const Vector3f& camera, const TreeFrustum& frustum)
{
    const float d2 = HorizontalDistance2(camera, node.boundsMin, node.boundsMax);
    const float treeDistance2 = m_TreeDistance * m_TreeDistance;
    if (d2 > treeDistance2)
        return;
    if (!node.IsLeaf())
    {
        const float side = node.planeNormal.x * camera.x + node.planeNormal.y * camera.y +
                           node.planeNormal.z * camera.z + node.planeOffset;
        // Far side first: the billboards of the nearer side draw over it.
        if (side > 0.0f)
        {
            Traverse(*node.negative, camera, frustum);
            Traverse(*node.positive, camera, frustum);
        }
        else
        {
            Traverse(*node.positive, camera, frustum);
            Traverse(*node.negative, camera, frustum);
        }
        return;
    }
    const float nearLimit2 = m_NearLimit * m_NearLimit;
    if (d2 > nearLimit2)
    {
        const AABB box((node.boundsMin + node.boundsMax) * 0.5f, (node.boundsMax - node.boundsMin) * 0.5f);
        if (IntersectAABBFrustum(box, frustum.planes))
            DrawLeafMesh(node, camera);
        return;
    }
    dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    for (int32_t i : node.instances)
    {
        TreeInstance& tree = trees[size_t(i)];
        const Vector3f p = WorldPosition(tree);
        const float dx = p.x - camera.x, dz = p.z - camera.z;
        const float t2 = dx * dx + dz * dz;
        tree.temporaryDistance = t2;
        if (t2 >= treeDistance2)
            continue;
        if (t2 >= nearLimit2 && IntersectAABBFrustum(WorldBounds(tree), frustum.planes))
            m_BillboardList.push_back(i);
        else
            m_NearList.push_back(i);
    }
}

void TreeRenderer::SetLightArrays(const dynamic_array<Light*>& lights)
{
    GlobalShaderState* globals = GetGlobalShaderState();
    if (globals == nullptr)
        return;
    Vector4f directions[4] = {}, colours[4] = {};
    for (size_t i = 0; i < lights.size() && i < 4; ++i)
    {
        Light* light = lights[i];
        if (light == nullptr)
            continue;
        Transform* transform =
            light->GetGameObjectPtr() != nullptr ? light->GetGameObject().QueryComponent<Transform>() : nullptr;
        const Vector3f forward =
            transform != nullptr ? RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        directions[i] = Vector4f(-forward.x, -forward.y, -forward.z, 0);
        const ColorRGBAf& c = light->GetColor();
        colours[i] = Vector4f(c.r, c.g, c.b, c.a);
    }
    globals->properties.SetArrayProperty(Names().lightDirections, ShaderPropertySheet::kVectorType, directions,
                                         sizeof(Vector4f), 4);
    globals->properties.SetArrayProperty(Names().lightColors, ShaderPropertySheet::kVectorType, colours,
                                         sizeof(Vector4f), 4);
}

void TreeRenderer::FillBillboardProperties(Camera& camera, float treeDistance)
{
    // The last render's sheet may still be read where its draws went (the render thread of a
    // threaded device holds it): every render fills a sheet of its own.
    if (m_BillboardProperties != nullptr)
        m_BillboardProperties->Release(kMemShader);
    m_BillboardProperties = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
        ShaderPropertySheet(kMemShader);
    const Matrix4x4f& m = m_Atlas->GetCameraMatrix();
    float pitchTerm, up;
    m_Atlas->GetBillboardAngleFactor(pitchTerm, up);
    const Vector3f position = camera.GetPosition();
    const TreeNames& names = Names();
    m_BillboardProperties->SetVector(names.cameraRight, Vector4f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), 0), 0);
    m_BillboardProperties->SetVector(names.cameraUp, Vector4f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1), up), 0);
    m_BillboardProperties->SetVector(names.cameraFront, Vector4f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2), 0), 0);
    m_BillboardProperties->SetVector(names.cameraPos, Vector4f(position.x, position.y, position.z, pitchTerm), 0);
    m_BillboardProperties->SetVector(names.distances, Vector4f(treeDistance * treeDistance, 0, 0, 0), 0);
    // The batcher tells property sheets apart by their hash, which the setters leave stale.
    m_BillboardProperties->ComputeHash();
}

void TreeRenderer::Render(Camera& camera, const dynamic_array<Light*>& lights, int32_t, int32_t layer,
                          float treeDistance, float billboardDistance, float crossFadeLength)
{
    if (m_Database == nullptr)
        return;
    ReleaseNearTrees();
    // A prefab whose level-of-detail renderers resolve to other objects than its trees' nodes
    // were made from (a mesh, billboard or wind asset swapped) has its trees laid out again.
    if (m_Reinitialise || LODPrototypesChanged())
    {
        BuildInstanceRenderers();
        m_Reinitialise = false;
    }
    UpdateLODTrees(camera, layer, treeDistance);
    m_LastLayer = layer;
    TreeFrustum frustum;
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), frustum.planes);
    if (m_Root == nullptr)
    {
        m_NearList.clear();
        return;
    }
    m_TreeDistance = treeDistance;
    m_BillboardStart = std::min(billboardDistance, treeDistance);
    m_FadeLength = std::clamp(crossFadeLength, 0.0f, std::max(0.0f, treeDistance - m_BillboardStart));
    m_NearLimit = m_BillboardStart + m_FadeLength;
    const int32_t colorSpace = GetActiveColorSpace();
    if (colorSpace != m_ColorSpace)
    {
        // Billboard vertex colours depend on the colour space.
        DestroyAllMeshes();
        m_ColorSpace = colorSpace;
    }
    for (TreePartitionNode* node : m_UsedNodes)
        if (node->state == TreePartitionNode::kDrawn)
            node->state = TreePartitionNode::kDrawnLastFrame;
    std::vector<TreePartitionNode*> previous;
    previous.swap(m_UsedNodes);
    m_NearList.clear();
    m_BillboardList.clear();
    const Vector3f eye = camera.GetPosition();
    Traverse(*m_Root, eye, frustum);
    for (TreePartitionNode* node : previous)
        if (node->state == TreePartitionNode::kDrawnLastFrame)
            node->DestroyMesh();

    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    std::stable_sort(m_BillboardList.begin(), m_BillboardList.end(), [&](int32_t a, int32_t b) {
        return trees[size_t(a)].temporaryDistance > trees[size_t(b)].temporaryDistance;
    });
    SetLightArrays(lights);
    if (m_Atlas->UpdateImposters(camera) && m_BillboardMaterial != nullptr &&
        m_BillboardMaterial->HasProperty(Names().mainTex))
        m_BillboardMaterial->SetTexture(Names().mainTex, m_Atlas->GetCurrentTexture());
    FillBillboardProperties(camera, treeDistance);

    const int32_t material = m_BillboardMaterial != nullptr ? m_BillboardMaterial->GetInstanceID() : 0;
    auto drawBillboards = [&](Mesh* mesh) {
        MeshIntermediateRenderer* renderer =
            MeshIntermediateRenderer::Create(Matrix4x4f::identity, mesh, material, layer, 0, true, 0, &camera);
        if (renderer != nullptr)
            renderer->SetPropertySheet(m_BillboardProperties);
    };
    for (TreePartitionNode* node : m_UsedNodes)
        if (node->mesh != nullptr)
            drawBillboards(node->mesh);
    // The per-tree billboards, farthest first, in meshes of at most 16383 quads.
    constexpr size_t kQuadsPerMesh = 16383;
    const size_t meshCount = (m_BillboardList.size() + kQuadsPerMesh - 1) / kQuadsPerMesh;
    while (m_BillboardMeshes.size() > meshCount)
    {
        DestroyObjectChecked(m_BillboardMeshes.back(), true);
        m_BillboardMeshes.pop_back();
    }
    const TreeBillboardContext context{m_Database, &m_Atlas->GetRectangles(), m_TerrainSize, m_TerrainPosition,
                                       colorSpace == 1};
    for (size_t k = 0; k < meshCount; ++k)
    {
        if (k == m_BillboardMeshes.size())
        {
            Mesh* mesh = CreateTreeBillboardMesh("tree billboards");
            if (mesh == nullptr)
                break;
            mesh->MarkDynamic();
            m_BillboardMeshes.push_back(mesh);
        }
        const size_t first = k * kQuadsPerMesh;
        const size_t count = std::min(kQuadsPerMesh, m_BillboardList.size() - first);
        FillTreeBillboardMesh(*m_BillboardMeshes[k], context, m_BillboardList.data() + first, count, true);
        drawBillboards(m_BillboardMeshes[k]);
    }

    // The near filter: trees with a node (their mesh resolved), nearer than the near limit, in
    // list order.
    const float nearLimit2 = m_NearLimit * m_NearLimit;
    size_t kept = 0;
    for (int32_t i : m_NearList)
    {
        const TreeInstance& tree = trees[size_t(i)];
        if (GetInstanceNode(i) < 0)
            continue;
        if (!(tree.temporaryDistance < nearLimit2))
            continue;
        m_NearList[kept++] = i;
    }
    m_NearList.resize(kept);
    DrawNearTrees(camera, layer);
}

void TreeRenderer::DrawNearTrees(Camera& camera, int32_t layer)
{
    const TreeNames& names = Names();
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    const float time = float(GetGameClock().GetCurTime());
    float pitchTerm, up;
    m_Atlas->GetBillboardAngleFactor(pitchTerm, up);
    const Vector3f forward = camera.GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0, 0, -1));
    for (int32_t i : m_NearList)
    {
        const TreeInstance& tree = trees[size_t(i)];
        const TreeDatabase::Prototype& p = m_Database->GetPrototypes()[size_t(tree.index)];
        const float fade = ComputeFade(tree.temporaryDistance, m_NearLimit, m_FadeLength);
        const bool shadows = fade >= 1.0f;
        ShaderPropertySheet* sheet = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
            ShaderPropertySheet(kMemShader);
        m_NearTrees.push_back(NearTree{i, fade, shadows, sheet});
        const uint8_t c[4] = {tree.color.r, tree.color.g, tree.color.b, tree.color.a};
        const uint8_t l[4] = {tree.lightmapColor.r, tree.lightmapColor.g, tree.lightmapColor.b, tree.lightmapColor.a};
        float tint[4];
        for (int k = 0; k < 4; ++k)
        {
            tint[k] = float((uint32_t(c[k]) * (uint32_t(l[k]) + 1u)) >> 8) / 255.0f;
        }
        // Given in gamma space: the sheet takes it to linear in linear colour space.
        sheet->SetVector(names.instanceColor, Vector4f(tint[0], tint[1], tint[2], tint[3]),
                         ShaderPropertySheet::kColorValue);
        sheet->SetVector(
            names.instanceScale,
            Vector4f(tree.widthScale * p.scale.x, tree.heightScale * p.scale.y, tree.widthScale * p.scale.z, 1), 0);
        const Vector3f world = WorldPosition(tree);
        const Vector4f wind = ComputeWindForceAt(world, p.boundsExtent.y * tree.heightScale);
        sheet->SetVector(names.wind, wind, 0);
        sheet->SetMatrix(names.bend, ComputeBendMatrix(world, wind, fade, p.bendFactor, time), 0);
        sheet->SetVector(names.squashNormal,
                         Vector4f(forward.x, forward.y, forward.z, p.treeWidth * tree.widthScale * 0.5f * up), 0);
        sheet->SetFloat(names.squashAmount, 0, fade + (1.0f - fade) * 0.04f);
        // Render runs are split where the sheets' hashes differ: a stale hash (0 for every tree)
        // would draw a run of trees, their shadows among them, with the first tree's scale, bend
        // and squash.
        sheet->ComputeHash();
        // The tree's node takes the sheet, the layer and, while it is not fading, its shadows (a
        // tree of no width or height has its node disabled: it is never drawn as a mesh).
        const size_t node = size_t(GetInstanceNode(i));
        LegacyTreeInstanceRenderer* renderer = static_cast<LegacyTreeInstanceRenderer*>(m_LegacyNodes.renderers[node]);
        renderer->SetPropertySheet(sheet);
        renderer->SetTreeLayer(layer);
        renderer->SetShadows(shadows ? 1u : 0u, shadows);
        m_LegacyNodes.records[node].layer = renderer->GetLayer();
    }
}
