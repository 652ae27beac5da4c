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

// The interfaces. Each module adds its operations to its own class.
class IAnimation
{
public:
    virtual ~IAnimation() {}
};
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
};
class IAudio
{
public:
    virtual ~IAudio() {}
};
class IEnlighten
{
public:
    virtual ~IEnlighten() {}
};
class IIMGUI
{
public:
    virtual ~IIMGUI() {}
};
class IParticleSystem
{
public:
    virtual ~IParticleSystem() {}
};
struct CollisionRecord;
class IPhysics
{
public:
    virtual ~IPhysics() {}
    // The script object a collision message's handlers receive (a QuellinEngine.Collision made
    // from the record for its receiving side); null when scripting cannot make one.
    virtual void* ToScriptCollision(const CollisionRecord&) { return nullptr; }
};
class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
};
class IRaycast
{
public:
    virtual ~IRaycast() {}
};
class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}
};
class ITerrainPhysics
{
public:
    virtual ~ITerrainPhysics() {}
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
class ITextRendering
{
public:
    virtual ~ITextRendering() {}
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
