// The common scripting classes record.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogEntry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/SetupCoroutine.h"

TEST(CommonScriptingClasses, RecordHolds79ClassesAnd50MethodsFoundOnce)
{
    size_t count = 0;
    const CommonScriptingEntry* entries = GetCommonScriptingEntries(&count);
    size_t classes = 0;
    for (size_t i = 0; i < count; ++i)
        classes += entries[i].methodName == nullptr;
    EXPECT_EQ(count, 129u);
    EXPECT_EQ(classes, 79u);
    EXPECT_EQ(count - classes, 50u);

    const CommonScriptingClasses& record = GetCommonScriptingClasses();
    EXPECT_EQ(&GetCommonScriptingClasses(), &record);
    EXPECT_EQ(record.object, QuellinEngine::Object::Class());
    EXPECT_EQ(record.component, QuellinEngine::Component::Class());
    EXPECT_EQ(ScriptingMethodGetClass(record.setupCoroutine_InvokeMoveNext), QuellinEngine::SetupCoroutine::Class());
    EXPECT_NE(record.stackTraceUtility_ExtractStringFromExceptionInternal, nullptr);
    EXPECT_NE(record.formerlySerializedAsAttribute, nullptr);
    EXPECT_NE(record.vector3, nullptr);
    EXPECT_EQ(record.camera, QuellinEngine::Camera::Class());
    EXPECT_NE(record.camera_FireOnPreCull, nullptr);
}

TEST(CommonScriptingClasses, MissingRequiredEntriesAreLoggedOptionalOnesAreNot)
{
    // A build whose assemblies lack the engine's: the builders run again against it.
    ManagerContext& table = GetManagerTable();
    Object* previous = table.managers[ManagerContext::kCodeManager];
    auto* bare =
        static_cast<CodeManager*>(Object::Produce(TypeOf<CodeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    bare->SetAssemblyNames({kTestAssembly});
    bare->LoadAssemblies();
    SetManagerPtrInContext(ManagerContext::kCodeManager, bare);
    {
        LogRecorder log;
        InvokeScriptingCacheCallbacks();
        EXPECT_EQ(GetCommonScriptingClasses().component, nullptr);
        EXPECT_EQ(log.Count("Unable to find type [QuellinEngine.dll]QuellinEngine.Component"), 1u);
        EXPECT_EQ(log.Count("QuellinEngine.Camera\n"), 0u);
        EXPECT_EQ(log.Count("Unable to find type [QuellinEngine.dll]QuellinEngine.Camera"), 0u); // optional
        EXPECT_EQ(log.Count("Unable to find method FireOnPreCull in [QuellinEngine.dll]QuellinEngine.Camera"), 1u);

        size_t count = 0;
        const CommonScriptingEntry* entries = GetCommonScriptingEntries(&count);
        size_t required = 0;
        for (size_t i = 0; i < count; ++i)
            required += entries[i].kind == kRequired;
        // Other modules' tables, registered by tests before this one in the same process, report
        // their own missing types: only lines naming an entry of this table count.
        auto namesAnEntry = [&](std::string message) {
            while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
                message.pop_back();
            for (size_t i = 0; i < count; ++i)
            {
                const std::string prefix = entries[i].methodName != nullptr
                                               ? std::string("Unable to find method ") + entries[i].methodName + " in ["
                                               : std::string("Unable to find type [");
                const std::string suffix =
                    std::string("]") + (entries[i].nameSpace ? entries[i].nameSpace : "") + "." + entries[i].className;
                if (message.rfind(prefix, 0) == 0 && message.size() >= suffix.size() &&
                    message.compare(message.size() - suffix.size(), suffix.size(), suffix) == 0)
                    return true;
            }
            return false;
        };
        size_t lines = 0;
        for (const LogRecorder::Line& line : log.lines)
            lines += namesAnEntry(line.message) ? 1 : 0;
        EXPECT_EQ(lines, required); // one line per missing required entry, none else
    }
    SetManagerPtrInContext(ManagerContext::kCodeManager, previous);
    Object::Destroy(bare); // a scripting manager's destruction clears the stack-trace provider
    SetStackTraceProvider(&LogEntryStackTraceHandler);
    InvokeScriptingCacheCallbacks();
    EXPECT_EQ(GetCommonScriptingClasses().component, QuellinEngine::Component::Class());
}
