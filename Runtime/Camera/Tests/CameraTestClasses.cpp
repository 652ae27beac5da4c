#include "Runtime/Camera/Tests/CameraTestClasses.h"

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"

IMPLEMENT_OBJECT_CLASS(TestRenderer, 99048, "")
IMPLEMENT_OBJECT_CLASS_FULL(CameraProbe, 99049, "", false, &CameraProbe::InitializeClass, nullptr, nullptr)

namespace
{
int32_t s_ScreenWidth = 0, s_ScreenHeight = 0;

// A node of a TestRenderer with a mesh: the sub-mesh with the channels the pass reads.
void DrawTestRendererNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* drawState, int32_t subMesh)
{
    Mesh* mesh = static_cast<Mesh*>(queue.GetNode(nodeIndex).kindData);
    if (mesh == nullptr || !IsGfxDevice() || mesh->GetSubMeshCount() == 0)
        return;
    const uint32_t channels = drawState != nullptr ? *static_cast<const uint32_t*>(drawState) : 1u;
    MeshBuffers buffers;
    mesh->GetMeshBuffers(buffers, channels, nullptr, false);
    if (buffers.indexBuffer == nullptr)
        return;
    const SubMeshDrawParameters p =
        mesh->GetSubMeshDrawParameters(std::min(subMesh, mesh->GetSubMeshCount() - 1), false);
    const DrawBuffersRange range = {p.topology, p.firstByte, p.indexCount, 0, p.firstVertex, p.vertexCount, 1};
    GetGfxDevice().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                               buffers.vertexDeclaration);
}

void Log(Component* receiver, const char* message)
{
    CameraProbe& probe = *static_cast<CameraProbe*>(receiver);
    ProbeLog().push_back(probe.name + " " + message);
    if (probe.onMessage)
        probe.onMessage(message);
}

template<const char* (*Name)()>
void Handle(Component* receiver, int32_t, MessageData&)
{
    Log(receiver, Name());
}
const char* PreCull()
{
    return "OnPreCull";
}
const char* PreRender()
{
    return "OnPreRender";
}
const char* PostRender()
{
    return "OnPostRender";
}
const char* WillRender()
{
    return "OnWillRenderObject";
}
const char* BecameVisible()
{
    return "OnBecameVisible";
}
const char* BecameInvisible()
{
    return "OnBecameInvisible";
}
} // namespace

void CameraProbe::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    const RTTI* type = TypeOf<CameraProbe>();
    handler.RegisterMessageCallback(type, kOnPreCull, &Handle<&PreCull>, nullptr);
    handler.RegisterMessageCallback(type, kOnPreRender, &Handle<&PreRender>, nullptr);
    handler.RegisterMessageCallback(type, kOnPostRender, &Handle<&PostRender>, nullptr);
    handler.RegisterMessageCallback(type, kOnWillRenderObject, &Handle<&WillRender>, nullptr);
    handler.RegisterMessageCallback(type, kOnBecameVisible, &Handle<&BecameVisible>, nullptr);
    handler.RegisterMessageCallback(type, kOnBecameInvisible, &Handle<&BecameInvisible>, nullptr);
}

std::vector<std::string>& ProbeLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

void RegisterCameraTestClasses()
{
    RegisterClass_TestRenderer();
    RegisterClass_CameraProbe();
}

ScreenScope::ScreenScope(int32_t width, int32_t height)
{
    s_ScreenWidth = width;
    s_ScreenHeight = height;
    CameraHooks hooks;
    hooks.getScreenSize = [](int32_t& w, int32_t& h) {
        w = s_ScreenWidth;
        h = s_ScreenHeight;
    };
    SetCameraHooks(hooks);
}

ScreenScope::~ScreenScope()
{
    SetCameraHooks(CameraHooks());
}

GameObject* MakeCameraObject(const char* name, Camera** outCamera, float depth)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    Camera* camera = static_cast<Camera*>(AddComponentOfClass(*go, 20));
    camera->SetDepth(depth);
    if (outCamera != nullptr)
        *outCamera = camera;
    return go;
}

int32_t TestRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    const int32_t index = Renderer::AddAsRenderNode(queue, request);
    ++nodesAdded;
    if (index >= 0 && nodeMesh != nullptr)
    {
        queue.GetNode(uint32_t(index)).kindData = nodeMesh;
        queue.GetNode(uint32_t(index)).drawOne = &DrawTestRendererNode;
    }
    return index;
}

TestRenderer* MakeRenderer(const char* name, const Vector3f& position, uint32_t layer)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    go->SetLayer(layer);
    static_cast<Transform*>(go->GetTransformComponent())->SetPosition(position);
    return static_cast<TestRenderer*>(AddComponentOfClass(*go, 99048));
}

void DestroyObject(GameObject* go)
{
    DestroyObjectChecked(go, true);
}

SceneSettingsScope::SceneSettingsScope()
    : settings(static_cast<RenderSettings*>(
          Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault)))
    , previous(GetGlobalManager(ManagerContext::kRenderSettings))
{
    settings->ResetToDefaults();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
}

SceneSettingsScope::~SceneSettingsScope()
{
    SetManagerPtrInContext(ManagerContext::kRenderSettings, previous);
    DestroyObjectChecked(settings, true);
}
