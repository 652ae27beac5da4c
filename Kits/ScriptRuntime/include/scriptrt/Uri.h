#pragma once
// System.Uri: absolute and relative URIs, joining a relative reference onto a base by RFC 3986
// (section 5.2), and the canonical escaped text.
//
//   Ref<Uri> base = Uri::New("http://Example.com/a/b"_s);            // absolute, or UriFormatException
//   Ref<Uri> next = Uri::New(base, "../c?x=1"_s);                     // http://example.com/c?x=1
//   next->get_AbsoluteUri();                                          // escaped, scheme and host lower-cased
//   Ref<Uri> rel = Uri::New("/x"_s, UriKind::Relative);               // stays relative
//
// Texts longer than 65,519 characters, bad ports, hosts and escapes raise UriFormatException.
// AbsoluteUri escapes what may not stand in a URI (space as %20, non-ASCII as UTF-8 escapes) and
// keeps valid escapes; a '%' that starts no escape becomes %25. ToString unescapes the printable
// ASCII escapes that do not change the meaning.
#include <cstdint>

#include "scriptrt/Enum.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Object.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System
{

enum class UriKind : int32_t
{
    RelativeOrAbsolute = 0,
    Absolute = 1,
    Relative = 2
};
SCRIPT_ENUM(UriKind, "System", RelativeOrAbsolute, Absolute, Relative);

enum class UriPartial : int32_t
{
    Scheme = 0,
    Authority = 1,
    Path = 2,
    Query = 3
};
SCRIPT_ENUM(UriPartial, "System", Scheme, Authority, Path, Query);

SCRIPTRT_SYSTEM_EXCEPTION(UriFormatException, FormatException);

class Uri : public Object
{ // "System.Uri"
    SCRIPT_CLASS(Uri, Object);

public:
    struct Statics
    {
        scriptrt::Ref<String> UriSchemeHttp, UriSchemeHttps, UriSchemeFile, UriSchemeFtp, UriSchemeMailto,
            SchemeDelimiter;
    };
    static Statics& S();

    void ctor(scriptrt::Ref<String> uriString); // absolute
    void ctor(scriptrt::Ref<String> uriString, UriKind kind);
    void ctor(scriptrt::Ref<Uri> baseUri, scriptrt::Ref<String> relativeUri);
    void ctor(scriptrt::Ref<Uri> baseUri, scriptrt::Ref<Uri> relativeUri);

    static bool TryCreate(scriptrt::Ref<String> uriString, UriKind kind, scriptrt::Ref<Uri>& result);
    static bool TryCreate(scriptrt::Ref<Uri> baseUri, scriptrt::Ref<String> relativeUri, scriptrt::Ref<Uri>& result);
    static bool IsWellFormedUriString(scriptrt::Ref<String> uriString, UriKind kind);

    bool get_IsAbsoluteUri() const { return isAbsolute; }
    scriptrt::Ref<String> get_OriginalString() const { return originalString; }
    // The members below need an absolute URI (InvalidOperationException otherwise).
    scriptrt::Ref<String> get_AbsoluteUri();
    scriptrt::Ref<String> get_Scheme();
    scriptrt::Ref<String> get_Host();
    scriptrt::Ref<String> get_Authority(); // host, and the port when it is not the default
    scriptrt::Ref<String> get_UserInfo();
    int32_t get_Port(); // the scheme's default when none is given; -1 if it has none
    bool get_IsDefaultPort();
    scriptrt::Ref<String> get_AbsolutePath();
    scriptrt::Ref<String> get_Query();    // with its '?', or ""
    scriptrt::Ref<String> get_Fragment(); // with its '#', or ""
    scriptrt::Ref<String> get_PathAndQuery();
    bool get_IsFile();
    scriptrt::Ref<String> get_LocalPath();
    scriptrt::Ref<String> GetLeftPart(UriPartial part);
    // The relative reference from this URI to `uri` (`uri` itself when scheme or authority differ).
    scriptrt::Ref<Uri> MakeRelativeUri(scriptrt::Ref<Uri> uri);

    scriptrt::Ref<String> ToString() override;
    bool Equals(scriptrt::Ref<Object> other) override; // canonical texts, fragments ignored
    int32_t GetHashCode() override;
    static bool op_Equality(scriptrt::Ref<Uri> a, scriptrt::Ref<Uri> b);
    static bool op_Inequality(scriptrt::Ref<Uri> a, scriptrt::Ref<Uri> b) { return !op_Equality(a, b); }

    static scriptrt::Ref<String> EscapeDataString(scriptrt::Ref<String> text); // all but unreserved
    static scriptrt::Ref<String> EscapeUriString(scriptrt::Ref<String> text);  // all but unreserved and reserved
    static scriptrt::Ref<String> UnescapeDataString(scriptrt::Ref<String> text);
    static bool IsHexDigit(char16_t c);
    static bool CheckSchemeName(scriptrt::Ref<String> scheme);

private:
    friend struct UriAccess;
    void RequireAbsolute() const;

    scriptrt::Ref<String> originalString;
    scriptrt::Ref<String> scheme; // lower case; null when relative
    scriptrt::Ref<String> userInfo;
    scriptrt::Ref<String> host; // lower case, brackets kept for IPv6
    scriptrt::Ref<String> path; // escaped, dot segments removed (relative: the reference's path)
    scriptrt::Ref<String> query;
    scriptrt::Ref<String> fragment;
    scriptrt::Ref<String> absoluteUri; // built on first use
    int32_t port;                      // -1: the default
    bool isAbsolute;
    bool hasAuthority;
    bool hasQuery;
    bool hasFragment;
};

} // namespace System

#pragma pop_macro("SCRIPTRT_IMAGE")
