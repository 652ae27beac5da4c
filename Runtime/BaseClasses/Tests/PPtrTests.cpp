#include "Runtime/BaseClasses/PPtr.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/TestObjects.h"

namespace
{
// Three targets: one in the map, one of another class, one only the persistent manager has.
class PPtrTargets
{
public:
    PPtrTargets()
    {
        live = static_cast<TestObject*>(Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        other = static_cast<TestOtherObject*>(
            Object::Produce(TypeOf<TestOtherObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        // An object that only the persistent manager can hand out (it is not in the map).
        onDisk = static_cast<TestObject*>(
            Object::Produce(TypeOf<TestObject>(), 3000, kMemBaseObject, kCreateObjectFromNonMainThread));
    }

    ~PPtrTargets()
    {
        Object::Destroy(live);
        Object::Destroy(other);
        Object::DeleteUnregistered(onDisk);
    }

    TestObject* live = nullptr;
    TestOtherObject* other = nullptr;
    TestObject* onDisk = nullptr;
};

TEST(PPtr, ResolvesThroughTheMapThenThePersistentManager)
{
    PPtrTargets t;
    struct Case
    {
        int32_t instanceID;
        bool installManager;
        Object* expected;
        std::vector<std::string> managerCalls;
    };
    const std::vector<Case> cases = {
        {0, true, nullptr, {}},                      // null: neither map nor manager
        {t.live->GetInstanceID(), true, t.live, {}}, // in the map: no load
        {3000, true, t.onDisk, {"LoadObject 3000"}}, // loaded by the manager
        {3002, true, nullptr, {"LoadObject 3002"}},  // not loadable
        {-99998, true, nullptr, {}},                 // run-time objects are never loaded
        {3000, false, nullptr, {}},                  // the null manager has nothing on disk
    };
    for (const Case& c : cases)
    {
        RecordingPersistentManager* manager = nullptr;
        if (c.installManager)
        {
            manager = new RecordingPersistentManager();
            manager->loadable[3000] = t.onDisk;
        }
        PPtr<TestObject> reference(c.instanceID);
        EXPECT_EQ(reference.Resolve(), c.expected) << c.instanceID;
        PPtr<Object> untyped(c.instanceID);
        EXPECT_EQ(static_cast<Object*>(untyped), c.expected) << c.instanceID;
        if (manager)
        {
            std::vector<std::string> once(manager->calls.begin(), manager->calls.begin() + manager->calls.size() / 2);
            EXPECT_EQ(once, c.managerCalls) << c.instanceID;
            delete manager;
        }
    }
}

TEST(PPtr, ReferenceToAnotherClassReadsAsNull)
{
    PPtrTargets t;
    PPtr<TestObject> wrong(t.other->GetInstanceID());
    testing::internal::CaptureStdout();
    EXPECT_EQ(wrong.Resolve(), nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("TestOtherObject"), std::string::npos) << output;
    PPtr<EditorExtension> base(t.other->GetInstanceID());
    EXPECT_EQ(base.Resolve(), t.other);
}

TEST(PPtr, TypeNames)
{
    PPtrTargets t;
    EXPECT_STREQ(PPtr<TestObject>::GetTypeString(), "PPtr<TestObject>");
    EXPECT_STREQ(DirectPPtr<EditorExtension>::GetTypeString(), "PPtr<EditorExtension>");
    EXPECT_STREQ(PPtr<Object>::GetTypeString(), "PPtr<Object>");
}

TEST(PPtr, SerializedFormWithAndWithoutTheSerializedFileFlag)
{
    PPtrTargets t;
    // Without the flag the identifier travels in the file id.
    PPtrFileAndPathID written = PPtrInstanceIDToSerialized(-12, 0);
    EXPECT_EQ(written.fileID, -12);
    EXPECT_EQ(written.pathID, 0);
    EXPECT_EQ(PPtrSerializedToInstanceID(written, 0), -12);
    EXPECT_EQ(PPtrSerializedToInstanceID({-12, 555}, 0), -12); // the path id is dropped

    // With it the persistent manager converts both ways.
    RecordingPersistentManager manager;
    manager.localIDs[3000] = {2, 0x0000000100000002LL};
    written = PPtrInstanceIDToSerialized(3000, kPPtrTransferSerializedFile);
    EXPECT_EQ(written.fileID, 2);
    EXPECT_EQ(written.pathID, 0x0000000100000002LL);
    EXPECT_EQ(PPtrSerializedToInstanceID(written, kPPtrTransferSerializedFile), 3000);
    written = PPtrInstanceIDToSerialized(4000, kPPtrTransferSerializedFile); // unmapped
    EXPECT_EQ(written.fileID, 0);
    EXPECT_EQ(written.pathID, 0);
}

TEST(PPtr, SerializedFormThroughTheNullManager)
{
    PPtrTargets t;
    PPtrFileAndPathID written = PPtrInstanceIDToSerialized(t.live->GetInstanceID(), kPPtrTransferSerializedFile);
    EXPECT_EQ(written.fileID, 0);
    EXPECT_EQ(written.pathID, 0);
    EXPECT_EQ(PPtrSerializedToInstanceID({1, 5}, kPPtrTransferSerializedFile), 0);
}

TEST(DirectPPtr, DirectPPtrResolvesWhenRead)
{
    PPtrTargets t;
    struct Case
    {
        PPtrFileAndPathID stored;
        uint32_t flags;
        Object* expected;
        std::vector<std::string> managerCalls;
    };
    RecordingPersistentManager manager;
    manager.loadable[3000] = t.onDisk;
    manager.localIDs[3000] = {1, 77};
    manager.localIDs[t.live->GetInstanceID()] = {0, 5};
    const std::vector<Case> cases = {
        {{t.live->GetInstanceID(), 0}, 0, t.live, {}},
        {{3000, 0}, 0, t.onDisk, {"LoadObject 3000"}},
        {{0, 0}, 0, nullptr, {}},
        {{0, 5}, kPPtrTransferSerializedFile, t.live, {}},
        {{1, 77}, kPPtrTransferSerializedFile, t.onDisk, {"LoadObject 3000"}},
        {{1, 77}, kPPtrTransferSerializedFile | kPPtrTransferLoadWithLock, t.onDisk, {"LoadObjectLocked 3000"}},
        {{0, 5}, kPPtrTransferSerializedFile | kPPtrTransferLoadWithLock, t.live, {}},
        {{9, 9}, kPPtrTransferSerializedFile, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        manager.calls.clear();
        DirectPPtr<TestObject> reference;
        reference.SetFromSerialized(c.stored, c.flags);
        EXPECT_EQ(reference.Get(), c.expected) << c.stored.fileID << " " << c.flags;
        EXPECT_EQ(manager.calls, c.managerCalls) << c.stored.fileID << " " << c.flags;
    }

    DirectPPtr<TestObject> reference(t.live);
    EXPECT_EQ(reference.GetInstanceID(), t.live->GetInstanceID());
    const PPtrFileAndPathID written = reference.GetSerialized(0);
    EXPECT_EQ(written.fileID, t.live->GetInstanceID());
    EXPECT_EQ(DirectPPtr<TestObject>().GetSerialized(0).fileID, 0);
    reference.SetInstanceID(0);
    EXPECT_EQ(reference.Get(), nullptr);
}

TEST(PPtr, DestroyedTargetResolvesToNull)
{
    PPtrTargets t;
    TestObject* target =
        static_cast<TestObject*>(Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    PPtr<TestObject> reference(target);
    EXPECT_EQ(reference.Resolve(), target);
    Object::Destroy(target);
    EXPECT_EQ(reference.Resolve(), nullptr);
    EXPECT_FALSE(reference.IsNull());
}
}
