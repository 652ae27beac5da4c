#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/Tests/BindingsTestClasses.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "scriptrt/Class.h"
#include "scriptrt/ICall.h"
#include "scriptrt/String.h"

int g_InternalCallsAtStartup = 0;

namespace
{
TagManager* s_Tags = nullptr;

// The engine start-up with the script runtime and the build's classes (files, allocators, the
// persistent manager and modules left out), the tests' classes, and a scripting manager that loaded
// the engine's script API and the tests' image; a tag manager in its slot.
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.classRegistrations = {&RegisterBindingsTestClasses};
    return options;
}

void AfterStart()
{
    // Every internal call the start-up registered, before any test registers its own.
    g_InternalCallsAtStartup = scriptrt::InternalCallCount();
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

std::string ManagedText(System::Object* string)
{
    if (string == nullptr)
        return "<null>";
    return ScriptingStringToEngineString(Engine(string)).c_str();
}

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

GameObject& MakeGameObject(const char* name)
{
    return *CreateGameObjectWithTransform(name);
}

void DestroyGameObject(GameObject& gameObject)
{
    std::vector<GameObject*> subtree{&gameObject};
    for (size_t i = 0; i < subtree.size(); ++i)
        if (auto* transform = static_cast<Transform*>(subtree[i]->GetTransformComponent()))
            for (int32_t c = 0; c < transform->GetChildrenCount(); ++c)
                subtree.push_back(transform->GetChild(c).GetGameObjectPtr());
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
    {
        GameObject* go = *it;
        for (int32_t c = go->GetComponentCount() - 1; c >= 0; --c)
            Object::Destroy(&go->GetComponentAtIndex(c));
        Object::Destroy(go);
    }
}

System::Object* WrapperOf(Object* native)
{
    return Managed(GetOrCreateScriptingWrapper(native));
}
