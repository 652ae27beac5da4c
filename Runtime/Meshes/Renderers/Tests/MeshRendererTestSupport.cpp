#include "Runtime/Meshes/Renderers/Tests/MeshRendererTestSupport.h"

#include <algorithm>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/EngineTestEnvironment.h"

IMPLEMENT_OBJECT_CLASS_FULL(FilterChangeProbe, 90421, "", false, &FilterChangeProbe::InitializeClass, nullptr, nullptr)

namespace
{
void RegisterMeshRendererTestClasses()
{
    RegisterClass_FilterChangeProbe();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.classRegistrations = {&RegisterMeshRendererTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

void CountChange(Component* receiver, int32_t, MessageData&)
{
    ++static_cast<FilterChangeProbe*>(receiver)->received;
}
} // namespace

void FilterChangeProbe::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<FilterChangeProbe>(), kOnMeshFilterChanged, &CountChange,
                                                nullptr);
}

void MeshRendererTest::SetUp()
{
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
}

void MeshRendererTest::TearDown()
{
    for (GameObject* go : objects)
        DestroyObjectChecked(go, true);
    Renderer::UpdatePendingRenderers(true);
    for (Mesh* mesh : meshes)
        Object::Destroy(mesh);
    ReleaseDefaultVertexBuffers();
    savedDevices.Restore();
}

Mesh* MeshRendererTest::MakeCube(const Vector3f& c, float h)
{
    Mesh* mesh = NewMesh();
    meshes.push_back(mesh);
    std::vector<Vector3f> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(Vector3f(c.x + ((i & 1) ? h : -h), c.y + ((i & 2) ? h : -h), c.z + ((i & 4) ? h : -h)));
    const uint32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    mesh->SetVertices(v.data(), uint32_t(v.size()));
    mesh->SetIndices32(faces, 36, 0, kPrimitiveTriangles, true);
    return mesh;
}

Mesh* MeshRendererTest::MakeSubMeshes(const std::vector<int32_t>& topologies)
{
    Mesh* mesh = NewMesh();
    meshes.push_back(mesh);
    std::vector<Vector3f> v;
    const uint32_t count = uint32_t(topologies.size()) * 4;
    for (uint32_t i = 0; i < count; ++i)
        v.push_back(Vector3f(float(i), float(i % 2), 0));
    mesh->SetVertices(v.data(), count);
    mesh->SetSubMeshCount(int32_t(topologies.size()), false);
    for (size_t s = 0; s < topologies.size(); ++s)
    {
        const uint32_t b = uint32_t(s) * 4;
        const uint32_t quad[4] = {b, b + 1, b + 2, b + 3};
        const uint32_t triangles[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
        if (topologies[s] == kPrimitiveTriangles)
            mesh->SetIndices32(triangles, 6, int32_t(s), kPrimitiveTriangles, true);
        else
            mesh->SetIndices32(quad, 4, int32_t(s), topologies[s], true);
    }
    return mesh;
}

GameObject* MeshRendererTest::MakeObject(const char* name, const Vector3f& position)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    static_cast<Transform*>(go->GetTransformComponent())->SetPosition(position);
    objects.push_back(go);
    return go;
}

MeshFilter* MeshRendererTest::AddFilter(GameObject& go)
{
    return static_cast<MeshFilter*>(AddComponentChecked(go, 33, nullptr, nullptr));
}

MeshRenderer* MeshRendererTest::AddRenderer(GameObject& go)
{
    return static_cast<MeshRenderer*>(AddComponentChecked(go, 23, nullptr, nullptr));
}

void MeshRendererTest::DestroyMesh(Mesh* mesh)
{
    meshes.erase(std::remove(meshes.begin(), meshes.end(), mesh), meshes.end());
    Object::Destroy(mesh);
}
