#pragma once
// The optional modules' slots: each module (animation, audio, immediate-mode GUI, particles,
// physics, terrain, text rendering, global illumination, VR) publishes one object behind an
// abstract interface here, and the rest of the engine reaches the module only through it,
// testing for null. Kept in the core so that every layer can read a slot.
//
//     // the module's registration and unregistration:
//     SetAudioModuleInterface(new (kMemAudio) AudioModule);
//     IAudio* audio = GetAudioModuleInterface();
//     SetAudioModuleInterface(nullptr);  delete audio;     // a setter never frees the old object
//     // a caller:
//     if (IAudio* audio = GetAudioModuleInterface()) ...
//
// Slots are written on the main thread during start-up and shut-down (the VR slot also when the
// device is made or destroyed); reads from any thread are safe in between.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// The interfaces. Each module adds its operations to its own class.
// The animation module's interface object; other subsystems register the bindings of their
// animatable properties through it (custom binding types 0-30).
class IAnimationBinding;
class Component;
struct JobFence;
class IAnimation
{
public:
    virtual ~IAnimation() {}
    // The animator's avatar skeleton node of each bone path hash; true when every one was found.
    virtual bool MatchSkeletonBones(Component& animator, const uint32_t* hashes, int32_t count, int16_t* nodes)
    {
        return false;
    }
    virtual void RegisterCustomBinding(int32_t classID, int32_t customType, const IAnimationBinding* binding) {}
    // The fence of the animator's evaluation: jobs that read its pose depend on it, and a job
    // that does replaces it, so that later readers wait for both. Null without an animator.
    virtual JobFence* GetAnimatorJobFence(Component& animator) { return nullptr; }
};
// The legacy animation states of a component as the network layer reads and writes them; the
// component is passed as its object, a record is {enabled, weight, time}.
class Object;
struct AnimationStateForNetwork
{
    bool enabled;
    float weight;
    float time;
};
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
    virtual int32_t GetStateCount(Object&) { return 0; }
    virtual void GetStates(Object&, AnimationStateForNetwork*, int32_t) {}
    virtual void SetStates(Object&, const AnimationStateForNetwork*, int32_t) {}
};
// Audio, in the order of its operations. The bodies here are what the engine sees without the
// module's implementation of an operation: nothing done, null, false or 0.
class IWWWStream;
class IAudio
{
public:
    virtual ~IAudio() {}
    virtual void SetListenerPause(bool) {} // 0
    virtual void SetPause(bool) {}         // 1: the player's pause
    virtual void FixedUpdate() {}          // 2
    virtual void Update() {}               // 3
    virtual void ApplicationQuit() {}      // 4: player clean-up
    virtual void PostRenderUpdate() {}     // 5: the render-side hook
    virtual void ListHook6() {}            // 6: a scene load is integrated
    virtual void ListHook7() {}            // 7
    virtual void ListHook8() {}            // 8
    // 9: (stream, URL, stream flag, compressed flag, audio type)
    virtual void* CreateAudioClipFromWWW(IWWWStream*, const char*, bool, bool, int32_t) { return nullptr; }
    virtual bool IsFormatSupportedByPlatform(const char*) { return false; } // 10: is URL supported
    virtual void* GetOrCreateCustomFilterDSP(void*) { return nullptr; }     // 11
    virtual void* CreateAudioCustomFilter(void*) { return nullptr; }        // 12
    virtual void DestroyAudioCustomFilter(void*) {}                         // 13
    virtual void* GetCustomFilterDSP(void*) { return nullptr; }             // 14
    virtual void SetDSPBypass(void*, bool) {}                               // 15
    virtual void AwakeFromLoadAudioManager(int32_t) {}                      // 16: apply settings
    virtual bool SetOutputDevice(const void*) { return false; }             // 17
    virtual void SetRequestedOutputDevice(const void*) {}                   // 18
    virtual int32_t GetNumOutputDrivers() { return 0; }                     // 19
    virtual bool IsAudioDisabled() { return true; }                         // 20
};
struct ColorRGBAf;
// Real-time global illumination. The bodies here are what the engine sees without the module.
class IEnlighten
{
public:
    virtual ~IEnlighten() {}
    // A renderer's emission colour changed (material animation); true when the change was queued.
    virtual bool UpdateRendererEmissiveColor(int32_t rendererInstanceID, const ColorRGBAf& colour) { return false; }
    // The renderer's materials changed: its system's albedo and emission are rendered again.
    virtual bool UpdateRendererMaterials(int32_t rendererInstanceID) { return false; }
    // After a scene's lighting data was merged: loads what the scene's GI data folder holds.
    virtual void LoadSceneGIData(int32_t sceneHandle) {}
    // Brings the solver in line with the current scene mapping, loading from `folder` ("" after
    // a scene unload: only removes what no scene needs any more).
    virtual void SyncGIData(const char* folder) {}
    virtual void UpdateAllMaterials() {}
    // True when every live system's output has settled and been uploaded.
    virtual bool IsGIOutputComplete() { return true; }
};
class BehaviourListNode;
class IDList;
// The immediate-mode GUI (Runtime/IMGUI/GUIManager.h), in the order of its operations.
class IIMGUI
{
public:
    virtual ~IIMGUI() {}
    // 0: one OnGUI call of a behaviour's method; true when the event ended used.
    virtual bool DoGUI(int32_t displayIndex, IDList& idList, int32_t useGUILayout, int32_t skinMode, void* method,
                       int32_t instanceID)
    {
        return false;
    }
    // 1: a behaviour with OnGUI joins the GUI's list (moved to its end when listed).
    virtual void AddGUIBehaviour(BehaviourListNode& node) {}
    // 6: the displays a script class's OnGUI draws on (bit d: display d).
    virtual uint32_t GetGUITargetDisplays(void* scriptClass) { return 1; }
};
class IParticleSystem
{
public:
    virtual ~IParticleSystem() {}
    // Finishes every pending particle update job and waits for the last render preparation's
    // device fence: before any code outside the particle module reads particles.
    virtual void SyncJobs() {}
    // The frame's render preparation, before the lights and the queued renderers are brought up
    // to date (the scene load's reset runs it too). Nothing by default.
    virtual void PreRender() {}
};
struct CollisionRecord;
class Collider;
class Component;
class GameObject;
class Mesh;
class Matrix4x4f;
class Rigidbody;
namespace physkit
{
struct HeightFieldDesc;
}

// Hands each collider touching a box overlap to the caller, with the caller's user data.
class OverlapBoxCallback
{
public:
    virtual ~OverlapBoxCallback() {}
    virtual void OnOverlap(Collider& collider, void* userData) = 0;
};

// A collider's world shape for users that draw or rebuild it without knowing its class.
struct ColliderDescription
{
    Collider* collider = nullptr;
    int32_t kind = 0; // 0 mesh, 1 box, 2 sphere, 3 capsule
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    Vector3f size = Vector3f(0, 0, 0);
    Mesh* mesh = nullptr;
};

// A rigid body's simulated state, read and written whole (network views keep bodies in step).
struct BodyState
{
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    Vector3f velocity = Vector3f(0, 0, 0);
    Vector3f angularVelocity = Vector3f(0, 0, 0);
};

// 3D physics as the rest of the engine sees it. The bodies here are the answers without the
// module: nothing found, nothing made, zero motion.
class IPhysics
{
public:
    virtual ~IPhysics() {}
    // Every collider whose shape touches the box, whatever its layer or trigger flag (the mask and
    // trigger interaction are not applied).
    virtual void OverlapBoxWithCallback(const Vector3f& centre, const Vector3f& halfExtents,
                                        const Quaternionf& rotation, uint32_t layerMask, int32_t triggerInteraction,
                                        OverlapBoxCallback& callback, void* userData)
    {
    }
    // False unless the component is a box, sphere, capsule or a mesh collider with a mesh.
    virtual bool DescribeCollider(Component* component, ColliderDescription& out) { return false; }
    // The colliders of the game object and its children; disabled ones only when asked for.
    virtual void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                        std::vector<Collider*>& out)
    {
        out.clear();
    }
    virtual void SetBodyState(Rigidbody& body, const BodyState& state) {}
    virtual void GetBodyState(Rigidbody& body, BodyState& out) { out = BodyState(); }
    virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) { return Vector3f(0, 0, 0); }
    virtual Vector3f GetGravity() { return Vector3f(0, 0, 0); }
    virtual bool GetRigidbodyIsKinematic(Rigidbody& body) { return false; }
    virtual void SetCapsuleHeight(Collider& capsule, float height) {}
    // The script object a collision message's handlers receive (a QuellinEngine.Collision made
    // from the record for its receiving side); null when scripting cannot make one.
    virtual void* ToScriptCollision(const CollisionRecord&) { return nullptr; }
    // Instance identifiers: the collider's physic material, a mesh collider's mesh (0 for none).
    virtual int32_t GetColliderMaterial(Collider& collider) { return 0; }
    virtual int32_t GetMeshColliderSharedMesh(Collider& collider) { return 0; }
    // Collision meshes for a mesh (opaque kit meshes): cooked from the mesh (matrix null for none),
    // cooked into bytes, released, made from cooked bytes.
    virtual void* CreateKitMeshFromMesh(Mesh&, bool convex, bool inflate, const Matrix4x4f* matrix,
                                        int32_t transformType, float skinWidth)
    {
        return nullptr;
    }
    virtual void CookMeshToBytes(Mesh&, bool convex, bool inflate, bool targetFlag, std::vector<uint8_t>& out)
    {
        out.clear();
    }
    virtual void ReleaseConvexMesh(void*) {}
    // A kit height field (terrain collision) from the caller's descriptor, and its release.
    virtual void* CreateHeightField(const physkit::HeightFieldDesc& desc) { return nullptr; }
    virtual void ReleaseHeightField(void*) {}
    virtual void ReleaseTriangleMesh(void*) {}
    virtual void* CreateKitMeshFromBytes(bool convex, const uint8_t* bytes, uint32_t length) { return nullptr; }
    // Frees a block of the engine's default allocation (null is ignored).
    virtual void FreeBlock(void* block) {}
};
class Rigidbody2D;
class Collider2D;
class GameObject;
struct Collision2DRecord;
struct RaycastHit2D;
struct Ray;
struct SegmentHit;
// Particles for 2D casts, four at a time, by component: each moves from start to end (the end's
// depth is the start's).
struct ParticleBatch2D
{
    int32_t index[4]; // the particle each entry stands for
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4];
    float radius[4];
};
// Particle positions tested against trigger colliders: inside is set to 1 when the position lies
// in a collider or the segment to the second point crosses one (never cleared here).
struct ParticleInsideBatch2D
{
    float x[4], y[4];
    float secondX[4], secondY[4];
    int32_t inside[4];
};
class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
    // One world step at the fixed time step (the fixed-update phase).
    virtual void FixedUpdate() {}
    // Poses of interpolating bodies between fixed steps (once per frame, after the fixed steps).
    virtual void Interpolate() {}
    // The script Collision2D a collision message's handler receives, built for the receiving side
    // the record's side-A flag names; null when scripting cannot make one.
    virtual void* ConvertCollision(const Collision2DRecord&) { return nullptr; }
    // The 3D ray against the 2D colliders with room for one hit: true when exactly one was found.
    virtual bool RaycastTry(const Ray&, float distance, int32_t layerMask, RaycastHit2D& hit) { return false; }
    // The game object a hit reports: its collider's attached rigid body's, else the collider's.
    virtual GameObject* GetHitGameObject(const RaycastHit2D&) { return nullptr; }
    // Casts each live particle (index below particleCount) as a circle; appends one record per hit.
    virtual void CastParticles(const ParticleBatch2D* groups, size_t groupCount, int32_t particleCount,
                               int32_t layerMask, std::vector<SegmentHit>& out)
    {
    }
    // Appends the first Collider2D of each live component's game object; returns how many.
    virtual int ResolveColliders(const int32_t* instanceIDs, int count, std::vector<Collider2D*>& out) { return 0; }
    virtual void TestParticlesInside(ParticleInsideBatch2D* groups, size_t groupCount, Collider2D* const* colliders,
                                     int colliderCount)
    {
    }
    // The body's velocity in units per second (zero without a body or for a static body).
    virtual Vector3f GetRigidbodyVelocity(Rigidbody2D&) { return Vector3f(0, 0, 0); }
    // Whether a kinematic body also gets contacts with static and kinematic bodies.
    virtual bool GetRigidbodyFullKinematicContacts(Rigidbody2D&) { return false; }
};
// Four swept-sphere segments at once (particles moving over a step), laid out by component.
struct SegmentPacket
{
    int32_t index[4]; // the particle each segment stands for
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
};
// The same with a result word per segment: 1 when the segment touches a listed collider.
struct SegmentPacketWithResults : SegmentPacket
{
    int32_t result[4];
};
// The nearest hit of one segment.
struct SegmentHit
{
    int32_t particleIndex;
    Vector3f start;
    Vector3f direction;
    Vector3f normal;
    Vector3f position;  // the hit moved out along the normal by the radius (plus 1e-6)
    int32_t colliderID; // instance identifier of the collider hit
    int32_t reporterID; // of the collider's attached rigid body, else of the collider
};
struct Ray;
struct RaycastHit;
class Collider;
class GameObject;

// Ray and segment casts for the engine's own users (cameras, flares, particle collisions) without
// knowing the physics kit (the base answers nothing: no physics). Main thread only.
class IRaycast
{
public:
    virtual ~IRaycast() {}
    // Appends the nearest non-trigger hit of each live segment (particle index below liveCount)
    // against at most `capacity` shapes near the packets; hits at the start count only with
    // acceptInitialOverlaps.
    virtual void SegmentCastAll(const SegmentPacket* packets, size_t packetCount, int32_t liveCount,
                                std::vector<SegmentHit>& hits, uint32_t layerMask, bool includeDynamic,
                                int32_t capacity, int32_t triggerInteraction, bool acceptInitialOverlaps)
    {
    }
    // Sets each segment's result word: 1 when it touches one of the colliders, else 0.
    virtual void SegmentCastAny(SegmentPacketWithResults* packets, size_t packetCount, Collider* const* colliders,
                                size_t colliderCount)
    {
    }
    // The nearest blocking hit along a unit direction; the hit's collider stays native.
    virtual bool Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit,
                         float maxDistance)
    {
        return false;
    }
    // Whether any blocking collider in the layers lies along a unit direction within maxDistance.
    virtual bool RaycastAny(const Ray& ray, uint32_t layerMask, float maxDistance) { return false; }
    // Every hit, appended in the physics' order.
    virtual void RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction,
                            std::vector<RaycastHit>& hits, float maxDistance)
    {
    }
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) { return nullptr; }
};
// Terrain, in slot order (the slots the module does not serve yet answer nothing).
class AABB;
class Camera;
class Heightmap;
class SharedMeshData;
class Material;
class Terrain;
class TerrainData;
class Object;
struct CullingParameters;
struct SceneRendererRecord;
class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}                                                     // 0, 1
    virtual void* GetPhysicsHeightField(Heightmap&) { return nullptr; }               // 2
    virtual Vector3f GetHeightmapSize(const Heightmap&) { return Vector3f(0, 0, 0); } // 3
    // The height at a world position over a terrain data placed at `terrainPosition`: false
    // outside it or when the object is not a live TerrainData.
    virtual bool GetInterpolatedHeight(const Object*, const Vector3f& terrainPosition, const Vector3f& position,
                                       float& out)
    {
        return false;
    } // 4
    // Selects, links and submits every active terrain the camera's culling mask holds.
    // One mesh per finest patch of the data placed at `position` (z outer, x inner), named
    // "<asset>[x][z]" and owned by the caller; false unless the object is a live TerrainData.
    virtual bool CreatePatchMeshes(const Object*, const Vector3f& position, std::vector<Mesh*>& out) // 5
    {
        return false;
    }
    // The finest patches whose bounds meet `bounds`: each one's 289 positions (relative to the
    // terrain) with the full-resolution strip, a counted reference the caller releases, and its
    // world bounds beside it; false unless the object is a live TerrainData.
    virtual bool CollectPatchMeshData(const Object*, const Vector3f& position, std::vector<SharedMeshData*>& out,
                                      std::vector<AABB>& outBounds, const AABB& bounds) // 6
    {
        return false;
    }
    virtual void CullAllTerrains(Camera&, const CullingParameters&) {} // 7
    // Every terrain that is not persistent forgets its lightmaps.
    virtual void ClearLightmapData() {}                                          // 8
    virtual void AddTerrain(Terrain&) {}                                         // 9
    virtual void RemoveTerrain(Terrain&) {}                                      // 10
    virtual Terrain* GetActiveTerrain() { return nullptr; }                      // 11
    virtual const std::vector<Terrain*>* GetActiveTerrains() { return nullptr; } // 12
    // Every terrain renderer drops its device buffers (they are made again when next drawn).
    virtual void ReleaseRenderResources() {} // 13
    virtual void WalkActiveTerrains() {}     // 14
    // The material distant patches draw with (null without splat materials), and the texture
    // property of the base map in it.
    virtual Material* GetBasemapMaterial(Terrain&) { return nullptr; }     // 15
    virtual const char* GetBasemapTextureProperty() { return "_MainTex"; } // 16
    // The terrain's world bounds (global illumination, then probes); false for none.
    virtual bool GetWorldBounds(Terrain&, AABB&) { return false; }              // 17
    virtual bool GetProbeWorldBounds(Terrain&, AABB&) { return false; }         // 18
    virtual TerrainData* GetTerrainData(Terrain&) { return nullptr; }           // 19
    virtual Vector3f GetTerrainPosition(Terrain&) { return Vector3f(0, 0, 0); } // 20
    // A unit quad in XZ with uv, for drawing the base map flat (global illumination).
    virtual Mesh* GetQuadMesh(Terrain&) { return nullptr; } // 21
    // The terrains' own scene nodes for this camera's cull (their trees), appended to the terrain
    // list culling reads: a record and a world box each. A record's LOD reference names the data
    // set that CollectTreeLODData filled.
    virtual void CollectTreeSceneNodes(Camera&, std::vector<SceneRendererRecord>& records, std::vector<AABB>& bounds) {
    } // 22
    // The visible-level masks and fades of the terrains' LOD data sets for this camera, written at
    // each set's index (below `count`; index 0 is the scene's and is never written).
    virtual void CollectTreeLODData(Camera&, const uint8_t** masks, const float** fades, uint32_t count) {} // 23
    // Lightmap indices of the terrains among a merged scene's renderers move past the
    // lightmaps already there (0xFFFE and 0xFFFF stay).
    virtual void ShiftLightmapIndices(const std::vector<int32_t>& renderers, int32_t baked, int32_t realtime) {} // 24
    // Indices from a threshold up to 0xFFFD move by a delta when a lightmap goes.
    virtual void OffsetLightmapIndices(int32_t bakedThreshold, int32_t bakedDelta, int32_t realtimeThreshold,
                                       int32_t realtimeDelta)
    {
    }                                                                             // 25
    virtual GameObject* CreateTerrainGameObject(TerrainData*) { return nullptr; } // 26
};
class ITerrainPhysics
{
public:
    virtual ~ITerrainPhysics() {}
    // Adds a terrain collider to the game object and gives it the data (when given).
    virtual Component* CreateTerrainCollider(GameObject&, TerrainData*) { return nullptr; }
};
class IVRDevice
{
public:
    virtual ~IVRDevice() {}
    // The settings scripts read and change (VRSettings) and the device facts they read. A device
    // overrides what it has; the bodies here are the answers of a device that has nothing.
    virtual bool GetEnabled() const { return false; }
    // Stores a changed value and starts (true) or stops (false) rendering to the device.
    virtual void SetEnabled(bool enabled) {}
    virtual float GetRenderScale() const { return 0.0f; }
    virtual void SetRenderScale(float scale) {}
    // The device's model name (UTF-8, never null).
    virtual const char* GetModel() const { return ""; }
    // The device's own handle while rendering is active, else null.
    virtual void* GetNativePtr() const { return nullptr; }
    // A value passed on to the device as it is (the quality level's anti-aliasing when it changes).
    virtual void ForwardValueEvent(intptr_t value) {}
};
class IGIAux
{
public:
    virtual ~IGIAux() {}
};
class IPhysicsAux
{
public:
    virtual ~IPhysicsAux() {}
};
class IFrameStart
{
public:
    virtual ~IFrameStart() {}
};
class IRenderingModule
{
public:
    virtual ~IRenderingModule() {}
};
class IPhysicsSDK
{
public:
    virtual ~IPhysicsSDK() {}
};
namespace TextRendering
{
class Font;
class TextMeshGenerator;
// The text-rendering module's operations (Runtime/Text/TextRenderingModule.h); the answers here
// are those of no text at all.
class ITextRendering
{
public:
    virtual ~ITextRendering() {}
    // The cached generator of a layout input (Runtime/Text/TextMeshGenerator.h).
    virtual TextMeshGenerator* GetTextGenerator(const char16_t* text, int32_t length, Font& font, int32_t anchor,
                                                int32_t alignment, bool richText, bool pixelSnap, uint32_t colorRGBA,
                                                int32_t fontSize, float widthLimit, float tabSize, float lineSpacing,
                                                float pixelScale, int32_t style)
    {
        return nullptr;
    }
    // Pen position (x, y; y down) of a character of the entry placed in a rectangle.
    virtual void GetCursorPosition(const TextMeshGenerator& entry, const float rect[4], int32_t index, float out[2])
    {
        out[0] = out[1] = 0.0f;
    }
    virtual int32_t GetCursorIndexAtPosition(const TextMeshGenerator& entry, const float rect[4], const float point[2])
    {
        return 0;
    }
    virtual void Flush() {}
    virtual int32_t CountCharactersWithinWidth(Font& font, const char16_t* text, int32_t length, int32_t fontSize,
                                               int32_t style, float width)
    {
        return 0;
    }
};
} // namespace TextRendering

// Slots the modules fill; null before registration and after unregistration.
IAnimation* GetTorvikAnimationInterface();
void SetTorvikAnimationInterface(IAnimation* object);
IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* object);
IAudio* GetAudioModuleInterface();
void SetAudioModuleInterface(IAudio* object);
IEnlighten* GetGIManagerInterface();
void SetGIManagerInterface(IEnlighten* object);
IIMGUI* GetIMGUIModuleInterface();
void SetIMGUIModuleInterface(IIMGUI* object);
IParticleSystem* GetParticlesModuleInterface();
void SetParticlesModuleInterface(IParticleSystem* object);
IPhysics* GetPhysicsModuleInterface();
void SetPhysicsModuleInterface(IPhysics* object);
IPhysics2D* GetPhysics2DInterface();
void SetPhysics2DInterface(IPhysics2D* object);
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* object);
ITerrainManager* GetTerrainManagerInterface();
void SetTerrainManagerInterface(ITerrainManager* object);
ITerrainPhysics* GetTerrainPhysicsInterface();
void SetTerrainPhysicsInterface(ITerrainPhysics* object);
TextRendering::ITextRendering* GetTextRenderingInterface();
void SetTextRenderingInterface(TextRendering::ITextRendering* object);
IVRDevice* GetVRDeviceInterface();
void SetVRDeviceInterface(IVRDevice* object);

// Slots no module of this engine fills: always null.
// Read by the pause path and by lighting, which then skip their work.
IGIAux* GetGIInterfaceAux();
// Read by 3D physics, which then skips its work.
IPhysicsAux* GetPhysicsAuxInterface();
// Read by the loop's frame-start phase, which then updates time itself.
IFrameStart* GetFrameStartInterface();
// Read by culling and lighting only for data of that module.
IRenderingModule* GetRenderingModuleInterface();
// Read by colliders and the physics manager, which test it and skip.
IPhysicsSDK* GetPhysicsSDKInterface();
