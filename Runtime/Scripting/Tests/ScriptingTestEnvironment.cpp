#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/LogCallbacks.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Scripting/TypeLoadOrderTable.h"

const char kTestAssembly[] = "Assembly-CSharp.dll";

RTTI TestCodeBehaviour::s_TypeRecord = {nullptr, nullptr, "CodeBehaviour", "", 114, 0, RTTI::kUndefinedRuntimeTypeIndex,
                                        0, false, false};
TypeRegistrationRecord TestCodeBehaviour::GetTypeRegistrationRecord()
{
    return MakeTypeRegistrationRecord<TestCodeBehaviour, false>(114, "", nullptr, nullptr, nullptr, "CodeBehaviour");
}
std::vector<int32_t>* TestCodeBehaviour::s_AwakeLog = nullptr;

void TestCodeBehaviour::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (s_AwakeLog != nullptr)
        s_AwakeLog->push_back(GetInstanceID());
}

IMPLEMENT_OBJECT_CLASS(TestNativeGadget, 90001, "")
IMPLEMENT_OBJECT_CLASS(TestDerivedCodeBehaviour, 90002, "")

namespace
{
CodeManager* s_Manager = nullptr;

CodeScriptCache* CacheOfTestBehaviour(Object* behaviour)
{
    return behaviour->IsDerivedFrom<TestCodeBehaviour>() ? static_cast<TestCodeBehaviour*>(behaviour)->scriptCache
                                                         : nullptr;
}

class ScriptingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        StaticInitCleanupRegistry::ExecuteInitializations();
        RegisterClass_EditorExtension();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_CodeManager();
        RegisterClass_Component();
        RegisterClass_Behaviour();
        RegisterClass_NamedObject();
        RegisterClass_TextAsset();
        RegisterClass_CodeScript();
        TypeManager::Get().RegisterType(TestCodeBehaviour::GetTypeRegistrationRecord());
        RegisterClass_TestNativeGadget();
        RegisterClass_TestDerivedCodeBehaviour();
        RegisterLoadOrderTestClasses();
        RegisterScriptFieldTestClasses();
        TypeManager::Get().RegisterBuiltinTypes();
        TypeManager::Get().InitializeAllTypes();
        GetMessageHandler().Initialize(&TypeManager::Get(), TypeOf<Object>());
        TypeManager::Get().CallStartupCallbacks();
        InitManagerTypeTable();
        CreateTypeLoadOrderTable();
        SetBehaviourScriptCacheGetter(&CacheOfTestBehaviour);

        s_Manager = static_cast<CodeManager*>(
            Object::Produce(TypeOf<CodeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kCodeManager, s_Manager);
        s_Manager->SetAssemblyNames({"QuellinEngine.dll", kTestAssembly});
        s_Manager->AwakeAfterLoad(0);
    }
    void TearDown() override
    {
        Object::Destroy(s_Manager);
        s_Manager = nullptr;
        SetBehaviourScriptCacheGetter(nullptr);
        DestroyTypeLoadOrderTable();
        TypeManager::Get().CallShutdownCallbacks();
        GetMessageHandler().Cleanup();
        StaticInitCleanupRegistry::ExecuteCleanups();
    }
};

const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptingEnvironment);

void RecordLine(void* capture, const char* message, const char* stackTrace, LogType type, bool)
{
    static_cast<ScriptingLogCapture*>(capture)->lines.push_back({message, stackTrace, type});
}
}  // namespace

CodeManager& TestCodeManager()
{
    return *s_Manager;
}

ScriptingLogCapture::ScriptingLogCapture()
{
    LogCallbacks::Register(&RecordLine, this);
}

ScriptingLogCapture::~ScriptingLogCapture()
{
    LogCallbacks::Unregister(&RecordLine, this);
}

size_t ScriptingLogCapture::Count(const std::string& text) const
{
    size_t n = 0;
    for (const Line& line : lines)
        if (line.message.find(text) != std::string::npos)
            ++n;
    return n;
}
