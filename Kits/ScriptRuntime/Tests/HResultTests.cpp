// Exception.HResult: the class library's codes, inherited by subclasses, and a set code wins.
#include <gtest/gtest.h>

#include "scriptrt/Exception.h"
#include "scriptrt/IO.h"
#include "scriptrt/String.h"
#include "scriptrt/Threading.h"
#include "scriptrt/Uri.h"
#include "scriptrt/Xml.h"

using namespace scriptrt;

TEST(HResultTest, CodesAreTheClassLibrarys)
{
    struct Case
    {
        Ref<System::Exception> e;
        uint32_t code;
    } cases[] = {
        {System::FormatException::New(), 0x80131537},
        {System::UriFormatException::New(), 0x80131537}, // inherited
        {System::ArgumentException::New(), 0x80070057},
        {System::ArgumentOutOfRangeException::New(), 0x80131502},
        {System::InvalidOperationException::New(), 0x80131509},
        {System::ObjectDisposedException::New(), 0x80131622},
        {System::IO::FileNotFoundException::New(), 0x80070002},
        {System::IO::IOException::New(), 0x80131620},
        {System::Threading::SynchronizationLockException::New(), 0x80131518},
        {System::Xml::XmlException::New(), 0x80131940},
        {System::Exception::New(), 0x80131500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uint32_t(c.e->get_HResult()), c.code) << c.e->ToString()->ToUTF8();
    Ref<System::Exception> set = System::FormatException::New();
    set->set_HResult(42);
    EXPECT_EQ(set->get_HResult(), 42);
}
