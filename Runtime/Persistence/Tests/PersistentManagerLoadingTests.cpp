#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// An object with a value and a reference; what its reads saw is recorded for the tests.
class LoadTestObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(LoadTestObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    LoadTestObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void AwakeAfterLoad(int32_t mode) override;
    void AfterDataRead() override { afterDataRead = true; }

    int32_t m_Value = 0;
    PPtr<Object> m_Other;
    bool afterDataRead = false;
    // A behaviour's script as the bridge bound it before the read; 0 unbound.
    int32_t m_BoundScript = 0;

    struct Observed
    {
        std::vector<uint32_t> readFlags;        // flags of every read
        std::vector<std::string> awakes;        // "<class> <value>"
        bool dereferenceWhileReading = false;   // Resolve() the reference inside the read
        bool resolveLockedWhileReading = false; // the locked, queueing resolution instead
        // A behaviour read unbound resolves its script (its reference) inside the read, as the
        // engine's script behaviour does.
        bool unboundBehavioursResolveTheirScript = false;
        std::vector<Object*> resolvedWhileReading;
        int32_t destroyOnAwake = 0;            // identifier an awake destroys
        size_t resourceImageSizes[2] = {0, 0}; // "resG" and "res" seen by direct reads
    };
    static Observed observed;
};
LoadTestObject::Observed LoadTestObject::observed;

// Stand-ins with the class identifiers that decide the awake kinds.
class LoadTestGameObject : public LoadTestObject
{
    QUELLIN_OBJECT_CLASS(LoadTestGameObject, LoadTestObject)
public:
    LoadTestGameObject(MemLabelIdentifier label, ObjectCreationMode mode) : LoadTestObject(label, mode) {}
};
class LoadTestTransform : public LoadTestObject
{
    QUELLIN_OBJECT_CLASS(LoadTestTransform, LoadTestObject)
public:
    LoadTestTransform(MemLabelIdentifier label, ObjectCreationMode mode) : LoadTestObject(label, mode) {}
};
class LoadTestMaterial : public LoadTestObject
{
    QUELLIN_OBJECT_CLASS(LoadTestMaterial, LoadTestObject)
public:
    LoadTestMaterial(MemLabelIdentifier label, ObjectCreationMode mode) : LoadTestObject(label, mode) {}
};

// A script behaviour and a script, as the scripting bridge will tell them apart.
class LoadTestBehaviour : public LoadTestObject
{
    QUELLIN_OBJECT_CLASS(LoadTestBehaviour, LoadTestObject)
public:
    LoadTestBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : LoadTestObject(label, mode) {}
};
class LoadTestScript : public LoadTestObject
{
    QUELLIN_OBJECT_CLASS(LoadTestScript, LoadTestObject)
public:
    LoadTestScript(MemLabelIdentifier label, ObjectCreationMode mode) : LoadTestObject(label, mode) {}
};

// A value and a direct reference that only a LoadTestTransform may fill, stored as LoadTestObject
// is: a reference of another class reads as null, with the error logged.
class LoadTestLink : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(LoadTestLink, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    LoadTestLink(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Value = 0;
    DirectPPtr<LoadTestTransform> m_Link;
};

IMPLEMENT_OBJECT_CLASS(LoadTestObject, 362, "")
IMPLEMENT_OBJECT_CLASS(LoadTestLink, 363, "")
IMPLEMENT_OBJECT_CLASS(LoadTestBehaviour, 114, "")
IMPLEMENT_OBJECT_CLASS(LoadTestScript, 115, "")
IMPLEMENT_OBJECT_CLASS(LoadTestGameObject, 1, "")
IMPLEMENT_OBJECT_CLASS(LoadTestTransform, 4, "")
IMPLEMENT_OBJECT_CLASS(LoadTestMaterial, 21, "")

template<class TransferFunction>
void LoadTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Other);
    if constexpr (TransferFunction::IsReading())
    {
        observed.readFlags.push_back(transfer.GetFlags());
        if (observed.dereferenceWhileReading)
            observed.resolvedWhileReading.push_back(m_Other.Resolve());
        if (observed.resolveLockedWhileReading)
            observed.resolvedWhileReading.push_back(InstanceIDToObjectOrLoad(
                m_Other.GetInstanceID(), (transfer.GetFlags() & kPPtrTransferLoadWithLock) != 0));
        if (observed.unboundBehavioursResolveTheirScript && GetType() == TypeOf<LoadTestBehaviour>() &&
            m_BoundScript == 0)
            observed.resolvedWhileReading.push_back(m_Other.Resolve());
    }
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer<false>>)
        for (int i = 0; i < 2; ++i)
            if (ResourceImage* image = transfer.GetCachedReader().GetResourceImage(i))
                observed.resourceImageSizes[i] = image->GetSize();
}

IMPLEMENT_OBJECT_SERIALIZE(LoadTestObject)

template<class TransferFunction>
void LoadTestLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Link);
}

IMPLEMENT_OBJECT_SERIALIZE(LoadTestLink)

void LoadTestObject::AwakeAfterLoad(int32_t mode)
{
    observed.awakes.push_back(std::string(GetType()->className) + " " + std::to_string(m_Value));
    if (observed.destroyOnAwake != 0)
    {
        Object* victim = Object::IDToPointer(observed.destroyOnAwake);
        observed.destroyOnAwake = 0;
        Object::Destroy(victim);
    }
}

void RegisterPersistentManagerTestClasses()
{
    RegisterClass_LoadTestObject();
    RegisterClass_LoadTestLink();
    RegisterClass_LoadTestGameObject();
    RegisterClass_LoadTestTransform();
    RegisterClass_LoadTestMaterial();
    RegisterClass_LoadTestBehaviour();
    RegisterClass_LoadTestScript();
}

namespace
{
const int32_t kUnregisteredClassID = 9999;

struct StoredObject
{
    int64_t pathID;
    int32_t classID;
    int32_t value;
    int32_t fileID;           // of the reference
    int64_t targetPathID;     // 0: no reference
    int64_t scriptPathID = 0; // a script behaviour's script; 0 none
    int32_t scriptFileID = 0; // the file of the script (0: the same file)
};

// The binary form of LoadTestObject: value, then the reference's file id and path id.
std::vector<uint8_t> Bytes(const StoredObject& object)
{
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), &object.value, 4);
    std::memcpy(bytes.data() + 4, &object.fileID, 4);
    std::memcpy(bytes.data() + 8, &object.targetPathID, 8);
    return bytes;
}

bool Contains(const std::vector<std::string>& messages, const std::string& text)
{
    for (const std::string& message : messages)
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

class PathNamePersistentManagerLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        CreateAsyncReadManager();
        LoadTestObject::observed = LoadTestObject::Observed();
        folder = std::filesystem::temp_directory_path() / ("pm_load_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        manager = std::make_unique<PathNamePersistentManager>();
        SetPersistentManager(manager.get());
    }
    void TearDown() override
    {
        // Loaded objects go before the manager, the manager before the file system.
        for (int32_t id : loaded)
            Object::Destroy(Object::IDToPointer(id));
        SetPersistentManager(nullptr);
        manager.reset();
        DestroyAsyncReadManager();
        DestroyFileSystem();
        std::filesystem::remove_all(folder);
    }

    std::string Write(const char* name, const std::vector<StoredObject>& objects,
                      const std::vector<std::string>& externals = {})
    {
        SerializedFileWriter writer;
        for (const StoredObject& object : objects)
        {
            const std::vector<uint8_t> bytes = Bytes(object);
            const int16_t script =
                object.scriptPathID != 0 ? writer.AddScriptType(object.scriptFileID, object.scriptPathID) : -1;
            writer.AddRawObject(object.pathID, object.classID, bytes.data(), bytes.size(), nullptr, script);
        }
        for (const std::string& external : externals)
            writer.AddExternal(external.c_str(), GUID(), 0);
        const std::string path = (folder / name).string();
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        return path;
    }

    // Reads `locals` and the unproducible object 7 as one contiguous block, which fails for object
    // 7 only; `asked` and `ids` list them in that order. Gives what was logged.
    std::vector<std::string> ReadBlockWithUnproducible(const std::string& path, const std::vector<int64_t>& locals,
                                                       std::vector<int64_t>& asked, std::vector<int32_t>& ids)
    {
        asked = locals;
        asked.push_back(7);
        ids.assign(asked.size(), 0);
        LogRecorder log;
        EXPECT_FALSE(manager->ReadObjectsForPreload(path.c_str(), asked.data(), ids.data(),
                                                    static_cast<int32_t>(asked.size()),
                                                    PathNamePersistentManager::kPreloadContiguousRange, nullptr));
        return log.Messages();
    }

    // An identifier whose object the test destroys at the end.
    LoadTestObject* Loaded(int32_t id)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr)
            loaded.push_back(id);
        return static_cast<LoadTestObject*>(object);
    }

    std::filesystem::path folder;
    std::unique_ptr<PathNamePersistentManager> manager;
    std::vector<int32_t> loaded;
};

TEST_F(PathNamePersistentManagerLoadTest, StartupLoadReadsItsFileAndOpensExternalsOnDemand)
{
    const std::string pathB = Write("b.assets", {{5, 362, 50, 0, 0}, {7, 362, 70, 0, 0}});
    // A names B in upper case, as a file written elsewhere may.
    const std::string upperB = (folder / "B.ASSETS").string();
    const std::string pathA = Write("a.assets", {{1, 362, 10, 0, 2}, {2, 362, 20, 1, 5}}, {upperB});
    for (const char* suffix : {"resG", "res"})
    {
        std::vector<char> bytes(std::string(suffix) == "resG" ? 3 : 5, 'x');
        FILE* file = std::fopen((pathA + suffix).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    const int32_t indexB = manager->InsertPathName(pathB, true);
    LogRecorder log;

    ASSERT_EQ(manager->LoadFileForStartup(pathA.c_str()), 0);
    LoadTestObject* first = Loaded(2);
    LoadTestObject* second = Loaded(4);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_Value, 10);
    EXPECT_EQ(second->m_Value, 20);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_TRUE(first->afterDataRead);
    EXPECT_EQ(first->m_Other.GetInstanceID(), 4);
    EXPECT_EQ(LoadTestObject::observed.resourceImageSizes[0], 3u);
    EXPECT_EQ(LoadTestObject::observed.resourceImageSizes[1], 5u);
    EXPECT_EQ(manager->GetQueuedCount(), 0u);

    // The reference into B only names it; B opens when it is dereferenced.
    EXPECT_FALSE(manager->IsFileOpen(pathB.c_str()));
    int32_t pathIndex;
    int64_t localID;
    ASSERT_TRUE(manager->InstanceIDToFileAndLocalID(second->m_Other.GetInstanceID(), pathIndex, localID));
    EXPECT_EQ(pathIndex, indexB);
    EXPECT_EQ(localID, 5);
    Object* inB = second->m_Other.Resolve();
    ASSERT_NE(inB, nullptr);
    Loaded(inB->GetInstanceID());
    EXPECT_EQ(static_cast<LoadTestObject*>(inB)->m_Value, 50);
    EXPECT_TRUE(manager->IsFileOpen(pathB.c_str()));
    EXPECT_EQ(Object::IDToPointer(manager->InstanceIDForPathAndLocalID(pathB.c_str(), 7)), nullptr);

    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    for (uint32_t flags : LoadTestObject::observed.readFlags)
        EXPECT_NE(flags & kPPtrTransferLoadWithLock, 0u);
    EXPECT_EQ(LoadTestObject::observed.readFlags.size(), 3u);
}

TEST_F(PathNamePersistentManagerLoadTest, DereferenceOfAQueuedObjectIntegratesOnlyThatObject)
{
    std::vector<StoredObject> objects;
    for (int64_t local = 1; local <= 200; ++local)
        objects.push_back({local, 362, static_cast<int32_t>(local), 0, 0});
    const std::string path = Write("preload.assets", objects);
    std::vector<int32_t> ids;
    for (int64_t local = 1; local <= 200; ++local)
        ids.push_back(manager->InstanceIDForPathAndLocalID(path.c_str(), local));
    const int32_t target = ids[150];

    std::atomic<bool> done{false};
    bool nothingRead = true;
    std::thread preload([&] {
        nothingRead = manager->ReadObjectsForPreload(path.c_str(), nullptr, nullptr, -1, 0, nullptr);
        done.store(true);
    });
    // The main thread dereferences as soon as the object waits read; never before, or it would
    // load (and integrate) the whole queue itself.
    Object* integrated = nullptr;
    while (!done.load() && integrated == nullptr)
        if (manager->FindCompletedQueuedObject(target) != nullptr)
            integrated = manager->LoadObject(target);
    preload.join();
    if (integrated == nullptr)
        integrated = manager->LoadObject(target);

    EXPECT_FALSE(nothingRead);
    ASSERT_NE(integrated, nullptr);
    EXPECT_EQ(Loaded(target), integrated);
    EXPECT_EQ(static_cast<LoadTestObject*>(integrated)->m_Value, 151);
    EXPECT_EQ(LoadTestObject::observed.awakes, std::vector<std::string>{"LoadTestObject 151"});
    EXPECT_EQ(manager->GetQueuedCount(), 199u);
    for (int32_t id : ids)
        if (id != target)
        {
            EXPECT_EQ(Object::IDToPointer(id), nullptr);
        }

    manager->IntegrateAllQueued();
    for (int32_t id : ids)
        EXPECT_NE(Loaded(id), nullptr);
    EXPECT_EQ(LoadTestObject::observed.awakes.size(), 200u);
}

// A loader that saw no registered object, then asks for it after another thread integrated it,
// gets the integrated object: never a second copy under the same identifier (the copy would leak
// once the registry kept only one of them).
TEST_F(PathNamePersistentManagerLoadTest, AskingForAnObjectIntegratedMeanwhileGivesTheIntegratedOne)
{
    const std::string path = Write("integrated.assets", {{1, 362, 11, 0, 0}, {2, 362, 22, 0, 0}});
    const int32_t first = manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
    const int32_t second = manager->InstanceIDForPathAndLocalID(path.c_str(), 2);

    Object* queued = manager->LoadAndQueue(first);
    ASSERT_NE(queued, nullptr);
    ASSERT_TRUE(manager->TryIntegrateQueuedObject(first));
    EXPECT_EQ(Loaded(first), queued);

    EXPECT_EQ(manager->LoadAndQueue(first), queued);
    EXPECT_EQ(manager->GetQueuedCount(), 0u);

    // The same through the batch reader: only the object not loaded yet is queued.
    EXPECT_FALSE(manager->ReadObjectsForPreload(path.c_str(), nullptr, nullptr, -1, 0, nullptr));
    EXPECT_EQ(manager->FindQueuedObject(first), nullptr);
    EXPECT_NE(manager->FindQueuedObject(second), nullptr);
    manager->IntegrateAllQueued();
    ASSERT_NE(Loaded(second), nullptr);
    EXPECT_EQ(Object::IDToPointer(first), queued);
    EXPECT_EQ(LoadTestObject::observed.awakes, (std::vector<std::string>{"LoadTestObject 11", "LoadTestObject 22"}));
}

TEST_F(PathNamePersistentManagerLoadTest, DereferenceInsideAReadIsRefusedButLockedResolutionQueues)
{
    struct Case
    {
        const char* name;
        bool plainDereference;
        bool refused;
    };
    const Case cases[] = {{"plain dereference", true, true}, {"locked resolution", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path =
            Write((std::string(c.name) + ".assets").c_str(), {{1, 362, 1, 0, 2}, {2, 362, 2, 0, 0}});
        LoadTestObject::observed = LoadTestObject::Observed();
        LoadTestObject::observed.dereferenceWhileReading = c.plainDereference;
        LoadTestObject::observed.resolveLockedWhileReading = !c.plainDereference;
        LogRecorder log;
        const int32_t id = manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
        Object* object = manager->LoadObject(id);
        ASSERT_NE(object, nullptr);
        Loaded(id);
        LoadTestObject::observed.dereferenceWhileReading = false;
        LoadTestObject::observed.resolveLockedWhileReading = false;

        ASSERT_FALSE(LoadTestObject::observed.resolvedWhileReading.empty());
        Object* seen = LoadTestObject::observed.resolvedWhileReading.front();
        EXPECT_EQ(seen == nullptr, c.refused);
        EXPECT_EQ(Contains(log.Messages(), "Recursive Serialization is not supported. You can't dereference a PPtr "
                                           "while loading. (Constructors of script classes may not load objects "
                                           "either. See stacktrace.)"),
                  c.refused);
        // The queued reference is read and integrated with the first; the refused one is not.
        LoadTestObject* other = Loaded(static_cast<LoadTestObject*>(object)->m_Other.GetInstanceID());
        EXPECT_EQ(other == nullptr, c.refused);
        if (!c.refused)
        {
            EXPECT_EQ(seen, other);
            EXPECT_EQ(other->m_Value, 2);
        }
        for (uint32_t flags : LoadTestObject::observed.readFlags)
            EXPECT_NE(flags & kPPtrTransferLoadWithLock, 0u);
        EXPECT_EQ(manager->GetQueuedCount(), 0u);
    }
}

TEST_F(PathNamePersistentManagerLoadTest, AwakeFollowsKindOrderAndSkipsObjectsDestroyedOnTheWay)
{
    struct Case
    {
        const char* name;
        bool gameObjectDestroysMaterial;
        std::vector<std::string> awakes;
    };
    const Case cases[] = {
        {"all awake", false, {"LoadTestGameObject 3", "LoadTestTransform 2", "LoadTestMaterial 1", "LoadTestObject 4"}},
        {"material destroyed", true, {"LoadTestGameObject 3", "LoadTestTransform 2", "LoadTestObject 4"}},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Write(("kinds" + std::to_string(run++) + ".assets").c_str(),
                                       {{1, 21, 1, 0, 0}, {2, 4, 2, 0, 0}, {3, 1, 3, 0, 0}, {4, 362, 4, 0, 0}});
        LoadTestObject::observed = LoadTestObject::Observed();
        const int32_t material = manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
        if (c.gameObjectDestroysMaterial)
            LoadTestObject::observed.destroyOnAwake = material;
        ASSERT_EQ(manager->LoadFileForStartup(path.c_str()), 0);
        EXPECT_EQ(LoadTestObject::observed.awakes, c.awakes);
        EXPECT_EQ(Object::IDToPointer(material) == nullptr, c.gameObjectDestroysMaterial);
        for (int64_t local = 1; local <= 4; ++local)
            Loaded(manager->InstanceIDForPathAndLocalID(path.c_str(), local));
        EXPECT_EQ(manager->GetQueuedCount(), 0u);
    }
}

TEST_F(PathNamePersistentManagerLoadTest, DestroyedObjectKeepsItsFileAndIsNotReadAgain)
{
    const std::string pathA = Write("keep.assets", {{1, 362, 1, 0, 0}, {2, 362, 2, 0, 0}});
    const std::string pathB = Write("drop.assets", {{1, 362, 1, 0, 0}});
    ASSERT_EQ(manager->LoadFileForStartup(pathA.c_str()), 0);
    ASSERT_EQ(manager->LoadFileForStartup(pathB.c_str()), 0);
    const int32_t destroyed = manager->InstanceIDForPathAndLocalID(pathA.c_str(), 1);
    Loaded(manager->InstanceIDForPathAndLocalID(pathA.c_str(), 2));
    Loaded(manager->InstanceIDForPathAndLocalID(pathB.c_str(), 1));
    ASSERT_NE(Object::IDToPointer(destroyed), nullptr);

    Object::Destroy(Object::IDToPointer(destroyed)); // forgets it with mode 1
    manager->UnloadUnusedFiles();
    EXPECT_TRUE(manager->IsFileOpen(pathA.c_str()));
    EXPECT_FALSE(manager->IsFileOpen(pathB.c_str()));

    const int32_t again = manager->InstanceIDForPathAndLocalID(pathA.c_str(), 1);
    EXPECT_NE(again, destroyed);
    EXPECT_EQ(manager->LoadObject(again), nullptr);
    EXPECT_EQ(manager->LoadObject(destroyed), nullptr);
    // The other file opens again on demand.
    const int32_t inB = manager->InstanceIDForPathAndLocalID(pathB.c_str(), 1);
    EXPECT_NE(Object::IDToPointer(inB), nullptr);
}

TEST_F(PathNamePersistentManagerLoadTest, AnUnloadedAssetLoadsAgainUnderItsIdentifierAfterItsFileClosed)
{
    // A manager that holds an asset by identifier (the shader list of the script mapper) must
    // find it again after a scene change unloaded it and closed its file; a destroyed one not.
    struct Case
    {
        const char* name;
        bool viaBatch; // the unused-asset collector's batch, else one asset's unload
    };
    int run = 0;
    for (const Case& c : {Case{"one asset", false}, Case{"the collector's batch", true}})
    {
        SCOPED_TRACE(c.name);
        const std::string path = Write(("unload" + std::to_string(run++) + ".assets").c_str(), {{1, 362, 7, 0, 0}});
        const int32_t id = manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
        ASSERT_NE(manager->LoadObject(id), nullptr);
        if (c.viaBatch)
            BatchUnloadByInstanceIDs(&id, 1);
        else
            Object::UnloadByInstanceID(id);
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
        manager->UnloadUnusedFiles();
        EXPECT_FALSE(manager->IsFileOpen(path.c_str()));

        EXPECT_EQ(manager->InstanceIDForPathAndLocalID(path.c_str(), 1), id) << "the same identifier";
        Object* again = manager->LoadObject(id);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetInstanceID(), id);
        Object::Destroy(again);
        EXPECT_EQ(manager->LoadObject(id), nullptr) << "destroyed, it stays gone";
    }
}

TEST_F(PathNamePersistentManagerLoadTest, AManagersReferencesIntoASharedFileResolveAfterAllFilesWereClosed)
{
    // The managers' file refers to two objects of the shared file (the interface shaders): one
    // never loaded before the scene change, one loaded and freed by it. After the change's
    // unused-files unload closed both files, each reference still loads its object under the
    // identifier the manager holds.
    struct Case
    {
        const char* name;
        int unload; // 0: never loaded, 1: loaded and unloaded singly, 2: by the collector's batch
    };
    const Case cases[] = {{"never loaded", 0}, {"unloaded singly", 1}, {"unloaded by the collector", 2}};
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        const std::string shared = Write(("shared" + suffix + ".assets").c_str(), {{1, 362, 11, 0, 0}});
        const std::string managers = Write(("managers" + suffix + ".assets").c_str(), {{1, 362, 1, 1, 1}}, {shared});
        ASSERT_EQ(manager->LoadFileForStartup(managers.c_str()), 0);
        LoadTestObject* holder = Loaded(manager->InstanceIDForPathAndLocalID(managers.c_str(), 1));
        ASSERT_NE(holder, nullptr);
        const int32_t id = holder->m_Other.GetInstanceID();
        ASSERT_NE(id, 0);
        if (c.unload != 0)
        {
            ASSERT_NE(holder->m_Other.Resolve(), nullptr);
            if (c.unload == 1)
                Object::UnloadByInstanceID(id);
            else
                BatchUnloadByInstanceIDs(&id, 1);
            ASSERT_EQ(Object::IDToPointer(id), nullptr);
        }
        manager->UnloadUnusedFiles();
        EXPECT_FALSE(manager->IsFileOpen(shared.c_str()));
        EXPECT_FALSE(manager->IsFileOpen(managers.c_str()));

        EXPECT_TRUE(manager->InstanceIDExistsOnDisk(id));
        Object* target = holder->m_Other.Resolve();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetInstanceID(), id);
        EXPECT_EQ(static_cast<LoadTestObject*>(target)->m_Value, 11);
        EXPECT_EQ(manager->InstanceIDForPathAndLocalID(shared.c_str(), 1), id);
        Loaded(id);
    }
}

TEST_F(PathNamePersistentManagerLoadTest, FilesThatChangeAfterOpeningGiveErrorsAndNoObjects)
{
    // Large enough that the last objects lie blocks beyond what opening the file reads.
    std::vector<StoredObject> objects;
    for (int64_t local = 1; local <= 2000; ++local)
        objects.push_back({local, 362, static_cast<int32_t>(local), 0, 0});
    struct Case
    {
        const char* name;
        bool truncate; // else the file is deleted and the reader's handle dropped
        const char* message;
    };
    const Case cases[] = {{"truncated", true, "Failed to read file"}, {"deleted", false, "Could not open file"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Write((std::string(c.name) + ".assets").c_str(), objects);
        const int32_t last = manager->InstanceIDForPathAndLocalID(path.c_str(), 2000);
        manager->Lock();
        ASSERT_NE(manager->OpenSerializedFile(manager->InsertPathName(path, false)).file, nullptr);
        manager->Unlock();
        if (c.truncate)
        {
            std::filesystem::resize_file(path, 8192);
        }
        else
        {
            std::filesystem::remove(path);
            AsyncReadCloseFile(path);
        }
        LogRecorder log;
        EXPECT_EQ(manager->LoadObject(last), nullptr);
        EXPECT_EQ(Object::IDToPointer(last), nullptr);
        EXPECT_EQ(manager->GetQueuedCount(), 0u);
        EXPECT_TRUE(Contains(log.Messages(), c.message));
        int32_t ids[1] = {last};
        manager->LoadObjectsThreaded(ids, 1);
        EXPECT_EQ(manager->GetQueuedCount(), 0u);
    }

    // A file that is gone before it is first opened: the load error names it.
    const std::string gone = (folder / "gone.assets").string();
    const int32_t id = manager->InstanceIDForPathAndLocalID(gone.c_str(), 1);
    EXPECT_EQ(manager->LoadObject(id), nullptr);
    EXPECT_EQ(manager->GetLoadError(gone.c_str()), "Unknown error occurred while loading '" + gone + "'.");
}

TEST_F(PathNamePersistentManagerLoadTest, UnproducibleClassIsReportedWithItsStoredIdentifier)
{
    const std::string path = Write("unknown.assets", {{1, kUnregisteredClassID, 1, 0, 0}, {2, 362, 2, 0, 0}});
    LogRecorder log;
    EXPECT_EQ(manager->LoadFileForStartup(path.c_str()), 0);
    EXPECT_EQ(manager->LoadObject(manager->InstanceIDForPathAndLocalID(path.c_str(), 1)), nullptr);
    EXPECT_TRUE(Contains(log.Messages(), "Could not produce class with ID 9999.\nThis could be caused by a class being "
                                         "stripped from the build even though it is needed."));
    EXPECT_NE(Loaded(manager->InstanceIDForPathAndLocalID(path.c_str(), 2)), nullptr);
}

TEST_F(PathNamePersistentManagerLoadTest, ContiguousRangeGivesComputedIdentifiersOnlyWhenTheyFit)
{
    const std::string small = Write("small.assets", {{1, 362, 1, 0, 3}, {3, 362, 3, 0, 0}});
    const std::string again = Write("again.assets", {{1, 362, 1, 0, 0}, {2, 362, 2, 0, 0}});
    const int64_t huge = int64_t(1) << 40;
    const std::string large = Write("large.assets", {{1, 362, 1, 0, 0}, {huge, 362, 2, 0, 1}});
    manager->InstanceIDForPathAndLocalID("elsewhere", 1); // the counter is at 2

    const int64_t smallLocals[] = {1, 3};
    int32_t smallIDs[2] = {};
    EXPECT_FALSE(manager->ReadObjectsForPreload(small.c_str(), smallLocals, smallIDs, 2,
                                                PathNamePersistentManager::kPreloadContiguousRange, nullptr));
    EXPECT_EQ(smallIDs[0], 4 + 2 * 1);
    EXPECT_EQ(smallIDs[1], 4 + 2 * 3);
    // The reference inside the file is computed the same way.
    EXPECT_EQ(static_cast<LoadTestObject*>(manager->FindQueuedObject(smallIDs[0]))->m_Other.GetInstanceID(),
              smallIDs[1]);
    EXPECT_FALSE(manager->FindQueuedObject(smallIDs[0])->IsPersistent());

    int32_t againIDs[2] = {};
    const int64_t againLocals[] = {1, 2};
    manager->ReadObjectsForPreload(again.c_str(), againLocals, againIDs, 2,
                                   PathNamePersistentManager::kPreloadContiguousRange, nullptr);
    EXPECT_GT(againIDs[0], smallIDs[1]);
    EXPECT_EQ(againIDs[1], againIDs[0] + 2);

    // Too large for first + 2 x local identifier: still one fresh block, numbered by rank, the
    // objects as little persistent as the small ones and known to no identifier map afterwards.
    int32_t largeIDs[2] = {};
    const int64_t largeLocals[] = {huge, 1};
    manager->ReadObjectsForPreload(large.c_str(), largeLocals, largeIDs, 2,
                                   PathNamePersistentManager::kPreloadContiguousRange, nullptr);
    EXPECT_EQ(largeIDs[1], againIDs[1] + 2);
    EXPECT_EQ(largeIDs[0], againIDs[1] + 4);
    EXPECT_EQ(static_cast<LoadTestObject*>(manager->FindQueuedObject(largeIDs[0]))->m_Other.GetInstanceID(),
              largeIDs[1]);
    for (int i = 0; i < 2; ++i)
    {
        int32_t pathIndex;
        int64_t localID;
        EXPECT_FALSE(manager->InstanceIDToFileAndLocalID(largeIDs[i], pathIndex, localID));
        ASSERT_NE(manager->FindQueuedObject(largeIDs[i]), nullptr);
        EXPECT_FALSE(manager->FindQueuedObject(largeIDs[i])->IsPersistent());
    }
    // A second read of the same file gives new objects, not the ones already read.
    int32_t largeAgainIDs[2] = {};
    manager->ReadObjectsForPreload(large.c_str(), largeLocals, largeAgainIDs, 2,
                                   PathNamePersistentManager::kPreloadContiguousRange, nullptr);
    EXPECT_GT(largeAgainIDs[1], largeIDs[0]);
    EXPECT_NE(manager->FindQueuedObject(largeAgainIDs[0]), nullptr);
    EXPECT_EQ(manager->GetQueuedCount(), 8u);
    manager->IntegrateAllQueued();
    for (const int32_t* ids : {smallIDs, againIDs, largeIDs, largeAgainIDs})
        for (int i = 0; i < 2; ++i)
            EXPECT_NE(Loaded(ids[i]), nullptr);
}

// A block large enough for the rank index and for being produced ahead of its reads, with
// identifiers scattered as hashes of paths: every object gets first + 2 x its rank, and every
// reference (forward, backward, to itself, to an identifier the block does not list, to an
// object that cannot be produced) reads as it does when the block is small.
TEST_F(PathNamePersistentManagerLoadTest, LargeRankedBlockNumbersAndResolvesLikeASmallOne)
{
    const auto scattered = [](int64_t n) {
        uint64_t x = static_cast<uint64_t>(n) * 0x9E3779B97F4A7C15ull + 12345;
        x ^= x >> 29;
        return static_cast<int64_t>(x & 0x3fffffffffffffffull) + 1;
    };
    for (const int count : {40, 3000})
    {
        SCOPED_TRACE(count);
        std::vector<StoredObject> objects;
        std::vector<int64_t> locals;
        for (int i = 0; i < count; ++i)
            locals.push_back(scattered(i));
        const int64_t unlisted = scattered(count); // stored, but not asked for
        for (int i = 0; i < count; ++i)
        {
            int64_t target = locals[(i * 7 + 3) % count];
            if (i % 5 == 0)
                target = locals[i];
            else if (i % 11 == 0)
                target = unlisted;
            else if (i % 13 == 0)
                target = 999; // in no table
            objects.push_back({locals[i], 362, i, 0, target});
        }
        objects.push_back({unlisted, 362, -1, 0, 0});
        objects.push_back({7, kUnregisteredClassID, 0, 0, 0});
        objects[1].targetPathID = 7;
        const std::string path = Write(("ranked" + std::to_string(count) + ".assets").c_str(), objects);

        std::vector<int64_t> asked;
        std::vector<int32_t> ids;
        const std::vector<std::string> messages = ReadBlockWithUnproducible(path, locals, asked, ids);
        EXPECT_EQ(std::count(messages.begin(), messages.end(),
                             std::string("Could not produce class with ID 9999.\nThis could be caused by a class "
                                         "being stripped from the build even though it is needed. Try disabling "
                                         "'Strip Engine Code' in Player Settings.")),
                  1);

        std::vector<int64_t> sorted = asked;
        std::sort(sorted.begin(), sorted.end());
        const auto rank = [&sorted](int64_t local) {
            return int32_t(std::lower_bound(sorted.begin(), sorted.end(), local) - sorted.begin());
        };
        const int32_t base = ids[0] - 2 * rank(locals[0]);
        for (size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ(ids[i], base + 2 * rank(asked[i]));
        EXPECT_EQ(manager->FindQueuedObject(ids.back()), nullptr);

        for (int i = 0; i < count; ++i)
        {
            auto* object = static_cast<LoadTestObject*>(manager->FindQueuedObject(ids[i]));
            ASSERT_NE(object, nullptr);
            ASSERT_EQ(object->m_Value, i);
            const int32_t target = object->m_Other.GetInstanceID();
            if (i == 1)
                EXPECT_EQ(target, ids.back()); // a listed object that could not be produced
            else if (i % 5 == 0)
                EXPECT_EQ(target, ids[i]);
            else if (i % 11 == 0 || i % 13 == 0)
            {
                // Outside the block: an identifier of the maps.
                int32_t pathIndex;
                int64_t local;
                ASSERT_TRUE(manager->InstanceIDToFileAndLocalID(target, pathIndex, local));
                EXPECT_EQ(local, i % 11 == 0 ? unlisted : 999);
            }
            else
                EXPECT_EQ(target, ids[(i * 7 + 3) % count]);
        }
        manager->IntegrateAllQueued();
        for (int i = 0; i < count; ++i)
        {
            LoadTestObject* object = Loaded(ids[i]);
            ASSERT_NE(object, nullptr);
            EXPECT_TRUE(object->afterDataRead);
        }
    }
}

// A ranked block asked for in ascending order (as a scene asks for its file, stored in that order)
// is numbered without a sort; in any order, with repeats or not, every object gets first + 2 x its
// rank, its reference the same numbering, and the next block starts right after the last rank.
TEST_F(PathNamePersistentManagerLoadTest, RankedBlockIsNumberedByRankInWhateverOrderItIsAskedFor)
{
    const auto scattered = [](int64_t n) {
        uint64_t x = static_cast<uint64_t>(n) * 0x9E3779B97F4A7C15ull + 4321;
        x ^= x >> 29;
        return static_cast<int64_t>(x & 0x3fffffffffffffffull) + 1;
    };
    enum Order
    {
        kAscending,
        kDescending,
        kShuffled,
        kAscendingWithARepeat
    };
    for (const int count : {40, 3000})
    {
        std::vector<int64_t> locals;
        for (int i = 0; i < count; ++i)
            locals.push_back(scattered(i));
        std::vector<StoredObject> objects;
        for (int i = 0; i < count; ++i)
            objects.push_back({locals[i], 362, i, 0, locals[(i * 7 + 3) % count]});
        const std::string path = Write(("order" + std::to_string(count) + ".assets").c_str(), objects);
        std::vector<int64_t> sorted = locals;
        std::sort(sorted.begin(), sorted.end());
        const auto rank = [&sorted](int64_t local) {
            return int32_t(std::lower_bound(sorted.begin(), sorted.end(), local) - sorted.begin());
        };

        int32_t nextFirst = 0;
        for (const Order order : {kAscending, kDescending, kShuffled, kAscendingWithARepeat})
        {
            SCOPED_TRACE(testing::Message() << count << " objects, order " << order);
            std::vector<int64_t> asked = sorted;
            if (order == kDescending)
                std::reverse(asked.begin(), asked.end());
            else if (order == kShuffled)
                std::shuffle(asked.begin(), asked.end(), std::mt19937(count));
            else if (order == kAscendingWithARepeat)
                asked.insert(asked.begin() + count / 2, asked[count / 2]);
            std::vector<int32_t> ids(asked.size(), 0);
            ASSERT_FALSE(manager->ReadObjectsForPreload(path.c_str(), asked.data(), ids.data(),
                                                        static_cast<int32_t>(asked.size()),
                                                        PathNamePersistentManager::kPreloadContiguousRange, nullptr));
            const int32_t first = ids[0] - 2 * rank(asked[0]);
            if (nextFirst != 0)
            {
                EXPECT_EQ(first, nextFirst);
            }
            nextFirst = first + 2 * count;
            for (size_t i = 0; i < asked.size(); ++i)
                ASSERT_EQ(ids[i], first + 2 * rank(asked[i])) << i;
            for (int i = 0; i < count; ++i)
            {
                auto* object = static_cast<LoadTestObject*>(manager->FindQueuedObject(first + 2 * rank(locals[i])));
                ASSERT_NE(object, nullptr);
                EXPECT_EQ(object->m_Value, i);
                EXPECT_EQ(object->m_Other.GetInstanceID(), first + 2 * rank(locals[(i * 7 + 3) % count]));
            }
            manager->IntegrateAllQueued();
            for (int i = 0; i < count; ++i)
                ASSERT_NE(Loaded(first + 2 * i), nullptr);
        }
    }
}

// Direct references of a ranked block take the class kept beside the rank instead of reading
// their targets; they must read as they do in a block too small for the index: a reference of the
// class or a subclass holds its target, one of a base or other class reads as null with the error
// logged, and so does one to an object that could not be produced.
TEST_F(PathNamePersistentManagerLoadTest, LargeRankedBlockChecksDirectReferencesLikeASmallOne)
{
    const auto scattered = [](int64_t n) {
        uint64_t x = static_cast<uint64_t>(n) * 0xD6E8FEB86659FD93ull + 777;
        x ^= x >> 31;
        return static_cast<int64_t>(x & 0x3fffffffffffffffull) + 1;
    };
    // Object i: a link (its class is 363), a transform (4), a plain object (362, the transform's
    // base) or a game object (1), in turn.
    const int32_t classes[] = {363, 4, 362, 1};
    for (const int count : {40, 3000})
    {
        SCOPED_TRACE(count);
        std::vector<int64_t> locals;
        for (int i = 0; i < count; ++i)
            locals.push_back(scattered(i));
        std::vector<StoredObject> objects;
        for (int i = 0; i < count; ++i)
        {
            // Links point at every kind in turn; i % 16 == 4 points at the unproducible object.
            const int64_t target = i % 16 == 4 ? 7 : locals[(i * 5 + 1 + i / 4) % count];
            objects.push_back({locals[i], classes[i % 4], i, 0, target});
        }
        objects.push_back({7, kUnregisteredClassID, 0, 0, 0});
        const std::string path = Write(("links" + std::to_string(count) + ".assets").c_str(), objects);

        std::vector<int64_t> asked;
        std::vector<int32_t> ids;
        const std::vector<std::string> messages = ReadBlockWithUnproducible(path, locals, asked, ids);

        size_t mismatches = 0;
        for (int i = 0; i < count; i += 4)
        {
            auto* link = static_cast<LoadTestLink*>(manager->FindQueuedObject(ids[i]));
            ASSERT_NE(link, nullptr);
            ASSERT_EQ(link->m_Value, i);
            if (i % 16 == 4)
            {
                EXPECT_EQ(link->m_Link.Get(), nullptr);
                continue;
            }
            const int target = (i * 5 + 1 + i / 4) % count;
            Object* stored = manager->FindQueuedObject(ids[target]);
            ASSERT_NE(stored, nullptr);
            if (classes[target % 4] == 4)
            {
                EXPECT_EQ(link->m_Link.Get(), stored);
            }
            else
            {
                EXPECT_EQ(link->m_Link.Get(), nullptr);
                ++mismatches;
                EXPECT_TRUE(Contains(
                    messages, "The object " + std::to_string(ids[target]) + " of class " + stored->GetClassName() +
                                  " is referenced as LoadTestTransform; the reference reads as null."));
            }
        }
        EXPECT_GT(mismatches, 0u);
        manager->IntegrateAllQueued();
        for (int i = 0; i < count; ++i)
            EXPECT_NE(Loaded(ids[i]), nullptr);
    }
}

TEST_F(PathNamePersistentManagerLoadTest, ThreadedLoadSkipsLoadedObjectsAndReportsProgress)
{
    const std::string path = Write("batch.assets", {{1, 362, 1, 0, 0}, {2, 362, 2, 0, 0}, {3, 362, 3, 0, 0}});
    int32_t ids[4];
    for (int64_t local = 1; local <= 3; ++local)
        ids[local - 1] = manager->InstanceIDForPathAndLocalID(path.c_str(), local);
    ids[3] = 0;
    ASSERT_NE(manager->LoadObject(ids[0]), nullptr); // registered
    Loaded(ids[0]);
    ASSERT_NE(manager->GetObjectOrQueue(ids[1]), nullptr); // queued, not read
    EXPECT_FALSE(static_cast<LoadTestObject*>(manager->FindQueuedObject(ids[1]))->afterDataRead);

    int32_t filtered[4] = {ids[0], ids[1], ids[2], 0};
    manager->FilterLoadedIDs(filtered, 4);
    EXPECT_EQ(filtered[0], 0);
    EXPECT_EQ(filtered[1], 0);
    EXPECT_EQ(filtered[2], ids[2]);

    std::vector<int32_t> notified;
    const LoadProgress::CallbackEntry callback = {[](Object* object, void* user) {
                                                      static_cast<std::vector<int32_t>*>(user)->push_back(
                                                          object->GetInstanceID());
                                                  },
                                                  &notified};
    float progressOut = -1.0f;
    LoadProgress progress;
    progress.progressOut = &progressOut;
    progress.weight = 0.5f;
    progress.total = 4.0f;
    progress.callbacks = &callback;
    progress.callbackCount = 1;
    manager->LoadObjectsThreaded(ids, 4, &progress);

    EXPECT_EQ(notified, std::vector<int32_t>{ids[2]});
    EXPECT_FLOAT_EQ(progress.done, 4.0f);
    EXPECT_FLOAT_EQ(progressOut, 0.5f);
    // The queued-only object was read by the batch as well.
    ASSERT_NE(manager->FindCompletedQueuedObject(ids[1]), nullptr);
    EXPECT_EQ(manager->GetQueuedCount(), 2u);

    dynamic_array<int32_t> queued(kMemTempAlloc);
    manager->CollectQueuedIDs(queued);
    ASSERT_EQ(queued.size(), 2u);
    LoadedObjectLists lists;
    lists.Init(kMemTempAlloc);
    manager->IntegrateObjects(queued.data(), 1, lists);
    EXPECT_EQ(lists.GetTotalCount(), 1u);
    EXPECT_EQ(manager->GetQueuedCount(), 1u);
    lists.RegisterAll();
    lists.AwakeAllSortedByID(kAwakeFromLoadDidLoadFromFile);
    lists.Clear(true);
    manager->IntegrateAllQueued();
    EXPECT_NE(Loaded(ids[1]), nullptr);
    EXPECT_NE(Loaded(ids[2]), nullptr);
}

TEST_F(PathNamePersistentManagerLoadTest, ReloadFromDiskRestoresStoredDataAndRefusesRuntimeObjects)
{
    const std::string path = Write("reload.assets", {{1, 362, 41, 0, 0}});
    const int32_t id = manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
    LoadTestObject* object = static_cast<LoadTestObject*>(manager->LoadObject(id));
    ASSERT_NE(object, nullptr);
    Loaded(id);
    object->m_Value = 7;
    LoadTestObject::observed.awakes.clear();
    EXPECT_TRUE(manager->ReloadFromDisk(*object));
    EXPECT_EQ(object->m_Value, 41);
    EXPECT_EQ(LoadTestObject::observed.awakes, std::vector<std::string>{"LoadTestObject 41"});

    LoadTestObject* runtime = MakeTestObject<LoadTestObject>();
    LogRecorder log;
    EXPECT_FALSE(manager->ReloadFromDisk(*runtime));
    EXPECT_TRUE(Contains(log.Messages(), "Trying to reload asset from disk that is not stored on disk"));
    Object::Destroy(runtime);
}
}

namespace
{
// A scripting bridge that records what the loader asks of it.
struct FakeBridge
{
    static inline std::vector<std::string> calls;
    static inline std::vector<std::pair<int32_t, Object*>> prepared; // (script id, script)

    static bool IsBehaviour(Object* object) { return object->GetType() == TypeOf<LoadTestBehaviour>(); }
    static bool IsScript(Object* object) { return object->GetType() == TypeOf<LoadTestScript>(); }
    static void Prepare(Object* behaviour, int32_t scriptID, Object* script)
    {
        prepared.emplace_back(scriptID, script);
    }
    static void* Clear()
    {
        calls.push_back("clear");
        return &calls;
    }
    static void Restore(void* saved) { calls.push_back(saved == &calls ? "restore" : "restore other"); }
    static void* Attach()
    {
        calls.push_back("attach");
        return &prepared;
    }
    static void Detach(void* token) { calls.push_back(token == &prepared ? "detach" : "detach other"); }
};

const PersistentManagerScriptingHooks kFakeBridge = {
    &FakeBridge::IsBehaviour, &FakeBridge::IsScript, &FakeBridge::Prepare, &FakeBridge::Clear,
    &FakeBridge::Restore,     &FakeBridge::Attach,   &FakeBridge::Detach,  nullptr};

TEST_F(PathNamePersistentManagerLoadTest, ScriptBehavioursFindTheirScriptAndReadingThreadsAreAttached)
{
    FakeBridge::calls.clear();
    FakeBridge::prepared.clear();
    PathNamePersistentManager::SetScriptingHooks(&kFakeBridge);
    const std::string path =
        Write("scripts.assets", {{1, 115, 1, 0, 0}, {2, 114, 2, 0, 0, 1}, {3, 114, 3, 0, 0, 99}, {4, 362, 4, 0, 0}});
    const int32_t script = manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
    const int32_t behaviour = manager->InstanceIDForPathAndLocalID(path.c_str(), 2);
    EXPECT_FALSE(manager->ReadObjectsForPreload(path.c_str(), nullptr, nullptr, -1, 0, nullptr));
    EXPECT_EQ(FakeBridge::calls, (std::vector<std::string>{"attach", "detach"}));

    ASSERT_EQ(FakeBridge::prepared.size(), 2u);
    EXPECT_EQ(FakeBridge::prepared[0].first, script);
    EXPECT_EQ(FakeBridge::prepared[0].second, manager->FindQueuedObject(script));
    EXPECT_NE(FakeBridge::prepared[0].second, nullptr);
    // A script the file does not hold: its identifier, without a script object.
    EXPECT_EQ(FakeBridge::prepared[1].first, manager->InstanceIDForPathAndLocalID(path.c_str(), 99));
    EXPECT_EQ(FakeBridge::prepared[1].second, nullptr);

    // The single-object integration runs the after-load call without the thread's attachment.
    FakeBridge::calls.clear();
    ASSERT_NE(manager->LoadObject(behaviour), nullptr);
    EXPECT_EQ(FakeBridge::calls, (std::vector<std::string>{"clear", "restore"}));
    manager->IntegrateAllQueued();
    for (int64_t local = 1; local <= 4; ++local)
        EXPECT_NE(Loaded(manager->InstanceIDForPathAndLocalID(path.c_str(), local)), nullptr);
    PathNamePersistentManager::SetScriptingHooks(nullptr);
}
}

namespace
{
// A scripting bridge that binds a behaviour to its script when it is produced, if the script's
// data has been read by then, as the engine's bridge binds it to the script's class. A behaviour
// left unbound resolves its script inside its read (unboundBehavioursResolveTheirScript).
struct BindingBridge
{
    static bool IsBehaviour(Object* object) { return object->GetType() == TypeOf<LoadTestBehaviour>(); }
    static bool IsScript(Object* object) { return object->GetType() == TypeOf<LoadTestScript>(); }
    static bool IsScriptType(const RTTI* type) { return type == TypeOf<LoadTestScript>(); }
    static void Prepare(Object* behaviour, int32_t scriptID, Object* script)
    {
        if (script != nullptr && static_cast<LoadTestObject*>(script)->afterDataRead)
            static_cast<LoadTestObject*>(behaviour)->m_BoundScript = scriptID;
    }
};

const PersistentManagerScriptingHooks kBindingBridge = {
    &BindingBridge::IsBehaviour, &BindingBridge::IsScript, &BindingBridge::Prepare, nullptr, nullptr, nullptr, nullptr,
    &BindingBridge::IsScriptType};

const char kRecursiveReadError[] = "Recursive Serialization is not supported.";

// A behaviour loaded on its own (a resource loaded from a script's Awake) whose script is not in
// memory: never loaded, or unloaded with the unused assets since. Its read resolves its script,
// which is read and integrated there and then, as if it had been loaded: nothing is refused, the
// behaviour and its script are whole, and nothing else is loaded.
TEST_F(PathNamePersistentManagerLoadTest, ABehavioursReadLoadsItsScriptWhenItIsNotInMemory)
{
    struct Case
    {
        const char* name;
        bool scriptInOtherFile;
        bool scriptInObjectTable; // the file's object table names the script too
        bool scriptUnloadedFirst; // loaded once, then unloaded as unused assets are
    };
    const Case cases[] = {{"same file, named only in the data", false, false, false},
                          {"same file, named in the object table", false, true, false},
                          {"other file, named only in the data", true, false, false},
                          {"other file, unloaded since it was loaded", true, false, true},
                          {"other file, named in the object table, unloaded since", true, true, true}};
    PathNamePersistentManager::SetScriptingHooks(&kBindingBridge);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadTestObject::observed = LoadTestObject::Observed();
        const std::string prefix = std::to_string(&c - cases);
        const int32_t scriptFile = c.scriptInOtherFile ? 1 : 0;
        const StoredObject behaviourRecord = {2, 114, 5, scriptFile, 1, c.scriptInObjectTable ? 1 : 0, scriptFile};
        std::string behaviourPath;
        std::string scriptPath;
        if (c.scriptInOtherFile)
        {
            scriptPath = Write((prefix + "-scripts.assets").c_str(), {{1, 115, 7, 0, 0}});
            behaviourPath =
                Write((prefix + "-resources.assets").c_str(), {behaviourRecord, {3, 362, 9, 0, 0}}, {scriptPath});
        }
        else
        {
            behaviourPath =
                Write((prefix + "-resources.assets").c_str(), {{1, 115, 7, 0, 0}, behaviourRecord, {3, 362, 9, 0, 0}});
            scriptPath = behaviourPath;
        }
        const int32_t scriptID = manager->InstanceIDForPathAndLocalID(scriptPath.c_str(), 1);
        const int32_t behaviourID = manager->InstanceIDForPathAndLocalID(behaviourPath.c_str(), 2);
        if (c.scriptUnloadedFirst)
        {
            ASSERT_NE(manager->LoadObject(scriptID), nullptr);
            Object::UnloadByInstanceID(scriptID);
            ASSERT_EQ(Object::IDToPointer(scriptID), nullptr);
            LoadTestObject::observed.awakes.clear();
        }

        LoadTestObject::observed.unboundBehavioursResolveTheirScript = true;
        LogRecorder log;
        LoadTestObject* behaviour = static_cast<LoadTestObject*>(manager->LoadObject(behaviourID));
        LoadTestObject::observed.unboundBehavioursResolveTheirScript = false;

        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(Loaded(behaviourID), behaviour);
        LoadTestObject* script = Loaded(scriptID);
        ASSERT_NE(script, nullptr);
        EXPECT_FALSE(Contains(log.Messages(), kRecursiveReadError));
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
        // The read got the script, read and registered, and went on with the behaviour's file.
        EXPECT_EQ(LoadTestObject::observed.resolvedWhileReading, std::vector<Object*>{script});
        EXPECT_EQ(script->m_Value, 7);
        EXPECT_TRUE(script->afterDataRead);
        EXPECT_TRUE(script->IsPersistent());
        EXPECT_EQ(behaviour->m_Value, 5);
        EXPECT_EQ(behaviour->m_Other.GetInstanceID(), scriptID);
        EXPECT_EQ(manager->GetQueuedCount(), 0u);
        EXPECT_EQ(Object::IDToPointer(manager->InstanceIDForPathAndLocalID(behaviourPath.c_str(), 3)), nullptr);
        // The script awoke first (the behaviour needed it), then the behaviour.
        EXPECT_EQ(LoadTestObject::observed.awakes,
                  (std::vector<std::string>{"LoadTestScript 7", "LoadTestBehaviour 5"}));
    }
    PathNamePersistentManager::SetScriptingHooks(nullptr);
}

// What stays refused: whatever else a read dereferences that is not in memory, as a script
// class's constructor loading an object would. The refusal leaves the rest of the load whole.
TEST_F(PathNamePersistentManagerLoadTest, OtherDereferencesInsideAReadAreStillRefused)
{
    struct Case
    {
        const char* name;
        StoredObject reader; // its read resolves its reference
    };
    const Case cases[] = {{"a behaviour resolving an object that is not a script", {2, 114, 5, 0, 3, 1}},
                          {"a behaviour resolving an object its file does not hold", {2, 114, 5, 0, 99, 1}},
                          {"an object that is not a behaviour resolving a script", {2, 362, 5, 0, 1}}};
    PathNamePersistentManager::SetScriptingHooks(&kBindingBridge);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadTestObject::observed = LoadTestObject::Observed();
        const std::string path = Write((std::to_string(&c - cases) + "-refused.assets").c_str(),
                                       {{1, 115, 7, 0, 0}, c.reader, {3, 362, 9, 0, 0}});
        const int32_t readerID = manager->InstanceIDForPathAndLocalID(path.c_str(), 2);
        LoadTestObject::observed.dereferenceWhileReading = true;
        LogRecorder log;
        LoadTestObject* reader = static_cast<LoadTestObject*>(manager->LoadObject(readerID));
        LoadTestObject::observed.dereferenceWhileReading = false;
        ASSERT_NE(reader, nullptr);
        Loaded(readerID);
        EXPECT_EQ(log.Count(kLogTypeError, kRecursiveReadError), 1u);
        EXPECT_EQ(LoadTestObject::observed.resolvedWhileReading, std::vector<Object*>{nullptr});
        EXPECT_EQ(reader->m_Value, 5);
        EXPECT_EQ(manager->GetQueuedCount(), 0u);
        // Nothing the refused dereference named was loaded.
        for (int64_t local : {1, 3})
            EXPECT_EQ(Object::IDToPointer(manager->InstanceIDForPathAndLocalID(path.c_str(), local)), nullptr);
    }
    PathNamePersistentManager::SetScriptingHooks(nullptr);
}
} // namespace
