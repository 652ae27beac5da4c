// The procedural-material tests run on the object model's start-up with the material, texture
// and procedural classes registered.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
void RegisterProceduralTestClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_ScriptMapper();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_SubstanceArchive();
    RegisterClass_ProceduralMaterial();
    RegisterClass_ProceduralTexture();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.memoryManagerShutdown = false;
    options.fileSystem = true; // the output cache's index files
    options.classRegistrations = {&RegisterProceduralTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
