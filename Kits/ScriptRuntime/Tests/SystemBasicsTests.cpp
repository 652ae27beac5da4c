// Random against the class library's sequence, Buffer.BlockCopy's byte ranges and checks, the
// static equality of Object and IntPtr, GC.SuppressFinalize's argument check, attribute usage.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "scriptrt/Exception.h"
#include "scriptrt/MemberLookup.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemBasics.h"

using namespace scriptrt;

namespace
{

TEST(Random, SeededSequencesAreTheClassLibrarys)
{
    // The first value for seed 0 is the class library's.
    EXPECT_EQ(System::Random::New(0)->Next(), 1559595546);
    // Seeds are taken by magnitude, Int32.MinValue as Int32.MaxValue.
    struct Pair
    {
        int32_t a, b;
    };
    for (Pair p : {Pair{5, -5}, Pair{INT_MIN, INT_MAX}, Pair{123456, -123456}})
    {
        SCOPED_TRACE(p.a);
        auto ra = System::Random::New(p.a);
        auto rb = System::Random::New(p.b);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(ra->Next(), rb->Next());
    }
    auto r1 = System::Random::New(7);
    auto r2 = System::Random::New(8);
    int same = 0;
    for (int i = 0; i < 20; ++i)
        same += r1->Next() == r2->Next();
    EXPECT_LT(same, 20);
}

TEST(Random, RangesAndErrors)
{
    auto r = System::Random::New(99);
    for (int i = 0; i < 2000; ++i)
    {
        const int32_t a = r->Next(1, 7);
        ASSERT_GE(a, 1);
        ASSERT_LT(a, 7);
        const int32_t b = r->Next(10);
        ASSERT_GE(b, 0);
        ASSERT_LT(b, 10);
        const int32_t c = r->Next(INT_MIN, INT_MAX); // the wide-range path
        ASSERT_LT(c, INT_MAX);
        const double d = r->NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    EXPECT_EQ(r->Next(5, 5), 5);
    EXPECT_EQ(r->Next(0), 0);
    EXPECT_THROW(r->Next(-1), Thrown<System::ArgumentOutOfRangeException>);
    EXPECT_THROW(r->Next(3, 2), Thrown<System::ArgumentOutOfRangeException>);
    EXPECT_THROW(r->NextBytes(nullptr), Thrown<System::ArgumentNullException>);
    auto bytes = Array<uint8_t>::New(64);
    r->NextBytes(bytes);
    int nonZero = 0;
    for (uint8_t v : *bytes)
        nonZero += v != 0;
    EXPECT_GT(nonZero, 32);
}

TEST(Buffer, BlockCopyCopiesBytesAndChecksItsArguments)
{
    // Int32 1..4 into bytes, then an overlapping move within the int array.
    auto ints = Array<int32_t>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        ints->data()[i] = i + 1;
    auto bytes = Array<uint8_t>::New(16);
    System::Buffer::BlockCopy(ints, 4, bytes, 0, 8);
    int32_t back[2];
    std::memcpy(back, bytes->data(), 8);
    EXPECT_EQ(back[0], 2);
    EXPECT_EQ(back[1], 3);
    System::Buffer::BlockCopy(ints, 0, ints, 4, 12); // overlap: as memmove
    EXPECT_EQ(std::vector<int32_t>(ints->begin(), ints->end()), (std::vector<int32_t>{1, 1, 2, 3}));
    System::Buffer::BlockCopy(ints, 16, bytes, 16, 0); // empty at the very end

    struct Case
    {
        const char* what;
        void (*run)();
        const ClassInfo* exception;
    };
    const Case cases[] = {
        {"null source", [] { System::Buffer::BlockCopy(nullptr, 0, Array<uint8_t>::New(1), 0, 0); },
         System::ArgumentNullException::Class()},
        {"null destination", [] { System::Buffer::BlockCopy(Array<uint8_t>::New(1), 0, nullptr, 0, 0); },
         System::ArgumentNullException::Class()},
        {"array of references",
         [] { System::Buffer::BlockCopy(Array<Ref<System::String>>::New(2), 0, Array<uint8_t>::New(16), 0, 1); },
         System::ArgumentException::Class()},
        {"negative offset", [] { System::Buffer::BlockCopy(Array<uint8_t>::New(4), -1, Array<uint8_t>::New(4), 0, 1); },
         System::ArgumentOutOfRangeException::Class()},
        {"negative count", [] { System::Buffer::BlockCopy(Array<uint8_t>::New(4), 0, Array<uint8_t>::New(4), 0, -1); },
         System::ArgumentOutOfRangeException::Class()},
        {"past the source end",
         [] { System::Buffer::BlockCopy(Array<int16_t>::New(2), 1, Array<uint8_t>::New(8), 0, 4); },
         System::ArgumentException::Class()},
        {"past the destination end",
         [] { System::Buffer::BlockCopy(Array<uint8_t>::New(8), 0, Array<int16_t>::New(2), 2, 3); },
         System::ArgumentException::Class()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ClassInfo* thrown = nullptr;
        try
        {
            c.run();
        }
        catch (Catch<System::Exception> e)
        {
            thrown = e->GetClassInfo();
        }
        EXPECT_EQ(thrown, c.exception);
    }
}

TEST(CoreStatics, ObjectAndIntPtrEqualityAndGC)
{
    auto a = System::String::FromUTF8("kestrel");
    auto b = System::String::FromUTF8("kestrel");
    EXPECT_TRUE(ObjectEqualsStatic(a, b));
    EXPECT_FALSE(ObjectReferenceEquals(a, b));
    EXPECT_TRUE(ObjectReferenceEquals(a, a));
    EXPECT_TRUE(ObjectEqualsStatic(nullptr, nullptr));
    EXPECT_FALSE(ObjectEqualsStatic(a, nullptr));
    EXPECT_FALSE(ObjectEqualsStatic(nullptr, a));
    for (const char* member : {"System.IntPtr::Zero", "System.IntPtr::op_Equality(System.IntPtr,System.IntPtr)",
                               "System.Object::ReferenceEquals(System.Object,System.Object)",
                               "System.Object::Equals(System.Object,System.Object)"})
        EXPECT_TRUE(ResolveMemberSignature(member)) << member;

    EXPECT_THROW(System::GC::SuppressFinalize(nullptr), Thrown<System::ArgumentNullException>);
    System::GC::SuppressFinalize(a); // no finaliser: nothing to take off

    auto usage = System::AttributeUsageAttribute::New(System::AttributeTargets::Class);
    EXPECT_EQ(usage->get_ValidOn(), System::AttributeTargets::Class);
    EXPECT_FALSE(usage->get_AllowMultiple());
    EXPECT_TRUE(usage->get_Inherited());
}

} // namespace
