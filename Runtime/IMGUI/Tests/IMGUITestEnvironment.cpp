// The object model for the GUI tests: textures and fonts are real objects here.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/IMGUI/Tests/GUITestBehaviour.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
void RegisterIMGUITestClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Mesh();
    RegisterClass_Font();
    RegisterGUITestClasses();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.memoryManagerShutdown = false;
    options.classRegistrations = {&RegisterIMGUITestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
