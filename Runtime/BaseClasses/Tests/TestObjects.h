#pragma once
// Shared fixtures of the object-model tests: a few registered test classes, a persistent manager
// that answers from a table and records its calls, a scripting bridge that records its calls,
// and the record of every labelled free (the test program wraps LabeledFree).

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PersistentManager.h"

// Everything the fixtures observed, in order ("forget 7 1", "event 2", "cleanup", ...).
std::vector<std::string>& TestEventLog();

class TestObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(TestObject, EditorExtension)
public:
    TestObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~TestObject() override;
    void CleanupBeforeDestroy() override;

    bool logLifecycle = false;
};

class TestDerivedObject : public TestObject
{
    QUELLIN_OBJECT_CLASS(TestDerivedObject, TestObject)
public:
    TestDerivedObject(MemLabelIdentifier label, ObjectCreationMode mode) : TestObject(label, mode) {}
};

class TestOtherObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(TestOtherObject, EditorExtension)
public:
    TestOtherObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

class TestAbstractObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(TestAbstractObject, EditorExtension)
public:
    TestAbstractObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

// Installs itself as the global persistent manager for its lifetime.
class RecordingPersistentManager : public PersistentManager
{
public:
    RecordingPersistentManager() { SetPersistentManager(this); }
    ~RecordingPersistentManager() override { SetPersistentManager(nullptr); }

    Object* LoadObject(int32_t instanceID) override;
    Object* LoadObjectLocked(int32_t instanceID) override;
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID) override;
    void LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID) override;
    void ForgetObject(int32_t instanceID, int32_t mode) override;
    Object* FindLoadedObjectLocked(int32_t instanceID) override;
    bool InstanceIDExistsOnDisk(int32_t instanceID) override;
    int32_t InstanceIDForPathAndLocalID(const char* path, int64_t localIdentifier) override;
    void LoadObjectsThreaded(const int32_t* instanceIDs, size_t count) override;
    int32_t LoadFileForStartup(const char* path) override;

    std::unordered_map<int32_t, Object*> loadable;                     // what "disk" holds
    std::map<std::pair<std::string, int64_t>, int32_t> pathIDs;        // (path, local id) -> instance id
    int32_t startupLoadResult = 0;                                     // LoadFileForStartup's answer
    std::unordered_map<int32_t, std::pair<int32_t, int64_t>> localIDs; // instance id -> (file, path)
    std::vector<std::string> calls;
};

// Installs a bridge that records its calls for its lifetime.
class RecordingScriptingBridge
{
public:
    RecordingScriptingBridge();
    ~RecordingScriptingBridge();
};

// Frees of one address seen since the last ClearFreeLog (the test program wraps LabeledFree).
std::vector<MemLabelIdentifier> LabelsFreedAt(const void* address);
void ClearFreeLog();
