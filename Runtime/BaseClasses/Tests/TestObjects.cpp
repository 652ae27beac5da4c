#include "Runtime/BaseClasses/Tests/TestObjects.h"

#include <mutex>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Player/TimeManager.h"
#include "Tests/Support/EngineTestEnvironment.h"

IMPLEMENT_OBJECT_CLASS(TestObject, 350, "")
IMPLEMENT_OBJECT_CLASS(TestDerivedObject, 351, "")
IMPLEMENT_OBJECT_CLASS(TestOtherObject, 352, "")
IMPLEMENT_ABSTRACT_OBJECT_CLASS(TestAbstractObject, 353, "")

std::vector<std::string>& TestEventLog()
{
    static std::vector<std::string> log;
    return log;
}

TestObject::~TestObject()
{
    if (logLifecycle)
        TestEventLog().push_back("destructor id " + std::to_string(GetInstanceID()));
}

void TestObject::CleanupBeforeDestroy()
{
    if (logLifecycle)
        TestEventLog().push_back(std::string("cleanup mapped ") + (IDToPointer(GetInstanceID()) ? "yes" : "no") +
                                 " events " + (HasEvents() ? "yes" : "no"));
}

// ---- Persistent manager -----------------------------------------------------------------

Object* RecordingPersistentManager::LoadObject(int32_t instanceID)
{
    calls.push_back("LoadObject " + std::to_string(instanceID));
    auto found = loadable.find(instanceID);
    return found == loadable.end() ? nullptr : found->second;
}

Object* RecordingPersistentManager::LoadObjectLocked(int32_t instanceID)
{
    calls.push_back("LoadObjectLocked " + std::to_string(instanceID));
    auto found = loadable.find(instanceID);
    return found == loadable.end() ? nullptr : found->second;
}

void RecordingPersistentManager::InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID)
{
    auto found = localIDs.find(instanceID);
    outFileID = found == localIDs.end() ? 0 : found->second.first;
    outPathID = found == localIDs.end() ? 0 : found->second.second;
}

void RecordingPersistentManager::LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID)
{
    outInstanceID = 0;
    for (const auto& entry : localIDs)
        if (entry.second.first == fileID && entry.second.second == pathID)
            outInstanceID = entry.first;
}

void RecordingPersistentManager::ForgetObject(int32_t instanceID, int32_t mode)
{
    calls.push_back("ForgetObject " + std::to_string(instanceID) + " " + std::to_string(mode));
    TestEventLog().push_back("forget mode " + std::to_string(mode));
}

Object* RecordingPersistentManager::FindLoadedObjectLocked(int32_t instanceID)
{
    calls.push_back("FindLoadedObjectLocked " + std::to_string(instanceID));
    auto found = loadable.find(instanceID);
    return found == loadable.end() ? nullptr : found->second;
}

bool RecordingPersistentManager::InstanceIDExistsOnDisk(int32_t instanceID)
{
    return loadable.count(instanceID) != 0;
}

int32_t RecordingPersistentManager::InstanceIDForPathAndLocalID(const char* path, int64_t localIdentifier)
{
    calls.push_back(std::string("InstanceIDForPathAndLocalID ") + path + " " + std::to_string(localIdentifier));
    auto found = pathIDs.find({path, localIdentifier});
    return found == pathIDs.end() ? 0 : found->second;
}

void RecordingPersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, size_t count)
{
    std::string call = "LoadObjectsThreaded";
    for (size_t i = 0; i < count; ++i)
        call += " " + std::to_string(instanceIDs[i]);
    calls.push_back(call);
}

int32_t RecordingPersistentManager::LoadFileForStartup(const char* path)
{
    calls.push_back(std::string("LoadFileForStartup ") + path);
    return startupLoadResult;
}

// ---- Scripting bridge -------------------------------------------------------------------

namespace
{
ScriptingGCHandle RecordHandleNew(ScriptingObjectPtr)
{
    TestEventLog().push_back("handle new");
    return 77;
}

void RecordHandleFree(ScriptingGCHandle handle)
{
    TestEventLog().push_back("handle free " + std::to_string(handle));
}

void RecordSetCachedPtr(ScriptingObjectPtr, Object* native)
{
    TestEventLog().push_back(native ? "native pointer set" : "native pointer cleared");
}

const ScriptingObjectBridge kRecordingBridge = {&RecordHandleNew, &RecordHandleFree, &RecordSetCachedPtr};
}

RecordingScriptingBridge::RecordingScriptingBridge()
{
    SetScriptingObjectBridge(&kRecordingBridge);
}

RecordingScriptingBridge::~RecordingScriptingBridge()
{
    SetScriptingObjectBridge(nullptr);
}

// ---- Labelled frees ---------------------------------------------------------------------

namespace
{
std::mutex s_FreeLogLock;
std::vector<std::pair<const void*, MemLabelIdentifier>> s_FreeLog;
}

// LabeledFree(void*, int) as the linker sees it; the test program links with --wrap on it.
extern "C" void __real__Z11LabeledFreePvi(void* ptr, MemLabelIdentifier label);

extern "C" void __wrap__Z11LabeledFreePvi(void* ptr, MemLabelIdentifier label)
{
    {
        std::lock_guard<std::mutex> guard(s_FreeLogLock);
        if (s_FreeLog.size() < 100000)
            s_FreeLog.emplace_back(ptr, label);
    }
    __real__Z11LabeledFreePvi(ptr, label);
}

std::vector<MemLabelIdentifier> LabelsFreedAt(const void* address)
{
    std::lock_guard<std::mutex> guard(s_FreeLogLock);
    std::vector<MemLabelIdentifier> labels;
    for (const auto& entry : s_FreeLog)
        if (entry.first == address)
            labels.push_back(entry.second);
    return labels;
}

void ClearFreeLog()
{
    std::lock_guard<std::mutex> guard(s_FreeLogLock);
    s_FreeLog.clear();
}

// ---- Module set-up for the whole test program -------------------------------------------

void RegisterTransformTestClasses(); // Transform/Tests/TransformTestFixtures.cpp
void RegisterClass_TestNamedObject();
void RegisterManagerTestClasses();    // ManagerContextTests.cpp
void RegisterBehaviourTestClasses();  // BehaviourTestClasses.cpp
void RegisterGameObjectTestClasses(); // GameObjectTests.cpp
void RegisterCloneTestClasses();      // CloneTestClasses.cpp
namespace rules_test
{
void RegisterComponentRulesTestClasses(); // ComponentRulesTestClasses.cpp
}

namespace
{
void RegisterObjectModelTestClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_TestObject();
    RegisterClass_TestDerivedObject();
    RegisterClass_TestOtherObject();
    RegisterClass_TestAbstractObject();
    RegisterClass_NamedObject();
    RegisterTransformTestClasses();
    RegisterClass_TestNamedObject(); // NamedObjectTests.cpp
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterGameObjectTestClasses();
    RegisterManagerTestClasses();
    RegisterBehaviourTestClasses();
    RegisterCloneTestClasses();
    rules_test::RegisterComponentRulesTestClasses();
    RegisterClass_TimeManager(); // the delayed calls' clock
}

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.classRegistrations = {&RegisterObjectModelTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
}
