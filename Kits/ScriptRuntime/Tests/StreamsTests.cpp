// File streams, binary and text readers and writers, FileInfo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ExpectThrown.h"
#include "SignatureLookup.h"
#include "scriptrt/Streams.h"
#include "scriptrt/String.h"

using namespace scriptrt;
using namespace System::IO;

namespace
{

class StreamsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quellin-streams-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { Directory::Delete(String::FromUTF8(dir_), true); }
    Ref<String> At(const std::string& name) { return String::FromUTF8(dir_ + "/" + name); }
    std::string dir_;
};

} // namespace

TEST_F(StreamsTest, BinaryRoundTripThroughAFile)
{
    Ref<FileStream> out = FileStream::New(At("data.bin"), FileMode::Create);
    Ref<BinaryWriter> w = BinaryWriter::New(Ref<Stream>(out));
    w->Write(uint8_t(7));
    w->Write(true);
    w->Write(int32_t(-123456));
    w->Write(int64_t(1) << 40);
    w->Write(1.5f);
    w->Write(2.25);
    w->Write(String::FromUTF8(std::string(200, 'x') + "\xC3\xA9"));
    w->Close();
    EXPECT_FALSE(out->get_CanWrite());
    EXPECT_NE(RtTest::ThrownText([&] { out->get_Length(); }).find("ObjectDisposedException"), std::string::npos);

    Ref<BinaryReader> r = BinaryReader::New(Ref<Stream>(FileStream::New(At("data.bin"), FileMode::Open)));
    EXPECT_EQ(r->ReadByte(), 7);
    EXPECT_TRUE(r->ReadBoolean());
    EXPECT_EQ(r->ReadInt32(), -123456);
    EXPECT_EQ(r->ReadInt64(), int64_t(1) << 40);
    EXPECT_EQ(r->ReadSingle(), 1.5f);
    EXPECT_EQ(r->ReadDouble(), 2.25);
    EXPECT_EQ(r->ReadString()->get_Length(), 201);
    EXPECT_NE(RtTest::ThrownText([&] { r->ReadInt32(); }).find("System.IO.EndOfStreamException"), std::string::npos);
    r->Close();
    // 200 bytes of text need a two-byte length prefix.
    EXPECT_EQ(File::ReadAllBytes(At("data.bin"))->get_Length(), 1 + 1 + 4 + 8 + 4 + 8 + 2 + 202);
    EXPECT_NE(RtTest::ThrownText([&] { FileStream::New(At("missing"), FileMode::Open); }).find("FileNotFoundException"),
              std::string::npos);
    EXPECT_NE(RtTest::ThrownText([&] { FileStream::New(At("data.bin"), FileMode::CreateNew); }).find("IOException"),
              std::string::npos);
}

TEST_F(StreamsTest, TextWritersAndReaders)
{
    Ref<StreamWriter> w = File::CreateText(At("t.txt"));
    w->WriteLine("first"_s);
    w->Write(u'2');
    w->Write("nd\r\nthird"_s);
    w->Dispose();
    Ref<StreamReader> r = File::OpenText(At("t.txt"));
    EXPECT_EQ(r->Peek(), u'f');
    EXPECT_EQ(r->ReadLine()->ToUTF8(), "first");
    EXPECT_EQ(r->ReadLine()->ToUTF8(), "2nd");
    EXPECT_EQ(r->ReadToEnd()->ToUTF8(), "third");
    EXPECT_TRUE(r->get_EndOfStream());
    EXPECT_EQ(r->ReadLine().object(), nullptr);
    EXPECT_EQ(r->Read(), -1);
    r->Dispose();
    EXPECT_NE(RtTest::ThrownText([&] { r->Read(); }).find("ObjectDisposedException"), std::string::npos);
    // A UTF-16 byte-order mark is honoured.
    auto bytes = Array<uint8_t>::New(6);
    const uint8_t utf16[6] = {0xFF, 0xFE, 'h', 0, 'i', 0};
    memcpy(bytes->data(), utf16, 6);
    EXPECT_EQ(StreamReader::New(Ref<Stream>(MemoryStream::New(bytes)))->ReadToEnd()->ToUTF8(), "hi");

    Ref<FileInfo> info = FileInfo::New(At("t.txt"));
    EXPECT_TRUE(info->get_Exists());
    EXPECT_EQ(info->get_Length(), 16);
    EXPECT_EQ(info->get_Name()->ToUTF8(), "t.txt");
    EXPECT_EQ(info->get_Extension()->ToUTF8(), ".txt");
    EXPECT_FALSE(FileInfo::New(At("none"))->get_Exists());
    EXPECT_NE(RtTest::ThrownText([&] { FileInfo::New(At("none"))->get_Length(); }).find("FileNotFoundException"),
              std::string::npos);
    for (const char* sig :
         {"System.IO.BinaryWriter::.ctor(System.IO.Stream)", "System.IO.BinaryWriter::Write(System.Byte)",
          "System.IO.File::CreateText(System.String)", "System.IO.File::OpenText(System.String)",
          "System.IO.FileInfo::.ctor(System.String)", "System.IO.FileInfo::get_Exists()",
          "System.IO.TextReader::ReadToEnd()", "System.IO.TextReader::Peek()",
          "System.IO.TextWriter::Write(System.String)", "System.IO.TextWriter::Dispose()"})
        EXPECT_NE(RtTest::MethodBySignature(sig), nullptr) << sig;
}
