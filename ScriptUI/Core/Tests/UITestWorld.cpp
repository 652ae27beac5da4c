#include "ScriptUI/Core/Tests/UITestWorld.h"

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Player/EngineStartup.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace UITests
{
namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "QuellinEngine.UI.dll", "UILibraryTests.dll"};
    return options;
}
const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace

using namespace QuellinEngine;

Ref<RectTransform> MakeRect(const char* name, Ref<Transform> parent, float w, float h)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    Ref<RectTransform> rect = object->AddComponent<RectTransform>();
    if (rect.object() == nullptr)
        rect = object->GetComponent<RectTransform>();
    if (parent.object() != nullptr)
        rect->SetParent(parent, false);
    rect->set_sizeDelta(Vector2{w, h});
    return rect;
}

void ClearScene()
{
    DestroySceneObjects();
}

void UIWorldTest::SetUp()
{
    world.Start(true);
}

void UIWorldTest::TearDown()
{
    ClearScene();
    GetRuntimeSceneManager()->ActivateFirstScene();
    world.Stop();
}
} // namespace UITests
