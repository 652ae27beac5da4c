// QuellinEngine.WWW, WebFormBuilder and WebTranscoder: form bodies as exact bytes, header parsing
// and text decoding, and requests through the internal calls against a loopback server.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <set>
#include <thread>

#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/Assets/WebRequest/WebRequestShellLink.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptRecordField.h"
#include "ScriptAPI/QuellinException.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/WWW.h"
#include "ScriptAPI/WebFormBuilder.h"
#include "ScriptAPI/WebTranscoder.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "scriptrt/Exception.h"

namespace
{
using QuellinEngine::WebFormBuilder;
using QuellinEngine::WebTranscoder;
using QuellinEngine::WWW;
using scriptrt::Ref;
using System::String;
using System::Text::Encoding;

using Bytes = Ref<scriptrt::Array<uint8_t>>;

Bytes BytesOf(const std::string& text)
{
    Bytes array = scriptrt::Array<uint8_t>::New(static_cast<int64_t>(text.size()));
    if (!text.empty())
        std::memcpy(array->data(), text.data(), text.size());
    return array;
}

std::string TextOf(const Bytes& bytes)
{
    return bytes == nullptr ? "<null>" : std::string(reinterpret_cast<const char*>(bytes->data()), bytes->get_Length());
}

Ref<String> S(const char* utf8)
{
    return String::FromUTF8(utf8);
}

TEST(WebTranscoder, EscapesAsTheFormsNeed)
{
    struct Case
    {
        const char* input;
        const char* url;
        const char* quotedPrintable;
    };
    const Case cases[] = {
        {"a b", "a+b", "a_b"},
        {"line\nfeed", "line%0afeed", "line=0Afeed"},
        {"\xC3\xA9", "%c3%a9", "=C3=A9"},
        {"k=v&x?", "k%3dv%26x%3f", "k=3Dv&x=3F"},
        {"under_score", "under_score", "under=5Fscore"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(TextOf(WebTranscoder::EscapeUrlBytes(BytesOf(c.input))), c.url);
        EXPECT_EQ(WebTranscoder::EncodeQuotedPrintable(S(c.input), Encoding::get_UTF8())->ToUTF8(), c.quotedPrintable);
    }
    EXPECT_TRUE(WebTranscoder::IsSevenBitClean(BytesOf("")));
    EXPECT_FALSE(WebTranscoder::IsSevenBitClean(S("caf\xC3\xA9"), Encoding::get_UTF8()));
    EXPECT_EQ(TextOf(WebTranscoder::ByteToHexPair(0xAB, WebTranscoder::UpperHexTable())), "AB");
}

TEST(WebFormBuilder, TextFieldsMakeAUrlEncodedBody)
{
    auto form = WebFormBuilder::New();
    EXPECT_EQ(TextOf(form->get_data()), "");
    form->AddField(S("a"), S("b"));
    form->AddField(S("c"), S("d"));
    EXPECT_EQ(TextOf(form->get_data()), "a=b&c=d");
    form->AddField(S("msg"), S("hi there\n\xC3\xA9"));
    EXPECT_EQ(TextOf(form->get_data()), "a=b&c=d&msg=hi+there%0a%c3%a9");
    auto headers = form->get_headers();
    EXPECT_EQ(headers->get_Count(), 1);
    EXPECT_EQ(headers->get_Item(S("Content-Type"))->ToUTF8(), "application/x-www-form-urlencoded");
}

TEST(WebFormBuilder, BoundariesAreRandomLettersAndDigits)
{
    std::set<std::string> seen;
    for (int i = 0; i < 2; ++i)
    {
        auto form = WebFormBuilder::New();
        form->AddBinaryData(S("f"), BytesOf("x"));
        std::string type = form->get_headers()->get_Item(S("Content-Type"))->ToUTF8();
        ASSERT_EQ(type.rfind("multipart/form-data; boundary=\"", 0), 0u) << type;
        std::string boundary = type.substr(31, 40);
        EXPECT_EQ(type.substr(71), "\"");
        for (char c : boundary)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << boundary;
        seen.insert(boundary);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST(WebFormBuilder, MultipartBodiesAreExact)
{
    struct Case
    {
        const char* fieldName;
        std::string contents;
        const char* disposition;
        const char* type;
    };
    const std::string png8 = "\x89PNG\r\n\x1a\n";
    const Case cases[] = {
        {"file", "\x01\x02\x03", "name=\"file\"; filename=\"file.dat\"", "application/octet-stream"},
        {"pic", png8 + "x", "name=\"pic\"; filename=\"pic.png\"", "image/png"},
        {"sig", png8, "name=\"sig\"; filename=\"sig.dat\"", "application/octet-stream"},
        {"caf\xC3\xA9", "z", "name=\"=?utf-8?Q?caf=C3=A9?=\"; filename=\"=?utf-8?Q?caf=C3=A9.dat?=\"",
         "application/octet-stream"},
        {"a=?b", "z", "name=\"=?utf-8?Q?a=3D=3Fb?=\"; filename=\"=?utf-8?Q?a=3D=3Fb.dat?=\"",
         "application/octet-stream"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fieldName);
        auto form = WebFormBuilder::New();
        form->AddBinaryData(S(c.fieldName), BytesOf(c.contents));
        std::string type = form->get_headers()->get_Item(S("Content-Type"))->ToUTF8();
        std::string boundary = type.substr(31, 40);
        std::string expected = "\r\n--" + boundary + "\r\nContent-Type: " + c.type +
                               "\r\nContent-Disposition: form-data; " + c.disposition + "\r\n\r\n" + c.contents +
                               "\r\n--" + boundary + "--\r\n";
        EXPECT_EQ(TextOf(form->get_data()), expected);
    }
}

TEST(WebFormBuilder, NullContentsThrowAfterSwitchingToMultipart)
{
    auto form = WebFormBuilder::New();
    form->AddField(S("a"), S("b"));
    EXPECT_THROW(form->AddBinaryData(S("f"), nullptr), scriptrt::Thrown<System::NullReferenceException>);
    std::string type = form->get_headers()->get_Item(S("Content-Type"))->ToUTF8();
    ASSERT_EQ(type.rfind("multipart/form-data", 0), 0u);
    std::string data = TextOf(form->get_data());
    EXPECT_NE(data.find("Content-Type: text/plain; charset=\"utf-8\"\r\n"), std::string::npos) << data;
    EXPECT_EQ(data.find("name=\"f\""), std::string::npos);
}

TEST(WWWHeaders, ParsedWithUpperCaseKeysMergedRepeatsAndCaseInsensitiveLookup)
{
    auto headers = WWW::ParseHTTPHeaderString(
        S("HTTP/1.1 200 OK\r\ncontent-type: text/html\r\nSet-Cookie: a\nSet-Cookie: b\rnocolon\r\nX-Empty: \r\n"));
    EXPECT_EQ(headers->get_Item(S("STATUS"))->ToUTF8(), "HTTP/1.1 200 OK");
    EXPECT_EQ(headers->get_Item(S("CONTENT-TYPE"))->ToUTF8(), "text/html");
    EXPECT_EQ(headers->get_Item(S("Content-Type"))->ToUTF8(), "text/html");
    EXPECT_EQ(headers->get_Item(S("SET-COOKIE"))->ToUTF8(), "a,b");
    EXPECT_EQ(headers->get_Item(S("X-EMPTY"))->ToUTF8(), "");
    EXPECT_EQ(headers->get_Count(), 4);
    EXPECT_THROW(WWW::ParseHTTPHeaderString(nullptr), scriptrt::Thrown<System::ArgumentException>);
}

// Requests through the internal calls, over the shell fake's real transport.
class WWWScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellFakeRecorder().reset();
        SetWebRequestShellLink(QUELLIN_WEB_REQUEST_SHELL_LINK);
    }
    void TearDown() override { SetWebRequestShellLink(WebRequestShellLink()); }

    static Ref<WWW> Done(Ref<WWW> www)
    {
        while (!www->get_isDone())
            std::this_thread::yield();
        return www;
    }
    LoopbackHttpServer server;
};

TEST_F(WWWScriptTest, GetReadsTextHeadersAndBytes)
{
    Ref<WWW> www = Done(WWW::New(S(server.url("/ok").c_str())));
    EXPECT_EQ(www->get_text()->ToUTF8(), "hello");
    EXPECT_EQ(TextOf(www->get_bytes()), "hello");
    EXPECT_EQ(www->get_error(), nullptr);
    EXPECT_EQ(www->get_responseHeaders()->get_Item(S("content-type"))->ToUTF8(), "text/plain");
    www->Dispose();
}

TEST_F(WWWScriptTest, PostingAFormSendsItsBodyAndContentType)
{
    auto form = WebFormBuilder::New();
    form->AddField(S("a"), S("b c"));
    Ref<WWW> www = Done(WWW::New(S(server.url("/echo").c_str()), form));
    std::string echo = www->get_text()->ToUTF8();
    EXPECT_EQ(echo.rfind("POST\n", 0), 0u);
    EXPECT_NE(echo.find("Content-Type: application/x-www-form-urlencoded\n"), std::string::npos) << echo;
    EXPECT_EQ(echo.substr(echo.size() - 7), "\n\na=b+c");
    www->Dispose();
}

TEST_F(WWWScriptTest, TextAndHeadersBeforeCompletionThrowAndBytesAreEmpty)
{
    Ref<WWW> www = WWW::New(S(server.url("/slow").c_str()));
    EXPECT_THROW(www->get_text(), scriptrt::Thrown<QuellinEngine::QuellinException>);
    EXPECT_THROW(www->get_responseHeaders(), scriptrt::Thrown<QuellinEngine::QuellinException>);
    Bytes bytes = www->get_bytes();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->get_Length(), 0);
    www->Dispose();
    EXPECT_NE(ShellFakeRecorder().trace().find("ShellWWWCancel"), std::string::npos);
}

TEST_F(WWWScriptTest, CharsetChoosesTheTextEncoding)
{
    server.setRoute("/latin1", 200, {{"Content-Type", "text/html; charset='ISO-8859-1'"}}, "caf\xE9");
    server.setRoute("/bogus", 200, {{"Content-Type", "text/html; charset=\"no-such-set\""}}, "caf\xC3\xA9");
    Ref<WWW> latin = Done(WWW::New(S(server.url("/latin1").c_str())));
    EXPECT_EQ(latin->get_text()->ToUTF8(), "caf\xC3\xA9");
    latin->Dispose();

    Ref<WWW> bogus = Done(WWW::New(S(server.url("/bogus").c_str())));
    LogRecorder log;
    EXPECT_EQ(bogus->get_text()->ToUTF8(), "caf\xC3\xA9");
    EXPECT_EQ(log.Count("no-such-set"), 1u);
    bogus->get_text();
    EXPECT_EQ(log.Count("no-such-set"), 2u); // once per read
    bogus->Dispose();
}

TEST_F(WWWScriptTest, EveryCallAfterDisposeRaises)
{
    Ref<WWW> www = Done(WWW::New(S(server.url("/ok").c_str())));
    www->Dispose();
    const char* disposed = "System.NullReferenceException: WWW class has already been disposed.";
    EXPECT_EQ(RaisedBy([&] { www->get_isDone(); }), disposed);
    EXPECT_EQ(RaisedBy([&] { www->get_bytes(); }), disposed);
    EXPECT_EQ(RaisedBy([&] { www->get_error(); }), disposed);
    EXPECT_EQ(RaisedBy([&] { www->get_texture(); }), disposed);
    EXPECT_EQ(RaisedBy([&] { www->Dispose(); }), ""); // a second dispose does nothing
}

// The request is kept in the object's own field: the disposable interface's table, which lies
// between the object's header and its fields, stays whole, so a dispose through the interface
// (a `using` block) reaches the request.
TEST_F(WWWScriptTest, ADisposeThroughTheDisposableInterfaceReleasesTheRequest)
{
    Ref<WWW> www = Done(WWW::New(S(server.url("/ok").c_str())));
    ScriptRecordField request("m_Ptr");
    ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(www.get());
    EXPECT_NE(request.Get(object), nullptr);
    ShellFakeRecorder().reset();
    System::IDisposable* disposable = www.get();
    disposable->Dispose();
    EXPECT_EQ(request.Get(object), nullptr);
    EXPECT_NE(ShellFakeRecorder().trace().find("ShellWWWDestroy"), std::string::npos);
    EXPECT_EQ(RaisedBy([&] { www->get_isDone(); }),
              "System.NullReferenceException: WWW class has already been disposed.");
}

TEST_F(WWWScriptTest, TheFinalizerReleasesWithoutCancelling)
{
    Ref<WWW> www = Done(WWW::New(S(server.url("/ok").c_str())));
    ShellFakeRecorder().reset();
    www->Finalize();
    std::string trace = ShellFakeRecorder().trace();
    EXPECT_NE(trace.find("ShellWWWDestroy"), std::string::npos);
    EXPECT_EQ(RaisedBy([&] { www->get_isDone(); }),
              "System.NullReferenceException: WWW class has already been disposed.");
}

TEST_F(WWWScriptTest, HeaderListsArePairedAndTheLaterValueWins)
{
    using InitSig = void(System::Object*, System::Object*, System::Object*, System::Object*);
    auto init = ResolveStub<InitSig>("QuellinEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
    struct Case
    {
        std::vector<const char*> list;
        const char* expected;
    };
    const Case cases[] = {
        {{"X-A", "1", "X-Orphan"}, "X-A: 1\n"},
        {{"X-A", "1", "X-A", "2"}, "X-A: 2\n"},
    };
    for (const Case& c : cases)
    {
        auto headers = scriptrt::Array<Ref<String>>::New(static_cast<int64_t>(c.list.size()));
        for (size_t i = 0; i < c.list.size(); ++i)
            headers->data()[i] = S(c.list[i]);
        ScriptingObjectPtr object = ScriptingObjectNew(GetCommonScriptingClasses().www);
        Ref<WWW> www(reinterpret_cast<WWW*>(object));
        init(Managed(object), S(server.url("/echo").c_str()).object(), nullptr, headers.object());
        std::string echo = Done(www)->get_text()->ToUTF8();
        EXPECT_NE(echo.find(c.expected), std::string::npos) << echo;
        EXPECT_EQ(echo.find("X-Orphan"), std::string::npos);
        EXPECT_EQ(echo.find("X-A: 1\nX-A"), std::string::npos);
        www->Dispose();
    }
}

TEST_F(WWWScriptTest, ACachedDownloadsBytesAndTextureBelongToItsBundle)
{
    ScriptingObjectPtr object = ScriptingObjectNew(GetCommonScriptingClasses().www);
    Ref<WWW> www(reinterpret_cast<WWW*>(object));
    ScriptRecordField("m_Ptr").Set(
        object, ::WWW::Create(server.url("/ok").c_str(), nullptr, -1, HeaderMap(), true, Hash128(), 0));
    Done(www);
    LogRecorder log;
    EXPECT_EQ(www->get_bytes(), nullptr);
    EXPECT_EQ(www->get_texture(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "WWWCached data can only be accessed using the assetBundle property!"), 2u);
    www->Dispose();
}

// assetBundle answers a bundle only for a finished download whose body was one; the loaded case
// runs in the player end to end, where the preload manager integrates the streamed bundle.
TEST_F(WWWScriptTest, AssetBundleIsNullBeforeCompletionForOtherBodiesAndOnErrors)
{
    LogRecorder log;
    Ref<WWW> slow = WWW::New(S(server.url("/slow").c_str()));
    EXPECT_EQ(slow->get_assetBundle(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "which has not completed the download yet"), 1u);
    slow->Dispose();

    Ref<WWW> text = Done(WWW::New(S(server.url("/ok").c_str())));
    EXPECT_EQ(text->get_assetBundle(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "because the downloaded data is not an AssetBundle"), 1u);
    EXPECT_NE(log.Count(kLogTypeError, server.url("/ok")), 0u);
    text->Dispose();

    // A failed download explains itself through error; no second complaint.
    Ref<WWW> missing = Done(WWW::New(S(server.url("/missing").c_str())));
    EXPECT_EQ(missing->get_assetBundle(), nullptr);
    EXPECT_NE(missing->get_error(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "not an AssetBundle"), 1u);
    missing->Dispose();
    EXPECT_EQ(RaisedBy([&] { missing->get_assetBundle(); }),
              "System.NullReferenceException: WWW class has already been disposed.");
}

std::string JpegOf(int width, int height)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(width * 3, 200);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

TEST_F(WWWScriptTest, TexturesDecodePngAndJpegBodies)
{
    auto source = QuellinEngine::Texture2D::New(4, 2);
    server.setRoute("/flag.png", 200, {{"Content-Type", "image/png"}}, TextOf(source->EncodeToPNG()));
    server.setRoute("/flag.jpg", 200, {{"Content-Type", "image/jpeg"}}, JpegOf(6, 3));
    struct Case
    {
        const char* path;
        int width, height;
    };
    for (const Case& c : {Case{"/flag.png", 4, 2}, Case{"/flag.jpg", 6, 3}})
    {
        SCOPED_TRACE(c.path);
        Ref<WWW> www = Done(WWW::New(S(server.url(c.path).c_str())));
        auto texture = www->get_texture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->get_width(), c.width);
        EXPECT_EQ(texture->get_height(), c.height);
        EXPECT_NE(www->get_texture().object(), texture.object()); // a new texture every read
        www->Dispose();
    }
}
} // namespace
