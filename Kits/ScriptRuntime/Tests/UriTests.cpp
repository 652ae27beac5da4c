// Uri: RFC 3986's reference-resolution examples, the canonical absolute text, kinds, bad input.
#include <gtest/gtest.h>

#include <string>

#include "ExpectThrown.h"
#include "SignatureLookup.h"
#include "scriptrt/String.h"
#include "scriptrt/Uri.h"

using namespace scriptrt;
using System::Uri;
using System::UriKind;

namespace
{

std::string Text(const Ref<String>& s)
{
    return s->ToUTF8();
}

Ref<Uri> Absolute(const char* text)
{
    return Uri::New(String::FromUTF8(text));
}

// The redirect rule of the script API's URL helper, as a caller writes it.
std::string ResolveRedirect(const char* baseUrl, const char* redirectUrl)
{
    Ref<String> redirect = String::FromUTF8(redirectUrl);
    Ref<Uri> r = Uri::New(redirect, redirect->get_Chars(0) == u'/' ? UriKind::Relative : UriKind::RelativeOrAbsolute);
    if (r->get_IsAbsoluteUri())
        return redirectUrl;
    Ref<Uri> base = Uri::New(String::FromUTF8(baseUrl), UriKind::Absolute);
    return Text(Uri::New(base, r)->get_AbsoluteUri());
}

} // namespace

TEST(UriTest, ResolvesTheRfcExamples)
{
    Ref<Uri> base = Absolute("http://a/b/c/d;p?q");
    struct Case
    {
        const char* reference;
        const char* result;
    } cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g/"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"./g/.", "http://a/b/c/g/"},
        {"g/../h", "http://a/b/c/h"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(Uri::New(base, String::FromUTF8(c.reference))->get_AbsoluteUri()), c.result) << c.reference;
        // The same through a relative Uri object.
        Ref<Uri> rel = Uri::New(String::FromUTF8(c.reference), UriKind::RelativeOrAbsolute);
        EXPECT_EQ(Text(Uri::New(base, rel)->get_AbsoluteUri()), c.result) << c.reference;
    }
}

TEST(UriTest, AbsoluteTextIsCanonical)
{
    struct Case
    {
        const char* text;
        const char* absolute;
        const char* shown;
    } cases[] = {
        {"HTTP://Example.COM", "http://example.com/", "http://example.com/"},
        {"http://example.com:80/a b", "http://example.com/a%20b", "http://example.com/a b"},
        {"https://example.com:8443/x?q=a b#f g", "https://example.com:8443/x?q=a%20b#f%20g",
         "https://example.com:8443/x?q=a b#f g"},
        {"http://h/a/./b/../c", "http://h/a/c", "http://h/a/c"},
        {"http://h/%41%2f?x=%zz", "http://h/%41%2f?x=%25zz", "http://h/A%2f?x=%25zz"},
        {"http://h/\xC3\xA9", "http://h/%C3%A9", "http://h/%C3%A9"},
        {"http://h\\dir\\file", "http://h/dir/file", "http://h/dir/file"},
        {"  http://h/trim  ", "http://h/trim", "http://h/trim"},
        {"file:///tmp/a.txt", "file:///tmp/a.txt", "file:///tmp/a.txt"},
        {"mailto:someone@example.com", "mailto:someone@example.com", "mailto:someone@example.com"},
        {"http://user:pw@[::1]:81/", "http://user:pw@[::1]:81/", "http://user:pw@[::1]:81/"},
    };
    for (const Case& c : cases)
    {
        Ref<Uri> u = Absolute(c.text);
        EXPECT_EQ(Text(u->get_AbsoluteUri()), c.absolute) << c.text;
        EXPECT_EQ(Text(u->ToString()), c.shown) << c.text;
    }
    Ref<Uri> u = Absolute("https://Host.example:444/p/q.txt?k=v#top");
    EXPECT_EQ(Text(u->get_Scheme()), "https");
    EXPECT_EQ(Text(u->get_Host()), "host.example");
    EXPECT_EQ(u->get_Port(), 444);
    EXPECT_FALSE(u->get_IsDefaultPort());
    EXPECT_EQ(Text(u->get_AbsolutePath()), "/p/q.txt");
    EXPECT_EQ(Text(u->get_Query()), "?k=v");
    EXPECT_EQ(Text(u->get_Fragment()), "#top");
    EXPECT_EQ(Text(u->get_PathAndQuery()), "/p/q.txt?k=v");
    EXPECT_EQ(Text(u->get_Authority()), "host.example:444");
    EXPECT_EQ(Text(u->GetLeftPart(System::UriPartial::Path)), "https://host.example:444/p/q.txt");
    EXPECT_EQ(Absolute("http://h/")->get_Port(), 80);
    EXPECT_TRUE(Absolute("http://h/a#x")->Equals(Absolute("HTTP://H/a#y")));
    EXPECT_EQ(Text(Absolute("http://h/a/b/c")->MakeRelativeUri(Absolute("http://h/a/d?x"))->ToString()), "../d?x");
}

TEST(UriTest, KindsDecideWhatIsAccepted)
{
    Ref<Uri> rel = Uri::New("/x"_s, UriKind::Relative);
    EXPECT_FALSE(rel->get_IsAbsoluteUri());
    EXPECT_EQ(Text(rel->ToString()), "/x");
    EXPECT_NE(RtTest::ThrownText([&] { rel->get_AbsoluteUri(); }).find("InvalidOperationException"), std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { Uri::New("http://a/x"_s, UriKind::Relative); }).find("UriFormatException"),
              std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { Uri::New("x/y"_s); }).find("System.UriFormatException"), std::string::npos);
    EXPECT_TRUE(Uri::New("http://a/x"_s, UriKind::RelativeOrAbsolute)->get_IsAbsoluteUri());
    EXPECT_FALSE(Uri::New("x/y"_s, UriKind::RelativeOrAbsolute)->get_IsAbsoluteUri());
    Ref<Uri> out;
    EXPECT_FALSE(Uri::TryCreate("http://a:99999/"_s, UriKind::Absolute, out));
    EXPECT_EQ(out.object(), nullptr);
    EXPECT_TRUE(Uri::TryCreate(Absolute("http://a/b/"), "c"_s, out));
    EXPECT_EQ(Text(out->get_AbsoluteUri()), "http://a/b/c");
    EXPECT_NE(RtTest::ThrownText([&] { Uri::New(rel, "y"_s); }).find("ArgumentOutOfRangeException"), std::string::npos);
}

TEST(UriTest, HostileTextsRaiseTheFormatError)
{
    for (const char* bad : {"http://", "http://a:port/", "http://a:65536/", "http://[::1/", "http://a b/",
                            "http://a<b/", "://x", "http:no-authority"})
        EXPECT_NE(RtTest::ThrownText([&] { Absolute(bad); }).find("UriFormatException"), std::string::npos) << bad;
    std::string huge = "http://h/" + std::string(100 * 1024, 'a');
    EXPECT_NE(RtTest::ThrownText([&] { Absolute(huge.c_str()); }).find("too long"), std::string::npos);
    std::string deep = "http://h/";
    for (int i = 0; i < 10000; ++i)
        deep += "../";
    EXPECT_EQ(Text(Absolute(deep.c_str())->get_AbsoluteUri()), "http://h/");
    EXPECT_EQ(Text(Uri::EscapeDataString("a b/c%"_s)), "a%20b%2Fc%25");
    EXPECT_EQ(Text(Uri::UnescapeDataString("a%20b%C3%A9%zz%C3"_s)), "a b\xC3\xA9%zz%C3");
    EXPECT_NE(RtTest::ThrownText([] { Uri::New(Ref<String>()); }).find("ArgumentNullException"), std::string::npos);
}

TEST(UriTest, RedirectsResolveAgainstTheDownloadAddress)
{
    EXPECT_EQ(ResolveRedirect("http://cdn.example.com/dl/pack.bin?v=2", "/mirror/pack.bin"),
              "http://cdn.example.com/mirror/pack.bin");
    EXPECT_EQ(ResolveRedirect("http://cdn.example.com/dl/pack.bin", "alt/pack.bin"),
              "http://cdn.example.com/dl/alt/pack.bin");
    EXPECT_EQ(ResolveRedirect("http://cdn.example.com/dl/pack.bin", "https://other.example.com/p"),
              "https://other.example.com/p");
    EXPECT_NE(RtTest::ThrownText([] { ResolveRedirect("not a url", "x"); }).find("UriFormatException"),
              std::string::npos);
}

TEST(UriTest, MembersResolveBySignature)
{
    for (const char* sig : {"System.Uri::.ctor(System.String)", "System.Uri::.ctor(System.String,System.UriKind)",
                            "System.Uri::.ctor(System.Uri,System.String)", "System.Uri::.ctor(System.Uri,System.Uri)",
                            "System.Uri::get_AbsoluteUri()", "System.Uri::get_IsAbsoluteUri()",
                            "System.Uri::ToString()", "System.Uri::EscapeDataString(System.String)",
                            "System.Uri::TryCreate(System.String,System.UriKind,System.Uri&)",
                            "System.UriFormatException::.ctor(System.String)"})
        EXPECT_NE(RtTest::MethodBySignature(sig), nullptr) << sig;
}
