#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

// A slot is a plain pointer the module sets when it registers and clears when it leaves; the
// previous object is never freed here.
#define DEFINE_MODULE_SLOT(Type, Getter, Setter) \
    namespace                                    \
    {                                            \
    Type* s_##Getter = nullptr;                  \
    }                                            \
    Type* Getter()                               \
    {                                            \
        return s_##Getter;                       \
    }                                            \
    void Setter(Type* object)                    \
    {                                            \
        s_##Getter = object;                     \
    }

DEFINE_MODULE_SLOT(IAnimation, GetTorvikAnimationInterface, SetTorvikAnimationInterface)
DEFINE_MODULE_SLOT(IAnimationStateNetworkProvider, GetAnimationStateNetworkProvider, SetAnimationStateNetworkProvider)
DEFINE_MODULE_SLOT(IAudio, GetAudioModuleInterface, SetAudioModuleInterface)
DEFINE_MODULE_SLOT(IEnlighten, GetGIManagerInterface, SetGIManagerInterface)
DEFINE_MODULE_SLOT(IIMGUI, GetIMGUIModuleInterface, SetIMGUIModuleInterface)
DEFINE_MODULE_SLOT(IParticleSystem, GetParticlesModuleInterface, SetParticlesModuleInterface)
DEFINE_MODULE_SLOT(IPhysics, GetPhysicsModuleInterface, SetPhysicsModuleInterface)
DEFINE_MODULE_SLOT(IPhysics2D, GetPhysics2DInterface, SetPhysics2DInterface)
DEFINE_MODULE_SLOT(IRaycast, GetRaycastInterface, SetRaycastInterface)
DEFINE_MODULE_SLOT(ITerrainManager, GetTerrainManagerInterface, SetTerrainManagerInterface)
DEFINE_MODULE_SLOT(ITerrainPhysics, GetTerrainPhysicsInterface, SetTerrainPhysicsInterface)
DEFINE_MODULE_SLOT(TextRendering::ITextRendering, GetTextRenderingInterface, SetTextRenderingInterface)
DEFINE_MODULE_SLOT(IVRDevice, GetVRDeviceInterface, SetVRDeviceInterface)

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
