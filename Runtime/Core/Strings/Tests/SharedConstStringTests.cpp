#include "Runtime/Core/Strings/SharedConstString.h"
#include "Runtime/Core/Strings/CommonString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(SharedConstString, CommonNamesPointIntoTheBlock)
{
    SharedConstString empty;
    EXPECT_EQ(empty.c_str(), CommonString::GetEmptyString());

    std::string text("m_Name");
    SharedConstString name;
    name.Assign(text.c_str(), kMemAnimation);
    EXPECT_EQ(name.c_str(), CommonString::GetBuffer() + 427);
    EXPECT_TRUE(name.IsCommonString());
    EXPECT_EQ(name.GetReferenceCount(), 0);

    SharedConstString copy(name);
    EXPECT_EQ(copy.c_str(), name.c_str());
    name.InitEmpty();
    EXPECT_EQ(name.c_str(), CommonString::GetEmptyString());
}

TEST(SharedConstString, HeapCopiesAreCountedAndCarryTheirLabel)
{
    SharedConstString a;
    a.Assign("Smile", kMemAnimation);
    EXPECT_FALSE(a.IsCommonString());
    EXPECT_STREQ(a.c_str(), "Smile");
    EXPECT_EQ(a.GetReferenceCount(), 1);
    EXPECT_EQ(a.GetMemoryLabel(), kMemAnimation);
    {
        SharedConstString b(a);
        SharedConstString c;
        c.CopyFrom(b);
        EXPECT_EQ(b.c_str(), a.c_str()) << "copies share the record";
        EXPECT_EQ(a.GetReferenceCount(), 3);
    }
    EXPECT_EQ(a.GetReferenceCount(), 1);

    SharedConstString moved(std::move(a));
    EXPECT_EQ(moved.GetReferenceCount(), 1);
    EXPECT_STREQ(a.c_str(), "");
    EXPECT_EQ(moved, SharedConstString(moved));
    EXPECT_TRUE(moved == "Smile");
}

TEST(SharedConstString, AssigningItsOwnTextKeepsIt)
{
    SharedConstString s;
    s.Assign("a name of its own", kMemAnimation);
    s.Assign(s.c_str(), kMemAnimation); // the only reference: must copy before releasing
    EXPECT_STREQ(s.c_str(), "a name of its own");
    EXPECT_EQ(s.GetReferenceCount(), 1);
    s.CopyFrom(s);
    EXPECT_STREQ(s.c_str(), "a name of its own");
    EXPECT_EQ(s.GetReferenceCount(), 1);
    s = s;
    EXPECT_EQ(s.GetReferenceCount(), 1);
}

TEST(SharedConstString, CopiesOnManyThreadsKeepTheCount)
{
    SharedConstString shared;
    shared.Assign("shared between threads", kMemAnimation);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i)
            {
                SharedConstString copy(shared);
                SharedConstString again;
                again.CopyFrom(copy);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared.GetReferenceCount(), 1);
}
