// System.IO: MemoryStream's growth, gaps, ends and disposal; whole-file reads and writes with the
// documented exceptions; the Path tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ExpectThrown.h"
#include "SignatureLookup.h"
#include "scriptrt/IO.h"
#include "scriptrt/String.h"

using namespace scriptrt;
using namespace System::IO;

namespace
{

std::string Text(const Ref<String>& s)
{
    return s.object() ? s->ToUTF8() : "(null)";
}

ByteArray Bytes(std::initializer_list<uint8_t> values)
{
    ByteArray a = Array<uint8_t>::New(int32_t(values.size()));
    int32_t i = 0;
    for (uint8_t v : values)
        a->data()[i++] = v;
    return a;
}

// A fresh folder under the temporary directory, removed afterwards.
class FileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quellin-io-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { Directory::Delete(String::FromUTF8(dir_), true); }
    Ref<String> At(const std::string& name) { return String::FromUTF8(dir_ + "/" + name); }
    std::string dir_;
};

} // namespace

TEST(MemoryStreamTest, GrowsZeroFillsGapsAndReadsToTheEnd)
{
    Ref<MemoryStream> m = MemoryStream::New();
    m->Write(Bytes({1, 2, 3}), 0, 3);
    EXPECT_EQ(m->get_Length(), 3);
    m->Seek(6, SeekOrigin::Begin);
    m->Write(Bytes({9}), 0, 1);
    ByteArray all = m->ToArray();
    ASSERT_EQ(all->get_Length(), 7);
    const uint8_t expected[7] = {1, 2, 3, 0, 0, 0, 9};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(all->data()[i], expected[i]) << i;
    // ToArray copies exactly the length; GetBuffer is the whole backing array.
    EXPECT_EQ(m->GetBuffer()->get_Length(), 256);
    EXPECT_NE(m->GetBuffer().object(), all.object());
    m->set_Position(5);
    ByteArray out = Array<uint8_t>::New(8);
    EXPECT_EQ(m->Read(out, 0, 8), 2);
    EXPECT_EQ(out->data()[1], 9);
    EXPECT_EQ(m->Read(out, 0, 8), 0);
    EXPECT_EQ(m->ReadByte(), -1);
    // A stale gap after shrinking reads as zeros when the stream grows again.
    m->SetLength(1);
    m->SetLength(3);
    m->set_Position(1);
    EXPECT_EQ(m->ReadByte(), 0);
}

TEST(MemoryStreamTest, ArgumentsFixedBuffersAndDisposal)
{
    Ref<MemoryStream> fixed = MemoryStream::New(Bytes({1, 2}), false);
    EXPECT_FALSE(fixed->get_CanWrite());
    EXPECT_NE(RtTest::ThrownText([&] { fixed->Write(Bytes({1}), 0, 1); }).find("NotSupportedException"),
              std::string::npos);
    EXPECT_NE(RtTest::ThrownText([&] { fixed->GetBuffer(); }).find("UnauthorizedAccessException"), std::string::npos);
    Ref<MemoryStream> m = MemoryStream::New();
    EXPECT_NE(RtTest::ThrownText([&] { m->Write(Bytes({1}), 1, 1); }).find("ArgumentException"), std::string::npos);
    EXPECT_NE(RtTest::ThrownText([&] { m->Write(nullptr, 0, 0); }).find("ArgumentNullException"), std::string::npos);
    EXPECT_NE(RtTest::ThrownText([&] { m->Seek(-1, SeekOrigin::Begin); }).find("IOException"), std::string::npos);
    m->Write(Bytes({5}), 0, 1);
    m->Dispose();
    EXPECT_FALSE(m->get_CanRead());
    EXPECT_NE(RtTest::ThrownText([&] { m->ReadByte(); }).find("System.ObjectDisposedException"), std::string::npos);
    EXPECT_NE(RtTest::ThrownText([&] { m->get_Length(); }).find("ObjectDisposedException"), std::string::npos);
    EXPECT_EQ(m->ToArray()->get_Length(), 1); // still allowed after closing
    Ref<MemoryStream> copy = MemoryStream::New();
    Ref<MemoryStream> source = MemoryStream::New(Bytes({7, 8, 9}));
    source->CopyTo(copy);
    EXPECT_EQ(copy->get_Length(), 3);
}

TEST_F(FileTest, WholeFileReadsAndWrites)
{
    Ref<String> missing = At("missing.bin");
    const std::string thrown = RtTest::ThrownText([&] { File::ReadAllBytes(missing); });
    EXPECT_NE(thrown.find("System.IO.FileNotFoundException"), std::string::npos);
    EXPECT_NE(thrown.find(dir_ + "/missing.bin"), std::string::npos);
    try
    {
        File::ReadAllBytes(missing);
    }
    catch (Catch<FileNotFoundException> e)
    {
        EXPECT_EQ(Text(e->get_FileName()), dir_ + "/missing.bin");
    }
    EXPECT_NE(RtTest::ThrownText([&] { File::ReadAllBytes(At("no/such/dir.bin")); }).find("DirectoryNotFoundException"),
              std::string::npos);
    File::WriteAllBytes(At("empty.bin"), Array<uint8_t>::New(0));
    EXPECT_EQ(File::ReadAllBytes(At("empty.bin"))->get_Length(), 0);
    EXPECT_TRUE(File::Exists(At("empty.bin")));
    EXPECT_FALSE(File::Exists(String::FromUTF8(dir_)));
    File::WriteAllText(At("t.txt"), "caf\xC3\xA9\nline"_s);
    EXPECT_EQ(Text(File::ReadAllText(At("t.txt"))), "caf\xC3\xA9\nline");
    EXPECT_EQ(File::ReadAllLines(At("t.txt"))->get_Length(), 2);
    File::AppendAllText(At("t.txt"), "!"_s);
    EXPECT_EQ(Text(File::ReadAllText(At("t.txt"))), "caf\xC3\xA9\nline!");
    Directory::CreateDirectory(At("a/b"));
    EXPECT_TRUE(Directory::Exists(At("a/b")));
    EXPECT_EQ(Directory::GetFiles(String::FromUTF8(dir_), "*.bin"_s)->get_Length(), 1);
    File::Delete(At("empty.bin"));
    File::Delete(At("empty.bin")); // missing: no error
    EXPECT_FALSE(File::Exists(At("empty.bin")));
    EXPECT_NE(
        RtTest::ThrownText([&] { File::ReadAllBytes(String::FromUTF16(u"bad\0name", 8)); }).find("ArgumentException"),
        std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { File::ReadAllBytes(nullptr); }).find("ArgumentNullException"), std::string::npos);
}

TEST(PathTest, ExtensionAndNameTables)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* withoutExtension;
        const char* fileName;
        const char* directory;
    } cases[] = {
        {"a.tar.gz", ".gz", "a.tar", "a.tar.gz", ""},
        {"dir/file.txt", ".txt", "file", "file.txt", "dir"},
        {"/abs/dir.d/file", "", "file", "file", "/abs/dir.d"},
        {"name.", "", "name", "name.", ""},
        {".bashrc", ".bashrc", "", ".bashrc", ""},
        {"dir/", "", "", "", "dir"},
        {"", "", "", "", nullptr},
        {"/file.x", ".x", "file", "file.x", "/"},
        {"a//b.c", ".c", "b", "b.c", "a"},
    };
    for (const Case& c : cases)
    {
        Ref<String> p = String::FromUTF8(c.path);
        EXPECT_EQ(Text(Path::GetExtension(p)), c.extension) << c.path;
        EXPECT_EQ(Text(Path::GetFileNameWithoutExtension(p)), c.withoutExtension) << c.path;
        EXPECT_EQ(Text(Path::GetFileName(p)), c.fileName) << c.path;
        if (c.directory)
        {
            EXPECT_EQ(Text(Path::GetDirectoryName(p)), c.directory) << c.path;
        }
    }
    EXPECT_EQ(Path::GetExtension(nullptr).object(), nullptr);
    Ref<String> nul = String::FromUTF16(u"a\0.txt", 6);
    EXPECT_NE(RtTest::ThrownText([&] { Path::GetExtension(nul); }).find("System.ArgumentException"), std::string::npos);
    EXPECT_NE(RtTest::ThrownText([&] { Path::GetFileNameWithoutExtension(nul); }).find("ArgumentException"),
              std::string::npos);
    EXPECT_EQ(Text(Path::Combine("a"_s, "b"_s)), "a/b");
    EXPECT_EQ(Text(Path::Combine("a/"_s, "/b"_s)), "/b");
    EXPECT_EQ(Text(Path::ChangeExtension("a.tar.gz"_s, "zip"_s)), "a.tar.zip");
    EXPECT_EQ(Text(Path::GetFullPath("/x/./y/../z"_s)), "/x/z");
    EXPECT_TRUE(Path::HasExtension("a.b"_s));
    EXPECT_FALSE(Path::HasExtension("a."_s));
    for (const char* sig :
         {"System.IO.File::ReadAllBytes(System.String)", "System.IO.Path::GetExtension(System.String)",
          "System.IO.MemoryStream::.ctor()", "System.IO.MemoryStream::ToArray()",
          "System.IO.Stream::Write(System.Byte[],System.Int32,System.Int32)",
          "System.IO.Path::Combine(System.String,System.String)"})
        EXPECT_NE(RtTest::MethodBySignature(sig), nullptr) << sig;
}
