#include "Runtime/Bindings/RegisterEngineModules.h"

#include "Runtime/Assets/WebRequest/WebRequestModule.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Scripting/Serialization/JsonUtility.h"
#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
const EngineModuleRegistration kModules[] = {
    {"Navigation", &RegisterNavigationModule},
    {"Animation", nullptr},
    {"Audio", &RegisterAudioModule},
    {"CloudWebServices", nullptr},
    {"ParticleSystem", &RegisterParticleSystemModule},
    {"Physics", &RegisterPhysicsModule},
    {"Physics2D", &RegisterPhysics2DModule},
    {"Terrain", &RegisterTerrainModule},
    {"TerrainPhysics", &RegisterTerrainPhysicsModule},
    {"TextRendering", &RegisterTextRenderingModule},
    {"UI", &RegisterUIModule},
    {"Analytics", nullptr},
    {"Connect", nullptr},
    {"IMGUI", &RegisterIMGUIModule},
    {"JSONSerialize", &RegisterModule_JSONSerialize},
    {"VR", nullptr},
    {"WebRequest", &RegisterModule_WebRequest},
};
static_assert(sizeof(kModules) / sizeof(kModules[0]) == 17, "the module list of the full build");

void NavigationInitialize()
{
}
void NavigationCleanup()
{
}
} // namespace

void RegisterNavigationModule()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&NavigationInitialize);
    modules.m_CleanupHooks.Register(&NavigationCleanup);
}

void RegisterEngineModules()
{
    for (const EngineModuleRegistration& entry : kModules)
        if (entry.registerModule != nullptr)
            entry.registerModule();
}

const EngineModuleRegistration* GetEngineModuleRegistrations(size_t* count)
{
    *count = sizeof(kModules) / sizeof(kModules[0]);
    return kModules;
}
