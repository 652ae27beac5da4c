#pragma once
// The render loops: what draws a camera's culled scene. A render goes through DoRenderLoop, which
// fills a RenderLoopContext that jobs can read without touching the camera, splits every visible
// (render node, material slot) into an opaque or a transparent list of RenderObjectData records
// and draws them with the forward loop (ForwardShaderRenderLoop.h): the opaque list after the
// camera's clear, the skybox, the camera's motion vectors when it asked for them
// (MotionVectors.h), then the transparent list back to front, then the camera's depth texture
// when it asked for one (DepthPass.h).
//
//     InstallRenderLoops(true);           // start-up (EngineStartup): cameras now draw
//     Camera::StandaloneRender(*camera, 0);
//     InstallRenderLoops(false);          // shut-down
//
// Cameras on the deferred shading path (3) draw their opaque list with the deferred shading loop
// (DeferredShadingRenderLoop.h) and what it leaves with the forward loop. Main thread, except the
// context and lists, which jobs read once they are built.

#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Camera;
class CullResults;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class SharedMaterialData;
struct RenderNode;
class SharedRendererScene;
class RenderLoop;

// The render queues up to this one are opaque; later ones are transparent.
constexpr int32_t kLastOpaqueQueue = 2500;

// One visible (render node, material slot). Small, so sorting moves little data.
struct RenderObjectData
{
    Shader* shader;     // the replacement shader when one is set, else the material's
    int32_t materialID; // instance identifier of the material (0: the default material)
    uint32_t nodeIndex; // into the render node queue
    int16_t queue;      // render queue
    uint16_t subMesh;   // sub-mesh to draw
    int16_t subShader;  // replacement sub-shader, -1 none; the forward loop writes its choice here
    uint16_t materialSlot;
    float distanceKey; // view depth, or minus the squared distance, less the node's sorting bias
    float viewDepth;   // distance in front of the camera along its view axis
    uint32_t meshKey;  // (node batch mesh key << 16) | sub-mesh
};

// A replacement shader and the tag (index in the shader tag map) that picks its sub-shaders.
struct ReplacementShader
{
    Shader* shader = nullptr;
    int32_t tagIndex = -1;
};

// One camera render, shared read-only with the loop's jobs. Reference counted: the render holds
// one reference, every job record that reads it another.
class RenderLoopContext : public ThreadSharedObject
{
public:
    RenderLoopContext();
    ~RenderLoopContext() override;

    Camera* camera = nullptr;
    CullResults* cullResults = nullptr;
    RenderLoop* renderLoop = nullptr;
    Matrix4x4f worldToCamera;
    RectInt targetRect = {0, 0, 0, 0};
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    bool sortByViewDepth = false;
    bool hasReplacementShader = false;
    // The camera set this: the custom-draw nodes are not drawn by the forward chunks.
    bool suppressCustomDraw = false;
    // The shared snapshot of the cull (one reference; null for a context made by hand): its
    // node queue is `nodeQueue`, its light lists and probe data are what the loops read.
    SharedRendererScene* scene = nullptr;
    RenderNodeQueue* nodeQueue = nullptr;
    dynamic_array<RenderObjectData> opaqueObjects;
    dynamic_array<RenderObjectData> transparentObjects;
    ReplacementShader noReplacement;
};

// Each camera's holder of its render in progress and the temporaries of that render.
class RenderLoop
{
public:
    enum
    {
        kBuiltinTextureCount = 16,
        kDepthTextureSlot = 3,
    };
    explicit RenderLoop(Camera& camera) : m_Camera(camera) {}
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    Camera& GetCamera() const { return m_Camera; }
    RenderLoopContext* GetContext() const { return m_Context; }
    void SetContext(RenderLoopContext* context) { m_Context = context; }
    void SetBuiltinTexture(int32_t slot, RenderTexture* texture);
    RenderTexture* GetBuiltinTexture(int32_t slot) const;

private:
    Camera& m_Camera;
    RenderLoopContext* m_Context = nullptr;
    RenderTexture* m_BuiltinTextures[kBuiltinTextureCount] = {};
};

// A loop, pass or chunk record of a device command, allocated with the job-temporary label (one
// reference, the caller's). Records are handed back through ReleaseAfterDeviceCommands
// (GfxDevice.h), so each goes only after the device ran the commands that read it.
template<class Record, class... Args>
Record* NewRenderLoopRecord(Args&&... args)
{
    return new (LabeledNew(sizeof(Record), kMemTempJobAlloc, 16, __FILE__, __LINE__))
        Record(std::forward<Args>(args)...);
}

// The holder of a camera, made on first use and dropped with the camera's clean-up.
RenderLoop& GetRenderLoopOf(Camera& camera);

// A new context (one reference) holding the queue and the holder; the holder points at it.
RenderLoopContext* CreateRenderLoopContext(Camera& camera, RenderNodeQueue* nodeQueue, RenderLoop& loop);
// The camera-derived fields and empty built-in texture slots.
void PrepareRenderLoopContext(RenderLoop& loop, bool hasReplacementShader);
// The last keys of the opaque orders, first difference decides: mesh key descending, distance
// key descending (nearer first), the node's secondary sort priority descending. Negative: a
// before b; 0 when all are equal.
int32_t CompareMeshDistanceAndPriority(const RenderObjectData& a, const RenderObjectData& b, const RenderNode& na,
                                       const RenderNode& nb);
// Appends each visible (node, slot) to the context's opaque or transparent list, node by node.
// With a replacement shader, slots whose shader has no sub-shader for the tag are dropped.
void BuildRenderObjectLists(RenderLoopContext& context, const ReplacementShader& replacement);
// The whole render of one camera after culling: path 3 draws the opaque objects deferred and the
// ones the deferred loop leaves with the forward loop; other paths draw them forward.
void DoRenderLoop(RenderLoop& loop, int32_t renderingPath, CullResults& results);
// Returns the temporaries and releases the render's context reference.
void CleanupAfterRenderLoop(RenderLoop& loop);
void SetupCameraViewProjection(Camera& camera, bool regularProjection);

// The material record of a node's slot: the slot's own, else the default material's (null when
// there is none). No reference is added.
const SharedMaterialData* GetNodeMaterialData(const RenderNode& node, int32_t slot);
// The shader a record draws with: its own, else the default (error) shader when it is loaded.
Shader* GetMaterialDataShader(const SharedMaterialData* data);
// A slot's render queue: its custom queue, else the shader's.
int32_t GetNodeSlotQueue(const RenderNode& node, int32_t slot, Shader* shader);
// The sub-mesh slot `slot` draws: the static batch's first sub-mesh plus the slot, the extra
// materials drawing the last sub-mesh.
uint32_t GetSubMeshForSlot(const RenderNode& node, int32_t slot);

// Installs (or removes) the camera module's render-loop hooks and the render nodes' material
// hooks (materials resolved by instance identifier, queue from the material's custom queue).
void InstallRenderLoops(bool install);
