#include "Runtime/Core/Utilities/WeakPtrSharedData.h"

#include <gtest/gtest.h>

namespace
{
class Target
{
public:
    Target() : m_Shared(WeakPtr<Target>::SharedData::Create(this, kMemUtility)) {}
    ~Target()
    {
        m_Shared->Detach();
        m_Shared->Release();
    }
    WeakPtr<Target> GetHandle() const { return WeakPtr<Target>(m_Shared); }
    WeakPtr<Target>::SharedData* GetShared() const { return m_Shared; }

private:
    WeakPtr<Target>::SharedData* m_Shared;
};

struct CountedData : WeakPtrSharedData
{
    explicit CountedData(MemLabelIdentifier label) : WeakPtrSharedData(label) { ++alive; }
    ~CountedData() override { --alive; }
    static inline int alive = 0;
};
}

TEST(WeakPtrSharedData, StartsWithOneReferenceAndFreesWithItsLabelAtTheLast)
{
    CountedData* data = new (LabeledNew(sizeof(CountedData), kMemFile, 16, "", 0)) CountedData(kMemFile);
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(data->GetMemoryLabel(), kMemFile);
    data->AddRef();
    data->Release();
    EXPECT_EQ(CountedData::alive, 1);
    data->Release();
    EXPECT_EQ(CountedData::alive, 0);
}

TEST(WeakPtrSharedData, WeakPointersSeeNullOnceTheTargetIsGone)
{
    WeakPtr<Target> handle;
    EXPECT_EQ(handle.Get(), nullptr);
    {
        Target target;
        handle = target.GetHandle();
        WeakPtr<Target> copy(handle);
        EXPECT_EQ(handle.Get(), &target);
        EXPECT_EQ(copy.Get(), &target);
        EXPECT_EQ(target.GetShared()->GetRefCount(), 3);
    }
    EXPECT_EQ(handle.Get(), nullptr) << "the block outlives its target";

    WeakPtr<Target> moved(std::move(handle));
    EXPECT_EQ(moved.Get(), nullptr);
    moved.Reset();
}
