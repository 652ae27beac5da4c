#pragma once
// Rendering command buffers: recorded lists of rendering commands that run at fixed points of a
// camera's render (camera events). Each command is a 32-bit opcode on a 4-byte boundary followed
// by its parameters (commands whose parameters hold pointers start them on the next 8-byte
// boundary). Running an event has two phases: prepare, before the point's render work (objects
// resolved, temporaries taken), and execute, at the point (device work). Buffers are reference
// counted; the event lists hold references.
//
//     RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("Outline");
//     buffer->AcquireTemporaryTexture(FastPropertyName("_Tmp"), -1, -1, 0, 0, 1, 0, 1);
//     buffer->Blit(RenderTargetIdentifier::CameraTarget(), RenderTargetIdentifier::Temporary(tmp), 0, -1);
//     GetOrCreateCameraEvents(camera).Add(kCameraEventAfterForwardOpaque, buffer);
//     buffer->Release(kMemRenderer);
//
// Every message is logged once per distinct text. Main thread.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Camera;
class CullResults;
class GlobalShaderState;
class RenderNodeQueue;
class ShaderPropertySheet;
typedef void GfxPluginRenderingEvent(int32_t eventId);
class RenderTexture;

// The points of a camera's render where command buffers run.
enum CameraEvent : int32_t
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventCount = 23,
};

// The points of a light's shadow-map render where command buffers run.
enum LightEvent : int32_t
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventCount = 4,
};

enum RenderCommandType : uint32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandDrawMeshWithInstancing = 4,
    kRenderCommandSetRenderTarget = 5,
    kRenderCommandSetRenderTargetMultiple = 6,
    kRenderCommandBlit = 7,
    kRenderCommandClearTarget = 8,
    kRenderCommandAcquireTemporaryTexture = 9,
    kRenderCommandReleaseTemporaryTexture = 10,
    kRenderCommandSetGlobalFloatProperty = 11,
    kRenderCommandSetGlobalVectorProperty = 12,
    kRenderCommandSetGlobalMatrixProperty = 13,
    kRenderCommandSetGlobalTexture = 14,
    kRenderCommandSetGlobalBufferProperty = 15,
    kRenderCommandSetGlobalFloatArrayProperty = 16,
    kRenderCommandSetGlobalVectorArrayProperty = 17,
    kRenderCommandSetGlobalMatrixArrayProperty = 18,
    kRenderCommandSetShadowMapSampling = 19,
    kRenderCommandPluginEvent = 20,
    kRenderCommandCount = 21, // also the "previous command" before the first one
};

// Where a command draws or reads: the active target (type 1), one of the camera's targets (types
// 2-15; 2 is the camera's target, the back buffer when it has none), or a texture: the explicit
// one when the name is -1, else the temporary of that name.
struct RenderTargetIdentifier
{
    int32_t type = 0;
    int32_t nameID = -1;
    int32_t textureID = 0;

    static RenderTargetIdentifier Active() { return {1, -1, 0}; }
    static RenderTargetIdentifier CameraTarget() { return {2, -1, 0}; }
    static RenderTargetIdentifier BuiltinTarget(int32_t type) { return {type, -1, 0}; }
    static RenderTargetIdentifier Texture(int32_t instanceID) { return {0, -1, instanceID}; }
    static RenderTargetIdentifier Temporary(FastPropertyName name) { return {0, name.index, 0}; }
};

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    enum
    {
        kBuiltinTargetCount = 16,
    };
    // One reference, freed with kMemRenderer.
    static RenderingCommandBuffer* Create(const char* name);
    // A copy with its own stream (temporaries and prepared objects are not copied).
    static RenderingCommandBuffer* CreateCopy(const RenderingCommandBuffer& source);
    ~RenderingCommandBuffer() override;

    const char* GetName() const { return m_Name.c_str(); }
    void SetName(const char* name) { m_Name = name; }
    size_t GetSizeInBytes() const { return m_Stream.size(); }
    void Clear();

    // ---- recording ----
    // The renderer's sub-mesh with the material's pass (-1: every pass of its active sub-shader).
    // The renderer becomes a render node of the camera's queue when the event is prepared, so a
    // destroyed renderer simply draws nothing.
    void DrawRenderer(int32_t rendererID, int32_t materialID, int32_t subMesh = 0, int32_t pass = -1);
    // Like DrawProcedural with the topology's counts read from `arguments` at `offset` (vertex
    // count, instance count, first vertex, first instance: four 32-bit words) on the device.
    void DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialID, int32_t pass, int32_t topology,
                                uint32_t argumentsBuffer, uint32_t argumentsOffset);
    // `count` instances of the mesh's sub-mesh, instance i at matrices[i]; the material's pass
    // draws with the instancing keyword and reads its world matrix from
    // "quellin_ObjectToWorldArray". 1 to 1023 instances; another count is refused with an error
    // and records nothing. False when refused.
    bool DrawMeshInstanced(int32_t meshID, int32_t subMesh, int32_t materialID, int32_t pass,
                           const Matrix4x4f* matrices, int32_t count);
    // Pass -1 draws every pass of the material's shader.
    void DrawMesh(int32_t meshID, const Matrix4x4f& matrix, int32_t materialID, int32_t subMesh, int32_t pass);
    void SetRenderTarget(const RenderTargetIdentifier& target, int32_t mipLevel = 0, int32_t cubeFace = -1,
                         int32_t depthSlice = 0);
    // Geometry without vertex buffers: the material's pass (-1: every pass) runs `vertexCount`
    // vertices `instanceCount` times with `topology`; a negative count is refused with an error
    // and records nothing. False when refused.
    bool DrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int32_t pass, int32_t topology,
                        int32_t vertexCount, int32_t instanceCount = 1);
    // Material 0 copies; otherwise the material's pass (-1: every pass) draws.
    void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination, int32_t materialID,
              int32_t pass);
    // Flags: bit 0 colour, bit 1 depth, bit 2 stencil.
    void ClearTarget(uint32_t flags, const Vector4f& color, float depth, uint32_t stencil);
    // Width and height below 0 are relative to the camera (-1 its size, -2 half of it).
    void AcquireTemporaryTexture(FastPropertyName name, int32_t width, int32_t height, int32_t colorFormat,
                                 int32_t depthBits, int32_t filterMode, int32_t readWrite, int32_t antiAliasing);
    void ReleaseTemporaryTexture(FastPropertyName name);
    void SetGlobalFloat(FastPropertyName name, float value);
    void SetGlobalVector(FastPropertyName name, const Vector4f& value);
    void SetGlobalMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetGlobalTexture(FastPropertyName name, const RenderTargetIdentifier& texture);
    void SetGlobalBuffer(FastPropertyName name, uint32_t bufferHandle);
    // Arrays of `count` elements (up to 1023 reach a shader); a negative count records nothing.
    void SetGlobalFloatArray(FastPropertyName name, const float* values, int32_t count);
    void SetGlobalVectorArray(FastPropertyName name, const Vector4f* values, int32_t count);
    void SetGlobalMatrixArray(FastPropertyName name, const Matrix4x4f* values, int32_t count);
    // 1 to 8 colour targets and a depth target; another count is refused with an error and
    // records nothing. False when refused.
    bool SetRenderTargetMultiple(const RenderTargetIdentifier* colors, int32_t count,
                                 const RenderTargetIdentifier& depth, int32_t mipLevel = 0, int32_t cubeFace = -1,
                                 int32_t depthSlice = 0);
    // Mode 0 samples a shadow map with comparison, 1 its raw depth (point filtered) until the end
    // of the buffer, when the map gets comparison and its filtering back.
    void SetShadowMapSampling(const RenderTargetIdentifier& shadowMap, int32_t mode);
    // The device calls `callback` with `eventID` at this point of the render (native plug-ins).
    void IssuePluginEvent(GfxPluginRenderingEvent* callback, int32_t eventID);
    // Appends a bare opcode (streams written by other means; an opcode of 21 or more ends a walk).
    void AppendOpcode(uint32_t opcode);

    // Commands that take a render node (renderer draws).
    uint32_t GetNodeCommandCount() const { return m_NodeCommandCount; }

    // ---- running ----
    // Renderer draws take consecutive node slots of `queue` (the camera's render nodes); without
    // one the buffer keeps a queue of its own until Reset.
    void Prepare(Camera* camera, RenderNodeQueue* queue = nullptr);
    void Execute(GlobalShaderState& state);
    // The state pass of a light event: temporaries, global values and textures take effect (every
    // value in the pass context's sheet), render-target commands only resolve their targets, and
    // draws, blits, clears and the rest are skipped. `shadowMap` stands for the active target.
    void ExecuteStateCommands(GlobalShaderState& state, RenderTexture* shadowMap);
    // Returns the temporaries to the pool and forgets what the prepare phase resolved.
    void Reset();

private:
    RenderingCommandBuffer() : m_Stream(kMemRenderer) {}
    template<class T>
    void Append(uint32_t opcode, const T& parameters);
    void AppendArray(uint32_t opcode, FastPropertyName name, const float* values, int32_t count, size_t elementFloats);
    bool Resolve(const RenderTargetIdentifier& id, RenderTexture* explicitTexture, const char* commandName,
                 RenderTexture*& out);
    RenderTexture* FindTemporary(int32_t nameID) const;
    void ReleasePreparedNodes();

    dynamic_array<uint8_t> m_Stream;
    struct Temporary
    {
        int32_t nameID;
        RenderTexture* texture;
    };
    dynamic_array<Temporary> m_Temporaries;
    RenderTexture* m_BuiltinTargets[kBuiltinTargetCount] = {};
    EngineString m_Name;
    uint32_t m_NodeCommandCount = 0;
    // The per-instance values of instanced draws, by index.
    std::vector<ShaderPropertySheet*> m_Sheets;
    // Where the last prepare put its nodes, and the queue the buffer made when it was given none.
    RenderNodeQueue* m_PreparedQueue = nullptr;
    RenderNodeQueue* m_OwnQueue = nullptr;
};

// The ordered buffers of each event of one camera.
class RenderingCommandBufferEvents
{
public:
    explicit RenderingCommandBufferEvents(int32_t eventCount);
    ~RenderingCommandBufferEvents();
    RenderingCommandBufferEvents(const RenderingCommandBufferEvents&) = delete;
    RenderingCommandBufferEvents& operator=(const RenderingCommandBufferEvents&) = delete;

    // Adds a reference.
    void Add(int32_t event, RenderingCommandBuffer* buffer);
    void Remove(int32_t event, RenderingCommandBuffer* buffer);
    void ClearEvent(int32_t event);
    void ClearAll();
    int32_t GetEventCount() const { return int32_t(m_Events.size()); }
    const dynamic_array<RenderingCommandBuffer*>& GetBuffers(int32_t event) const { return m_Events[size_t(event)]; }

private:
    std::vector<dynamic_array<RenderingCommandBuffer*>> m_Events;
};

void PrepareRenderEventCommandBuffers(RenderingCommandBufferEvents& events, int32_t event, Camera* camera,
                                      RenderNodeQueue* queue = nullptr);
void ExecuteRenderEventCommandBuffers(RenderingCommandBufferEvents& events, int32_t event, GlobalShaderState& state);
void ResetRenderEventCommandBuffers(RenderingCommandBufferEvents& events);
// The state pass of each buffer of a light event in order; the shadow map goes to the first only.
void ExecuteLightEventStateCommands(RenderingCommandBufferEvents& events, int32_t event, GlobalShaderState& state,
                                    RenderTexture* shadowMap);

// A camera's events: made on first use, dropped with the camera.
RenderingCommandBufferEvents* FindCameraEvents(const Camera& camera);
RenderingCommandBufferEvents& GetOrCreateCameraEvents(Camera& camera);
void ForgetCameraEvents(const Camera& camera);
// Prepares then executes one event of the camera (nothing when it has no buffers there).
void RunCameraEvent(Camera& camera, int32_t event);
// Resets every buffer of the camera's events after its render.
void ResetCameraEvents(Camera& camera);
// The culling results of the camera rendering now, whose render-node queue takes the nodes of
// the events' renderer draws (null outside a render). Returns the one it replaces, which a
// camera rendered inside another's render puts back.
CullResults* SetCommandBufferCullResults(CullResults* results);
// The node commands of every buffer of the camera's events and of every light's events: how
// many node slots the camera's queue keeps room for.
uint32_t CountCommandBufferNodeCommands(const Camera& camera);
// At the start of a camera's render: the results' queue keeps room for the events' renderer
// draws and becomes theirs. Returns the results it replaces (for SetCommandBufferCullResults).
CullResults* BeginCommandBufferNodes(const Camera& camera, CullResults& results);

// A light's events, by the light's instance identifier: made on first use, dropped with the light.
RenderingCommandBufferEvents* FindLightEvents(int32_t lightInstanceID);
RenderingCommandBufferEvents& GetOrCreateLightEvents(int32_t lightInstanceID);
void ForgetLightEvents(int32_t lightInstanceID);
// Prepares then executes one event of the light for the current camera; with a shadow map, the
// map is the active target while the buffers run (nothing when the light has no buffers there).
void RunLightEvent(int32_t lightInstanceID, int32_t event, RenderTexture* shadowMap);
// Resets every buffer of every light's events after a camera's render.
void ResetAllLightEvents();
