#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

namespace
{
IAnimation* s_TorvikAnimationInterface = nullptr;
IAnimationStateNetworkProvider* s_AnimationStateNetworkProvider = nullptr;
IAudio* s_AudioModuleInterface = nullptr;
IEnlighten* s_GIManagerInterface = nullptr;
IIMGUI* s_IMGUIModuleInterface = nullptr;
IParticleSystem* s_ParticlesModuleInterface = nullptr;
IPhysics* s_PhysicsModuleInterface = nullptr;
IPhysics2D* s_Physics2DInterface = nullptr;
IRaycast* s_RaycastInterface = nullptr;
ITerrainManager* s_TerrainManagerInterface = nullptr;
ITerrainPhysics* s_TerrainPhysicsInterface = nullptr;
TextRendering::ITextRendering* s_TextRenderingInterface = nullptr;
IVRDevice* s_VRDeviceInterface = nullptr;
} // namespace

IAnimation* GetTorvikAnimationInterface()
{
    return s_TorvikAnimationInterface;
}

void SetTorvikAnimationInterface(IAnimation* object)
{
    s_TorvikAnimationInterface = object;
}

IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider()
{
    return s_AnimationStateNetworkProvider;
}

void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* object)
{
    s_AnimationStateNetworkProvider = object;
}

IAudio* GetAudioModuleInterface()
{
    return s_AudioModuleInterface;
}

void SetAudioModuleInterface(IAudio* object)
{
    s_AudioModuleInterface = object;
}

IEnlighten* GetGIManagerInterface()
{
    return s_GIManagerInterface;
}

void SetGIManagerInterface(IEnlighten* object)
{
    s_GIManagerInterface = object;
}

IIMGUI* GetIMGUIModuleInterface()
{
    return s_IMGUIModuleInterface;
}

void SetIMGUIModuleInterface(IIMGUI* object)
{
    s_IMGUIModuleInterface = object;
}

IParticleSystem* GetParticlesModuleInterface()
{
    return s_ParticlesModuleInterface;
}

void SetParticlesModuleInterface(IParticleSystem* object)
{
    s_ParticlesModuleInterface = object;
}

IPhysics* GetPhysicsModuleInterface()
{
    return s_PhysicsModuleInterface;
}

void SetPhysicsModuleInterface(IPhysics* object)
{
    s_PhysicsModuleInterface = object;
}

IPhysics2D* GetPhysics2DInterface()
{
    return s_Physics2DInterface;
}

void SetPhysics2DInterface(IPhysics2D* object)
{
    s_Physics2DInterface = object;
}

IRaycast* GetRaycastInterface()
{
    return s_RaycastInterface;
}

void SetRaycastInterface(IRaycast* object)
{
    s_RaycastInterface = object;
}

ITerrainManager* GetTerrainManagerInterface()
{
    return s_TerrainManagerInterface;
}

void SetTerrainManagerInterface(ITerrainManager* object)
{
    s_TerrainManagerInterface = object;
}

ITerrainPhysics* GetTerrainPhysicsInterface()
{
    return s_TerrainPhysicsInterface;
}

void SetTerrainPhysicsInterface(ITerrainPhysics* object)
{
    s_TerrainPhysicsInterface = object;
}

TextRendering::ITextRendering* GetTextRenderingInterface()
{
    return s_TextRenderingInterface;
}

void SetTextRenderingInterface(TextRendering::ITextRendering* object)
{
    s_TextRenderingInterface = object;
}

IVRDevice* GetVRDeviceInterface()
{
    return s_VRDeviceInterface;
}

void SetVRDeviceInterface(IVRDevice* object)
{
    s_VRDeviceInterface = object;
}

IGIAux* GetGIInterfaceAux()
{
    return nullptr;
}

IPhysicsAux* GetPhysicsAuxInterface()
{
    return nullptr;
}

IFrameStart* GetFrameStartInterface()
{
    return nullptr;
}

IRenderingModule* GetRenderingModuleInterface()
{
    return nullptr;
}

IPhysicsSDK* GetPhysicsSDKInterface()
{
    return nullptr;
}
