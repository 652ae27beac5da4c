#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/LogCallbacks.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Scripting/TextAsset.h"

const char kTestAssembly[] = "Assembly-CSharp.dll";

RTTI TestCodeBehaviour::s_TypeRecord = {nullptr, nullptr, "CodeBehaviour", "", 114, 0, RTTI::kUndefinedRuntimeTypeIndex,
                                        0, false, false};
TypeRegistrationRecord TestCodeBehaviour::GetTypeRegistrationRecord()
{
    return MakeTypeRegistrationRecord<TestCodeBehaviour, false>(114, "", nullptr, nullptr, nullptr, "CodeBehaviour");
}
IMPLEMENT_OBJECT_CLASS(TestNativeGadget, 90001, "")
IMPLEMENT_OBJECT_CLASS(TestDerivedCodeBehaviour, 90002, "")

namespace
{
CodeManager* s_Manager = nullptr;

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
        TypeManager::Get().RegisterType(TestCodeBehaviour::GetTypeRegistrationRecord());
        RegisterClass_TestNativeGadget();
        RegisterClass_TestDerivedCodeBehaviour();
        TypeManager::Get().RegisterBuiltinTypes();
        TypeManager::Get().InitializeAllTypes();
        TypeManager::Get().CallStartupCallbacks();
        InitManagerTypeTable();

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
        TypeManager::Get().CallShutdownCallbacks();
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
