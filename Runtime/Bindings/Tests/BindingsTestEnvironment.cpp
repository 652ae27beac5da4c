#include "artifacts/generated/common/runtime/Tests/BindingsTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/LogCallbacks.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "artifacts/generated/common/runtime/RegisterEngineClasses.h"
#include "artifacts/generated/common/runtime/Tests/BindingsTestClasses.h"
#include "scriptrt/Class.h"
#include "scriptrt/String.h"

int g_InternalCallsAtStartup = 0;

namespace
{
CodeManager* s_Manager = nullptr;
TagManager* s_Tags = nullptr;

class BindingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        StaticInitCleanupRegistry::ExecuteInitializations();
        RegisterEngineClasses();
        RegisterBindingsTestClasses();
        TypeManager::Get().InitializeAllTypes();
        TypeManager::Get().CallStartupCallbacks();
        InitManagerTypeTable();

        s_Tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTagManager, s_Tags);
        s_Manager = static_cast<CodeManager*>(Object::Produce(TypeOf<CodeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kCodeManager, s_Manager);
        s_Manager->SetAssemblyNames({"QuellinEngine.dll", "Assembly-CSharp.dll"});
        s_Manager->AwakeAfterLoad(0);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kCodeManager, nullptr);
        Object::Destroy(s_Manager);
        SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
        Object::Destroy(s_Tags);
        TypeManager::Get().CallShutdownCallbacks();
        StaticInitCleanupRegistry::ExecuteCleanups();
    }
};

const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new BindingsEnvironment);

void RecordLine(void* capture, const char* message, const char*, LogType type, bool)
{
    static_cast<BindingsLogCapture*>(capture)->lines.push_back({message, type});
}
}  // namespace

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

BindingsLogCapture::BindingsLogCapture()
{
    LogCallbacks::Register(&RecordLine, this);
}

BindingsLogCapture::~BindingsLogCapture()
{
    LogCallbacks::Unregister(&RecordLine, this);
}

size_t BindingsLogCapture::Count(const std::string& text) const
{
    size_t n = 0;
    for (const Line& line : lines)
        n += line.message.find(text) != std::string::npos;
    return n;
}
