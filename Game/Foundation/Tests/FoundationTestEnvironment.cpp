#include "Game/Foundation/Tests/FoundationTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/String.h"

namespace
{
TagManager* s_Tags = nullptr;

// The keypad and tooltip behaviours use the UI library, whose image loads between the engine's
// and the game's.
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies.insert(options.scriptAssemblies.begin() + 1, "QuellinEngine.UI.dll");
#ifdef FOUNDATION_TESTS_WITH_FILES
    // Test programs whose sounds play clips read them from files through the engine's file system.
    options.fileSystem = true;
#endif
    return options;
}

void AfterStart()
{
    s_Tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTagManager, s_Tags);
}

void BeforeStop()
{
    SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
    Object::Destroy(s_Tags);
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options(), &AfterStart, &BeforeStop);
} // namespace

namespace FoundationTest
{
std::string RaisedBy(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return std::string(scriptrt::ClassGetFullName(e->GetClassInfo())) + ": " +
               (e->_message ? e->_message->ToUTF8() : std::string("<none>"));
    }
    return "";
}

std::string RaisedClass(const std::function<void()>& f)
{
    const std::string raised = RaisedBy(f);
    return raised.substr(0, raised.find(':'));
}

void ReplaceScene()
{
    ReplaceSceneAsSingleLoad();
}
} // namespace FoundationTest

namespace FoundationTest
{
void FrameWorld::SetUp()
{
    world.Start(false);
}

void FrameWorld::TearDown()
{
    ReplaceScene();
    world.Stop();
}
} // namespace FoundationTest
