#include "Runtime/Serialize/ReferenceRemapTransfer.h"

#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"

namespace
{
struct OwnedPart
{
    DECLARE_SERIALIZE(OwnedPart)
    PPtr<Object> target;
    int32_t count = 0;
};

template<class TransferFunction>
void OwnedPart::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(count, "count");
    transfer.Transfer(target, "target", kHideInEditorMask);
}

// References in every form, between plain values.
struct Fleet
{
    DECLARE_SERIALIZE(Fleet)
    int32_t size = 0;
    PPtr<Object> flagship;
    EngineString name;
    OwnedPart owned;
    std::vector<PPtr<Object>> escorts;
    std::map<int32_t, PPtr<Object>> byBerth;
    std::vector<float> speeds;
    DirectPPtr<Object> harbour;
};

template<class TransferFunction>
void Fleet::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(size, "size");
    transfer.Transfer(flagship, "flagship");
    transfer.Transfer(name, "name");
    transfer.Transfer(owned, "owned", kStrongPPtrMask);
    transfer.Transfer(escorts, "escorts", kStrongPPtrMask);
    transfer.Transfer(byBerth, "byBerth");
    transfer.Transfer(speeds, "speeds");
    transfer.Transfer(harbour, "harbour");
}

// Records every reference and answers with a fixed mapping (identity for unknown identifiers).
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        seen.emplace_back(instanceID, metaFlags);
        auto found = answers.find(instanceID);
        return found == answers.end() ? instanceID : found->second;
    }
    std::vector<std::pair<int32_t, TransferMetaFlags>> seen;
    std::map<int32_t, int32_t> answers;
};

class ReferenceRemapTransferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        harbour = MakeTestObject<SerializeTestObject>();
        otherHarbour = MakeTestObject<SerializeTestObject>();
        fleet.size = 3;
        fleet.flagship.SetInstanceID(11);
        fleet.name = "Home";
        fleet.owned.target.SetInstanceID(12);
        fleet.owned.count = 7;
        fleet.escorts = {PPtr<Object>(13), PPtr<Object>(0)};
        fleet.byBerth[1] = PPtr<Object>(14);
        fleet.speeds = {1.5f};
        fleet.harbour = harbour;
        functor.answers = {
            {11, 21}, {12, 22}, {13, 23}, {14, 24}, {harbour->GetInstanceID(), otherHarbour->GetInstanceID()}};
    }
    void TearDown() override
    {
        Object::Destroy(harbour);
        Object::Destroy(otherHarbour);
    }
    void Run(bool writeBack)
    {
        ReferenceRemapTransfer transfer(kNoTransferOptions, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        transfer.Transfer(fleet, "Base");
        EXPECT_EQ(transfer.GetMetaFlags(), kNoTransferFlags);
    }

    Object* harbour = nullptr;
    Object* otherHarbour = nullptr;
    Fleet fleet;
    RecordingFunctor functor;
};
}

TEST_F(ReferenceRemapTransferTest, VisitsEveryReferenceInOrderWithInheritedMetaFlags)
{
    Run(false);
    const std::vector<std::pair<int32_t, TransferMetaFlags>> expected = {
        {11, 0},
        {12, kStrongPPtrMask | kHideInEditorMask}, // the part's flags plus the field's own
        {13, kStrongPPtrMask},
        {0, kStrongPPtrMask}, // an empty reference is still handed over
        {14, 0},
        {harbour->GetInstanceID(), 0},
    };
    EXPECT_EQ(functor.seen, expected);
}

TEST_F(ReferenceRemapTransferTest, WithoutWriteBackNothingChangesWhateverTheFunctorAnswers)
{
    Run(false);
    EXPECT_EQ(fleet.flagship.GetInstanceID(), 11);
    EXPECT_EQ(fleet.owned.target.GetInstanceID(), 12);
    EXPECT_EQ(fleet.escorts[0].GetInstanceID(), 13);
    EXPECT_EQ(fleet.byBerth[1].GetInstanceID(), 14);
    EXPECT_EQ(fleet.harbour.Get(), harbour);
}

TEST_F(ReferenceRemapTransferTest, WithWriteBackAnswersReplaceReferencesAndLeavePlainValuesAlone)
{
    Run(true);
    EXPECT_EQ(fleet.flagship.GetInstanceID(), 21);
    EXPECT_EQ(fleet.owned.target.GetInstanceID(), 22);
    EXPECT_EQ(fleet.escorts[0].GetInstanceID(), 23);
    EXPECT_EQ(fleet.escorts[1].GetInstanceID(), 0);
    EXPECT_EQ(fleet.byBerth[1].GetInstanceID(), 24);
    EXPECT_EQ(fleet.harbour.Get(), otherHarbour); // a pointer reference holds the new object
    EXPECT_EQ(fleet.size, 3);
    EXPECT_EQ(fleet.owned.count, 7);
    EXPECT_STREQ(fleet.name.c_str(), "Home");
    EXPECT_EQ(fleet.speeds, std::vector<float>{1.5f});
}

TEST(ReferenceRemapTransfer, MetaFlagStackOrsPushesAndRestoresOnPop)
{
    ReferenceRemapTransfer transfer(kNoTransferOptions, false);
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
    transfer.PushMetaFlag(kStrongPPtrMask);
    transfer.PushMetaFlag(kHideInEditorMask);
    EXPECT_EQ(transfer.GetMetaFlags(), kStrongPPtrMask | kHideInEditorMask);
    transfer.PopMetaFlag();
    EXPECT_EQ(transfer.GetMetaFlags(), kStrongPPtrMask);
    transfer.PopMetaFlag();
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
    transfer.PopMetaFlag(); // unmatched: stays at the bottom
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
}

// Every object class gets the remap kind through its serialize declaration.
TEST(ReferenceRemapTransfer, RunsThroughAnObjectsVirtualRedirect)
{
    SerializeTestObject* object = MakeTestObject<SerializeTestObject>();
    object->m_Int = 5;
    object->m_Target.SetInstanceID(31);
    RecordingFunctor functor;
    functor.answers = {{31, 41}};
    ReferenceRemapTransfer transfer(kNoTransferOptions, true);
    transfer.SetGenerateIDFunctor(&functor);
    object->VirtualRedirectTransfer(transfer);
    EXPECT_EQ(functor.seen.size(), 1u);
    EXPECT_EQ(object->m_Target.GetInstanceID(), 41);
    EXPECT_EQ(object->m_Int, 5);
    Object::Destroy(object);
}
