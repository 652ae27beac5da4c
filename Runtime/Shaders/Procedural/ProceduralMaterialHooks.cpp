#include "Runtime/Shaders/Procedural/ProceduralMaterialHooks.h"

#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/GlobalTextureSettings.h"

namespace
{
void ProceduralMaterialSlot()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(false);
}

bool IsGenerating()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system != nullptr && system->IsProcessing();
}

void StepGeneration(bool blocking)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(blocking);
}

void WaitForGeneration()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForAllSubstances();
}

Material* ProceduralInstanceCopy(Material& source)
{
    if (!source.IsDerivedFrom<ProceduralMaterial>())
        return nullptr;
    return ProceduralMaterial::CreateInstanceCopy(static_cast<ProceduralMaterial&>(source));
}

void ReloadGeneratedTextures(bool unload, bool upload)
{
    ProceduralMaterial::ReloadAll(unload, upload);
}

void CountLoad()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->CountLoad();
}

const PreloadGenerationHooks kGenerationHooks = {&IsGenerating, &StepGeneration, &WaitForGeneration, &CountLoad};
} // namespace

void InstallProceduralMaterials(bool install, int32_t processorUsage)
{
    if (install)
    {
        CreateSubstanceSystem(processorUsage);
        PlayerLoopCallbacks[kPlayerLoopProceduralMaterialSlot] = &ProceduralMaterialSlot;
        PreloadManager::SetGenerationHooks(&kGenerationHooks);
        Material::SetInstanceCopyFunction(&ProceduralInstanceCopy);
        SetGeneratedTextureReloadFunction(&ReloadGeneratedTextures);
        return;
    }
    if (PlayerLoopCallbacks[kPlayerLoopProceduralMaterialSlot] == &ProceduralMaterialSlot)
        PlayerLoopCallbacks[kPlayerLoopProceduralMaterialSlot] = nullptr;
    PreloadManager::SetGenerationHooks(nullptr);
    Material::SetInstanceCopyFunction(nullptr);
    SetGeneratedTextureReloadFunction(nullptr);
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForAllSubstances();
    DestroySubstanceSystem();
}
