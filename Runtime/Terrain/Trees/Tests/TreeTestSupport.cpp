#include "Runtime/Terrain/Trees/Tests/TreeTestSupport.h"

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"
#include "Tests/Support/StoredRecords.h"

TreeTestScene::TreeTestScene()
{
    previousDevice = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    previousReal = GetRealGfxDevicePointer();
    device = new ShaderDeviceScope();
    previousMapper = GetScriptMapper();
    mapper = NewObject<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    Shader* billboard = MakeShader(ShaderForm(TreeRenderer::kBillboardShaderName, {}));
    mapper->AddShader(billboard, TreeRenderer::kBillboardShaderName);
    shaders.push_back(billboard);
    SerializedShader treeForm = ShaderForm("Test/Tree", {{"_Color", kSerializedPropertyColor, {1, 1, 1, 1}}});
    Shader* imposter = MakeShader(ShaderForm("Test/TreeImposter", {}));
    shaders.push_back(imposter);
    SerializedShaderDependency dependency;
    dependency.from = "BillboardShader";
    dependency.to = "Test/TreeImposter";
    treeForm.m_Dependencies.push_back(dependency);
    Shader* tree = MakeShader(treeForm);
    tree->GetDependencies().push_back(PPtr<Shader>(imposter->GetInstanceID()));
    shaders.push_back(tree);

    data = &scene.MakeData(33, Vector3f(1000, 100, 1000));
    mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    const Vector3f corners[8] = {Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(-1, 4, -1), Vector3f(1, 4, -1),
                                 Vector3f(-1, 0, 1),  Vector3f(1, 0, 1),  Vector3f(-1, 4, 1),  Vector3f(1, 4, 1)};
    mesh->SetVertices(corners, 8);
    const uint16_t indices[12] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 6, 5, 7};
    mesh->SetIndices16(indices, 12, 0, kPrimitiveTriangles, true);
    mesh->RecalculateBounds();
    scene.objects.push_back(mesh->GetInstanceID());
    material = Material::CreateMaterial(tree, 0);
    scene.objects.push_back(material->GetInstanceID());

    GameObject& prefab = scene.Make("Tree", Vector3f(0, -1000, 0));
    auto* filter = static_cast<MeshFilter*>(AddComponentOfClass(prefab, 33));
    filter->SetSharedMesh(mesh->GetInstanceID());
    auto* renderer = static_cast<MeshRenderer*>(AddComponentOfClass(prefab, 23));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    TreePrototype prototype;
    prototype.prefab = PPtr<GameObject>(prefab.GetInstanceID());
    prototype.bendFactor = 2;
    data->SetTreePrototypes(&prototype, 1);

    GameObject& eye = scene.Make("Eye", Vector3f(500, 10, 0));
    camera = static_cast<Camera*>(AddComponentOfClass(eye, 20));
    camera->SetFar(2000);
    eye.Activate();
}

TreeTestScene::~TreeTestScene()
{
    ClearAllIntermediateRenderers();
    // A test that drew the tree mesh uploaded it to the fake device: it goes while that device is
    // still there.
    if (Object* uploaded = Object::IDToPointer(mesh->GetInstanceID()))
        DestroyObjectChecked(uploaded, true);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, previousMapper);
    Object::Destroy(mapper);
    for (Shader* shader : shaders)
        Object::Destroy(shader);
    delete device;
    SetGfxDevice(previousDevice);
    SetRealGfxDevice(previousReal == previousDevice ? nullptr : previousReal);
}

TreeInstance TreeTestScene::Tree(float x, float z, float width, float height)
{
    TreeInstance tree;
    tree.position = Vector3f(x, 0, z);
    tree.widthScale = width;
    tree.heightScale = height;
    tree.color = ColorRGBA32(255, 255, 255, 255);
    tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
    tree.index = 0;
    return tree;
}

void TreeTestScene::SetTrees(const std::vector<Vector3f>& positions)
{
    std::vector<TreeInstance> trees;
    for (const Vector3f& p : positions)
        trees.push_back(Tree(p.x, p.z));
    SetTrees(trees);
}

void TreeTestScene::SetTrees(const std::vector<TreeInstance>& trees)
{
    data->SetTreeInstances(trees.data(), trees.size());
}

void TreeTestScene::PlaceCamera(const Vector3f& position, const Vector3f& degrees)
{
    Transform* t = camera->GetGameObject().QueryComponent<Transform>();
    t->SetPosition(position);
    const float k = 3.14159265f / 180.0f;
    t->SetLocalRotation(EulerToQuaternion(Vector3f(degrees.x * k, degrees.y * k, degrees.z * k), kOrderZXY));
}

Terrain& TreeTestScene::MakeTreeTerrain(float treeDistance, float billboardDistance, float crossFade, int32_t layer)
{
    terrain = &scene.MakeTerrain("Land", data);
    terrain->m_DrawHeightmap = false;
    terrain->m_DetailObjectDistance = 0;
    terrain->m_TreeDistance = treeDistance;
    terrain->m_TreeBillboardDistance = billboardDistance;
    terrain->m_TreeCrossFadeLength = crossFade;
    terrain->GetGameObject().SetLayer(uint32_t(layer));
    return *terrain;
}

std::vector<TreeIntermediateRenderer*> TreeTestScene::CullTrees(CullResults& results)
{
    Camera::Cull(*camera, 1u, results);
    std::vector<TreeIntermediateRenderer*> out;
    const CullingList& list = results.lists[kCullListTerrain];
    for (int32_t index : results.visible[kCullListTerrain])
        if (auto* tree = dynamic_cast<TreeIntermediateRenderer*>(list.records[index].renderer))
            out.push_back(tree);
    return out;
}

std::vector<TreeIntermediateRenderer*> TreeTestScene::CullTrees()
{
    CullResults results;
    return CullTrees(results);
}

TreeRenderer* TreeTestScene::Trees() const
{
    if (terrain == nullptr || terrain->GetRendererSets().empty())
        return nullptr;
    return terrain->GetRendererSets()[0].trees;
}
