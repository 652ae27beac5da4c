// The render hooks of script behaviours: the render manager's render-object list and the image
// filters a script's OnRenderImage registers with its camera.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "Runtime/Scripting/Tests/RenderHookTestClasses.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
using Trace = std::vector<std::string>;

bool Listed(const CodeBehaviour* behaviour)
{
    const BehaviourList& list = GetRenderManager().GetRenderObjectBehaviours();
    for (BehaviourListNode* node = list.first(); node != list.end(); node = node->next())
        if (node->GetData() == behaviour)
            return true;
    return false;
}

RenderTexture* NamedTexture(const char* name)
{
    auto* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetName(name);
    return texture;
}
} // namespace

using RenderHooks = BehaviourWorld;

TEST_F(RenderHooks, RenderObjectScriptsJoinTheListWhileEnabledAndRunOnlyWhileActive)
{
    GameObject& go = MakeGameObject("Painter");
    CodeBehaviour* painter = AddScript(go, RenderHookTest::Painter::Class());
    ASSERT_NE(nullptr, painter);
    EXPECT_TRUE(Listed(painter));
    TakeTrace();
    // Not started yet: the render call starts it first.
    GetRenderManager().RunRenderObjectBehaviours();
    EXPECT_EQ((Trace{"Start", "OnRenderObject"}), TakeTrace());
    GetRenderManager().RunRenderObjectBehaviours();
    EXPECT_EQ((Trace{"OnRenderObject"}), TakeTrace());

    painter->SetEnabled(false);
    EXPECT_FALSE(Listed(painter));
    GetRenderManager().RunRenderObjectBehaviours();
    EXPECT_TRUE(TakeTrace().empty());
    painter->SetEnabled(true);
    EXPECT_TRUE(Listed(painter));

    // Listed but on an inactive object (a direct call): nothing runs.
    go.SetActive(false);
    EXPECT_FALSE(Listed(painter));
    painter->InvokeRenderObject();
    EXPECT_TRUE(TakeTrace().empty());
}

CodeBehaviour* s_Other = nullptr;

TEST_F(RenderHooks, ARenderObjectScriptThatDisablesItselfOrAnotherDuringTheWalkIsSafe)
{
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    CodeBehaviour* a = AddScript(first, RenderHookTest::Painter::Class());
    CodeBehaviour* b = AddScript(second, RenderHookTest::Painter::Class());
    GetRenderManager().RunRenderObjectBehaviours();
    TakeTrace();
    // The first one's script disables the second, which then does not run.
    s_Other = b;
    RenderHookTest::Painter::s_InRender = [] { s_Other->SetEnabled(false); };
    GetRenderManager().RunRenderObjectBehaviours();
    EXPECT_EQ((Trace{"OnRenderObject"}), TakeTrace());
    EXPECT_TRUE(Listed(a));
    EXPECT_FALSE(Listed(b));
    // Now it disables itself: the list is left empty and the walk ends.
    s_Other = a;
    GetRenderManager().RunRenderObjectBehaviours();
    EXPECT_EQ((Trace{"OnRenderObject"}), TakeTrace());
    EXPECT_TRUE(GetRenderManager().GetRenderObjectBehaviours().empty());
    RenderHookTest::Painter::s_InRender = nullptr;
}

TEST_F(RenderHooks, OnRenderImageRegistersOneFilterWithTheCameraUntilDisabled)
{
    GameObject& go = MakeGameObject("Eye");
    auto* camera = static_cast<Camera*>(AddComponentOfClass(go, TypeOf<Camera>()->persistentTypeID));
    ASSERT_NE(nullptr, camera);
    CodeBehaviour* filter = AddScript(go, RenderHookTest::Filter::Class());
    ASSERT_EQ(1u, camera->GetImageFilters().size());
    const Camera::ImageFilter entry = camera->GetImageFilters()[0];
    EXPECT_EQ(filter, entry.owner);
    // The attribute classes do not exist in this build: both flags stay clear.
    EXPECT_FALSE(entry.afterOpaque);
    EXPECT_FALSE(entry.transformsToLDR);
    filter->RegisterImageEffect();
    EXPECT_EQ(1u, camera->GetImageFilters().size()); // registering again replaces

    TakeTrace();
    RenderTexture* source = NamedTexture("Source");
    RenderTexture* destination = NamedTexture("Target");
    entry.render(entry.owner, source, destination);
    EXPECT_EQ((Trace{"Start", "OnRenderImage:Source:Target"}), TakeTrace());
    entry.render(entry.owner, source, nullptr);
    EXPECT_EQ((Trace{"OnRenderImage:Source:null"}), TakeTrace());

    filter->SetEnabled(false);
    EXPECT_TRUE(camera->GetImageFilters().empty());
    filter->SetEnabled(true);
    EXPECT_EQ(1u, camera->GetImageFilters().size());
    DestroyObjectChecked(source, true);
    DestroyObjectChecked(destination, true);
}

TEST_F(RenderHooks, WithoutACameraOrAnInstanceNothingIsRegisteredOrCalled)
{
    GameObject& go = MakeGameObject("Plain");
    CodeBehaviour* filter = AddScript(go, RenderHookTest::Filter::Class());
    filter->RegisterImageEffect(); // no camera: nothing to register with
    TakeTrace();
    auto* bare =
        static_cast<CodeBehaviour*>(Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    CodeBehaviour::RenderImageCallback(bare, nullptr, nullptr);
    bare->InvokeRenderObject();
    EXPECT_TRUE(TakeTrace().empty());
    DestroyObjectChecked(bare, true);
}
