// System.Uri: splitting (RFC 3986 appendix B), validation of scheme, host and port, escaping,
// dot-segment removal and reference resolution (section 5.2).
#include "scriptrt/Uri.h"

#include <string>

#include "CorlibReflect.h"
#include "scriptrt/String.h"
#include "scriptrt/Utf.h"

using scriptrt::Ref;
using System::String;
using System::Uri;
using System::UriKind;

SCRIPTRT_REFLECT_CORLIB(System::UriFormatException, "System", SCRIPTRT_CTOR_SIG(void()),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>)));

SCRIPTRT_REFLECT_CORLIB(
    System::Uri, "System", SCRIPT_PRIVATE_FIELD(originalString), SCRIPT_PRIVATE_FIELD(scheme),
    SCRIPT_PRIVATE_FIELD(userInfo), SCRIPT_PRIVATE_FIELD(host), SCRIPT_PRIVATE_FIELD(path), SCRIPT_PRIVATE_FIELD(query),
    SCRIPT_PRIVATE_FIELD(fragment), SCRIPT_PRIVATE_FIELD(absoluteUri), SCRIPT_PRIVATE_FIELD(port),
    SCRIPT_PRIVATE_FIELD(isAbsolute), SCRIPT_PRIVATE_FIELD(hasAuthority), SCRIPT_PRIVATE_FIELD(hasQuery),
    SCRIPT_PRIVATE_FIELD(hasFragment), SCRIPT_STATIC_FIELD(UriSchemeHttp), SCRIPT_STATIC_FIELD(UriSchemeHttps),
    SCRIPT_STATIC_FIELD(UriSchemeFile), SCRIPT_STATIC_FIELD(UriSchemeFtp), SCRIPT_STATIC_FIELD(UriSchemeMailto),
    SCRIPT_STATIC_FIELD(SchemeDelimiter), SCRIPTRT_CTOR_SIG(void(Ref<String>)),
    SCRIPTRT_CTOR_SIG(void(Ref<String>, System::UriKind)), SCRIPTRT_CTOR_SIG(void(Ref<Uri>, Ref<String>)),
    SCRIPTRT_CTOR_SIG(void(Ref<Uri>, Ref<Uri>)),
    SCRIPT_METHOD_SIG(TryCreate, bool(Ref<String>, System::UriKind, Ref<Uri>&)),
    SCRIPT_METHOD_SIG(TryCreate, bool(Ref<Uri>, Ref<String>, Ref<Uri>&)), SCRIPT_METHOD(IsWellFormedUriString),
    SCRIPT_PROPERTY(IsAbsoluteUri), SCRIPT_PROPERTY(OriginalString), SCRIPT_PROPERTY(AbsoluteUri),
    SCRIPT_PROPERTY(Scheme), SCRIPT_PROPERTY(Host), SCRIPT_PROPERTY(Authority), SCRIPT_PROPERTY(UserInfo),
    SCRIPT_PROPERTY(Port), SCRIPT_PROPERTY(IsDefaultPort), SCRIPT_PROPERTY(AbsolutePath), SCRIPT_PROPERTY(Query),
    SCRIPT_PROPERTY(Fragment), SCRIPT_PROPERTY(PathAndQuery), SCRIPT_PROPERTY(IsFile), SCRIPT_PROPERTY(LocalPath),
    SCRIPT_METHOD(GetLeftPart), SCRIPT_METHOD(MakeRelativeUri), SCRIPT_METHOD(ToString), SCRIPT_METHOD(Equals),
    SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(op_Equality), SCRIPT_METHOD(op_Inequality),
    SCRIPT_METHOD(EscapeDataString), SCRIPT_METHOD(EscapeUriString), SCRIPT_METHOD(UnescapeDataString),
    SCRIPT_METHOD(IsHexDigit), SCRIPT_METHOD(CheckSchemeName));

namespace
{

using U16 = std::u16string;
using View = std::u16string_view;

constexpr size_t kMaxUriLength = 65519;

// The pieces of a URI text (RFC 3986 appendix B), with flags for the optional ones.
struct Parts
{
    U16 scheme, authority, path, query, fragment;
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

bool IsAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool IsHex(char16_t c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
int HexValue(char16_t c)
{
    return IsDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
}
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}
U16 LowerAscii(View v)
{
    U16 out(v);
    for (char16_t& c : out)
        c = Lower(c);
    return out;
}
bool IsUnreserved(char16_t c)
{
    return IsAlpha(c) || IsDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~';
}
bool IsReserved(char16_t c)
{
    return View(u":/?#[]@!$&'()*+,;=").find(c) != View::npos;
}

bool SchemeIsValid(View s)
{
    if (s.empty() || !IsAlpha(s[0]))
        return false;
    for (char16_t c : s)
        if (!IsAlpha(c) && !IsDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    return true;
}

int DefaultPort(View scheme)
{
    if (scheme == u"http" || scheme == u"ws")
        return 80;
    if (scheme == u"https" || scheme == u"wss")
        return 443;
    if (scheme == u"ftp")
        return 21;
    if (scheme == u"gopher")
        return 70;
    if (scheme == u"nntp")
        return 119;
    if (scheme == u"telnet")
        return 23;
    if (scheme == u"ldap")
        return 389;
    return -1;
}

// Schemes whose text needs an authority ("//host") and whose backslashes are slashes.
bool NeedsAuthority(View scheme)
{
    return scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"ws" || scheme == u"wss" ||
           scheme == u"gopher" || scheme == u"nntp" || scheme == u"telnet" || scheme == u"ldap";
}

Parts Split(View s)
{
    Parts p;
    size_t i = 0;
    const size_t colon = s.find(u':');
    const size_t stop = s.find_first_of(u"/?#");
    if (colon != View::npos && colon > 0 && (stop == View::npos || colon < stop))
    {
        p.scheme = U16(s.substr(0, colon));
        p.hasScheme = true;
        i = colon + 1;
    }
    if (s.substr(i, 2) == u"//")
    {
        const size_t end = s.find_first_of(u"/?#", i + 2);
        p.authority = U16(s.substr(i + 2, (end == View::npos ? s.size() : end) - i - 2));
        p.hasAuthority = true;
        i = end == View::npos ? s.size() : end;
    }
    size_t end = s.find_first_of(u"?#", i);
    p.path = U16(s.substr(i, (end == View::npos ? s.size() : end) - i));
    i = end == View::npos ? s.size() : end;
    if (i < s.size() && s[i] == u'?')
    {
        end = s.find(u'#', i);
        p.query = U16(s.substr(i + 1, (end == View::npos ? s.size() : end) - i - 1));
        p.hasQuery = true;
        i = end == View::npos ? s.size() : end;
    }
    if (i < s.size() && s[i] == u'#')
    {
        p.fragment = U16(s.substr(i + 1));
        p.hasFragment = true;
    }
    return p;
}

void AppendEscapedByte(U16& out, unsigned byte)
{
    static const char16_t* hex = u"0123456789ABCDEF";
    out += u'%';
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

// Escapes what may not stand in a URI component; `keep` lists the reserved characters kept.
U16 Escape(View s, View keep, bool keepEscapes)
{
    U16 out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        const char16_t c = s[i];
        if (c == u'%')
        {
            if (keepEscapes && i + 2 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2]))
                out += c;
            else
                out += u"%25";
            continue;
        }
        if (c < 0x80 && (IsUnreserved(c) || keep.find(c) != View::npos))
        {
            out += c;
            continue;
        }
        // UTF-8 bytes of the character (a lone surrogate as U+FFFD).
        uint32_t cp = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80)
            AppendEscapedByte(out, cp);
        else if (cp < 0x800)
        {
            AppendEscapedByte(out, 0xC0 | (cp >> 6));
            AppendEscapedByte(out, 0x80 | (cp & 63));
        }
        else if (cp < 0x10000)
        {
            AppendEscapedByte(out, 0xE0 | (cp >> 12));
            AppendEscapedByte(out, 0x80 | ((cp >> 6) & 63));
            AppendEscapedByte(out, 0x80 | (cp & 63));
        }
        else
        {
            AppendEscapedByte(out, 0xF0 | (cp >> 18));
            AppendEscapedByte(out, 0x80 | ((cp >> 12) & 63));
            AppendEscapedByte(out, 0x80 | ((cp >> 6) & 63));
            AppendEscapedByte(out, 0x80 | (cp & 63));
        }
    }
    return out;
}

constexpr View kPathKeep = u"!$&'()*+,;=:@/[]";
constexpr View kQueryKeep = u"!$&'()*+,;=:@/?[]";
constexpr View kFragmentKeep = u"!$&'()*+,;=:@/?#[]";

// RFC 3986 section 5.2.4.
U16 RemoveDotSegments(View in)
{
    U16 input(in), out;
    while (!input.empty())
    {
        if (input.starts_with(u"../"))
            input.erase(0, 3);
        else if (input.starts_with(u"./"))
            input.erase(0, 2);
        else if (input.starts_with(u"/./"))
            input.erase(0, 2);
        else if (input == u"/.")
            input = u"/";
        else if (input.starts_with(u"/../") || input == u"/..")
        {
            input = input.size() == 3 ? U16(u"/") : input.substr(3);
            const size_t slash = out.rfind(u'/');
            out.erase(slash == U16::npos ? 0 : slash);
        }
        else if (input == u"." || input == u"..")
            input.clear();
        else
        {
            size_t next = input.find(u'/', input[0] == u'/' ? 1 : 0);
            if (next == U16::npos)
                next = input.size();
            out += input.substr(0, next);
            input.erase(0, next);
        }
    }
    return out;
}

[[noreturn]] void RaiseUriFormat(const char* message)
{
    scriptrt::Throw(System::UriFormatException::New(String::FromUTF8(message)));
}

// The checked parts of an absolute URI: lower-case scheme and host, port, escaped path.
struct Absolute
{
    U16 scheme, userInfo, host, path, query, fragment;
    int32_t port = -1;
    bool hasAuthority = false, hasQuery = false, hasFragment = false;
};

// "c:\\dir" or "c:/dir": a drive path, not a scheme of one letter.
bool LooksLikeDrive(View text, const Parts& p)
{
    return p.scheme.size() == 1 && text.size() > 2 && (text[2] == u'\\' || text[2] == u'/');
}

// Null message: parsed. Otherwise the reason it is not a valid absolute URI.
const char* ParseAbsolute(View text, Absolute& a)
{
    Parts p = Split(text);
    if (!p.hasScheme || !SchemeIsValid(p.scheme) || LooksLikeDrive(text, p))
        return "Invalid URI: The format of the URI could not be determined.";
    a.scheme = LowerAscii(p.scheme);
    if (NeedsAuthority(a.scheme) || a.scheme == u"file")
    {
        // Backslashes are slashes in these schemes; split again with them converted.
        U16 converted(text);
        const size_t hash = converted.find(u'#');
        for (size_t i = 0; i < converted.size() && i < hash; ++i)
            if (converted[i] == u'\\')
                converted[i] = u'/';
        p = Split(converted);
    }
    if (NeedsAuthority(a.scheme) && !p.hasAuthority)
        return "Invalid URI: The format of the URI could not be determined.";
    a.hasAuthority = p.hasAuthority;
    if (p.hasAuthority)
    {
        View auth = p.authority;
        const size_t at = auth.rfind(u'@');
        if (at != View::npos)
        {
            a.userInfo = Escape(auth.substr(0, at), u"!$&'()*+,;=:", true);
            auth = auth.substr(at + 1);
        }
        View hostText = auth;
        View portText;
        bool hasPort = false;
        if (!auth.empty() && auth[0] == u'[')
        {
            const size_t close = auth.find(u']');
            if (close == View::npos)
                return "Invalid URI: The hostname could not be parsed.";
            hostText = auth.substr(0, close + 1);
            for (char16_t c : hostText.substr(1, hostText.size() - 2))
                if (!IsHex(c) && c != u':' && c != u'.')
                    return "Invalid URI: The hostname could not be parsed.";
            if (close + 1 < auth.size())
            {
                if (auth[close + 1] != u':')
                    return "Invalid URI: The hostname could not be parsed.";
                portText = auth.substr(close + 2);
                hasPort = true;
            }
        }
        else
        {
            const size_t colon = auth.find(u':');
            if (colon != View::npos)
            {
                hostText = auth.substr(0, colon);
                portText = auth.substr(colon + 1);
                hasPort = true;
            }
            for (char16_t c : hostText)
                if (!(IsUnreserved(c) || c >= 0x80))
                    return "Invalid URI: The hostname could not be parsed.";
        }
        if (hostText.empty() && a.scheme != u"file")
            return "Invalid URI: The hostname could not be parsed.";
        a.host = LowerAscii(hostText);
        if (hasPort && !portText.empty())
        {
            int64_t port = 0;
            for (char16_t c : portText)
            {
                if (!IsDigit(c) || port > 65535)
                    return "Invalid URI: Invalid port specified.";
                port = port * 10 + (c - u'0');
            }
            if (port > 65535)
                return "Invalid URI: Invalid port specified.";
            a.port = int32_t(port);
        }
        if (a.port == DefaultPort(a.scheme))
            a.port = -1;
        U16 path = RemoveDotSegments(p.path);
        if (path.empty() || path[0] != u'/')
            path.insert(path.begin(), u'/');
        a.path = Escape(path, kPathKeep, true);
    }
    else
    {
        a.path = Escape(p.path, kPathKeep, true);
    }
    a.hasQuery = p.hasQuery;
    a.hasFragment = p.hasFragment;
    a.query = Escape(p.query, kQueryKeep, true);
    a.fragment = Escape(p.fragment, kFragmentKeep, true);
    return nullptr;
}

U16 Trimmed(View s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= u' ')
        ++b;
    while (e > b && s[e - 1] <= u' ')
        --e;
    return U16(s.substr(b, e - b));
}

U16 Compose(const Absolute& a, bool withFragment)
{
    U16 out = a.scheme + u':';
    if (a.hasAuthority)
    {
        out += u"//";
        if (!a.userInfo.empty())
            out += a.userInfo + u'@';
        out += a.host;
        if (a.port >= 0)
        {
            out += u':';
            for (char c : std::to_string(a.port))
                out += char16_t(c);
        }
    }
    out += a.path;
    if (a.hasQuery)
        out += u'?' + a.query;
    if (withFragment && a.hasFragment)
        out += u'#' + a.fragment;
    return out;
}

// Unescapes the escapes of printable ASCII that do not change the text's meaning.
U16 Unescaped(View s, bool all)
{
    U16 out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == u'%' && i + 2 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2]))
        {
            const char16_t c = char16_t(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            if (c >= 0x20 && c < 0x7F && (all || !(c == u'%' || IsReserved(c) || c == u'\\')))
            {
                out += c;
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

Ref<String> Str(View v)
{
    return String::FromUTF16(v);
}

} // namespace

namespace System
{

void UriFormatException::ctor()
{
    _message = String::FromUTF8("Invalid URI: The format of the URI could not be determined.");
}

struct UriAccess
{
    static void Fill(Uri* u, const Absolute& a)
    {
        u->isAbsolute = true;
        u->scheme = Str(a.scheme);
        u->userInfo = Str(a.userInfo);
        u->host = Str(a.host);
        u->port = a.port;
        u->path = Str(a.path);
        u->query = Str(a.query);
        u->fragment = Str(a.fragment);
        u->hasAuthority = a.hasAuthority;
        u->hasQuery = a.hasQuery;
        u->hasFragment = a.hasFragment;
        u->absoluteUri = Str(Compose(a, true));
    }
    static Absolute Read(const Uri* u)
    {
        Absolute a;
        a.scheme = U16(u->scheme->View());
        a.userInfo = U16(u->userInfo->View());
        a.host = U16(u->host->View());
        a.port = u->port;
        a.path = U16(u->path->View());
        a.query = U16(u->query->View());
        a.fragment = U16(u->fragment->View());
        a.hasAuthority = u->hasAuthority;
        a.hasQuery = u->hasQuery;
        a.hasFragment = u->hasFragment;
        return a;
    }
    // Null message: `u` holds the parsed text.
    static const char* Init(Uri* u, Ref<String> text, UriKind kind)
    {
        if (!text.object())
            scriptrt::RaiseArgumentNull("uriString");
        if (int32_t(kind) < 0 || int32_t(kind) > 2)
            scriptrt::RaiseArgument("The value of the UriKind enumeration is not valid.", "uriKind");
        u->originalString = text;
        if (text->get_Length() > int32_t(kMaxUriLength))
            return "Invalid URI: The Uri string is too long.";
        const U16 trimmed = Trimmed(text->View());
        if (trimmed.empty() && kind == UriKind::Absolute)
            return "Invalid URI: The URI is empty.";
        Absolute a;
        const char* problem = ParseAbsolute(trimmed, a);
        if (!problem)
        {
            if (kind == UriKind::Relative)
                return "Invalid URI: The format of the URI could not be determined.";
            Fill(u, a);
            return nullptr;
        }
        if (kind == UriKind::Absolute)
            return problem;
        // A relative reference: its own parts, escaped, dot segments kept for joining.
        const Parts p = Split(trimmed);
        if (p.hasScheme && SchemeIsValid(p.scheme) && !LooksLikeDrive(trimmed, p))
            return problem; // an absolute form with a bad host or port
        u->isAbsolute = false;
        u->path = Str(Escape(p.path, kPathKeep, true));
        u->query = Str(Escape(p.query, kQueryKeep, true));
        u->fragment = Str(Escape(p.fragment, kFragmentKeep, true));
        u->hasAuthority = p.hasAuthority;
        u->hasQuery = p.hasQuery;
        u->hasFragment = p.hasFragment;
        return nullptr;
    }
    // RFC 3986 section 5.2.2 over a base and the text of a reference.
    static const char* Join(Uri* u, Uri* base, Ref<String> relative)
    {
        if (!base)
            scriptrt::RaiseArgumentNull("baseUri");
        if (!base->isAbsolute)
            scriptrt::RaiseArgumentOutOfRange("baseUri", "This operation is not supported for a relative URI.");
        if (!relative.object())
            relative = String::Empty();
        if (relative->get_Length() > int32_t(kMaxUriLength))
            return "Invalid URI: The Uri string is too long.";
        const U16 r = Trimmed(relative->View());
        Absolute whole;
        if (!ParseAbsolute(r, whole))
        {
            u->originalString = relative;
            Fill(u, whole);
            return nullptr;
        }
        Absolute b = Read(base);
        U16 ref = r;
        if (b.scheme == u"http" || b.scheme == u"https" || b.scheme == u"file" || b.scheme == u"ftp")
        {
            const size_t hash = ref.find(u'#');
            for (size_t i = 0; i < ref.size() && i < hash; ++i)
                if (ref[i] == u'\\')
                    ref[i] = u'/';
        }
        const Parts p = Split(ref);
        Absolute t;
        t.scheme = b.scheme;
        if (p.hasAuthority)
        {
            U16 text = b.scheme + u':' + ref;
            const char* problem = ParseAbsolute(text, t);
            if (problem)
                return problem;
        }
        else
        {
            t.userInfo = b.userInfo;
            t.host = b.host;
            t.port = b.port;
            t.hasAuthority = b.hasAuthority;
            if (p.path.empty())
            {
                t.path = b.path;
                t.hasQuery = p.hasQuery || b.hasQuery;
                t.query = p.hasQuery ? Escape(p.query, kQueryKeep, true) : b.query;
            }
            else
            {
                U16 merged;
                if (p.path[0] == u'/')
                    merged = p.path;
                else if (b.hasAuthority && b.path.empty())
                    merged = u'/' + p.path;
                else
                {
                    const size_t slash = b.path.rfind(u'/');
                    merged = (slash == U16::npos ? U16() : b.path.substr(0, slash + 1)) + p.path;
                }
                U16 cleaned = RemoveDotSegments(merged);
                if (t.hasAuthority && (cleaned.empty() || cleaned[0] != u'/'))
                    cleaned.insert(cleaned.begin(), u'/');
                t.path = Escape(cleaned, kPathKeep, true);
                t.hasQuery = p.hasQuery;
                t.query = Escape(p.query, kQueryKeep, true);
            }
            t.hasFragment = p.hasFragment;
            t.fragment = Escape(p.fragment, kFragmentKeep, true);
        }
        U16 text = Compose(t, true);
        u->originalString = Str(text);
        Fill(u, t);
        return nullptr;
    }
};

Uri::Statics& Uri::S()
{
    static Statics s{String::FromUTF8("http"), String::FromUTF8("https"),  String::FromUTF8("file"),
                     String::FromUTF8("ftp"),  String::FromUTF8("mailto"), String::FromUTF8("://")};
    return s;
}

void Uri::ctor(Ref<String> uriString)
{
    if (const char* problem = UriAccess::Init(this, uriString, UriKind::Absolute))
        RaiseUriFormat(problem);
}

void Uri::ctor(Ref<String> uriString, UriKind kind)
{
    if (const char* problem = UriAccess::Init(this, uriString, kind))
        RaiseUriFormat(problem);
}

void Uri::ctor(Ref<Uri> baseUri, Ref<String> relativeUri)
{
    if (const char* problem = UriAccess::Join(this, baseUri.get(), relativeUri))
        RaiseUriFormat(problem);
}

void Uri::ctor(Ref<Uri> baseUri, Ref<Uri> relativeUri)
{
    if (!relativeUri.object())
        scriptrt::RaiseArgumentNull("relativeUri");
    if (relativeUri->isAbsolute)
    {
        originalString = relativeUri->originalString;
        UriAccess::Fill(this, UriAccess::Read(relativeUri.get()));
        return;
    }
    if (const char* problem = UriAccess::Join(this, baseUri.get(), relativeUri->originalString))
        RaiseUriFormat(problem);
}

bool Uri::TryCreate(Ref<String> uriString, UriKind kind, Ref<Uri>& result)
{
    result = nullptr;
    if (!uriString.object() || int32_t(kind) < 0 || int32_t(kind) > 2)
        return false;
    Ref<Uri> u = scriptrt::New<Uri>();
    if (UriAccess::Init(u.get(), uriString, kind))
        return false;
    result = u;
    return true;
}

bool Uri::TryCreate(Ref<Uri> baseUri, Ref<String> relativeUri, Ref<Uri>& result)
{
    result = nullptr;
    if (!baseUri.object() || !baseUri->isAbsolute || !relativeUri.object())
        return false;
    Ref<Uri> u = scriptrt::New<Uri>();
    if (UriAccess::Join(u.get(), baseUri.get(), relativeUri))
        return false;
    result = u;
    return true;
}

bool Uri::IsWellFormedUriString(Ref<String> uriString, UriKind kind)
{
    if (!uriString.object())
        return false;
    Ref<Uri> u;
    if (!TryCreate(uriString, kind, u))
        return false;
    // Well formed: nothing had to be escaped, and no white space around it.
    for (char16_t c : uriString->View())
        if (c <= u' ' || c >= 0x7F || c == u'\\' || c == u'"' || c == u'<' || c == u'>' || c == u'{' || c == u'}' ||
            c == u'|' || c == u'^' || c == u'`')
            return false;
    return true;
}

void Uri::RequireAbsolute() const
{
    if (!isAbsolute)
        scriptrt::RaiseInvalidOperation("This operation is not supported for a relative URI.");
}

Ref<String> Uri::get_AbsoluteUri()
{
    RequireAbsolute();
    return absoluteUri;
}
Ref<String> Uri::get_Scheme()
{
    RequireAbsolute();
    return scheme;
}
Ref<String> Uri::get_Host()
{
    RequireAbsolute();
    return host;
}
Ref<String> Uri::get_UserInfo()
{
    RequireAbsolute();
    return userInfo;
}
Ref<String> Uri::get_Authority()
{
    RequireAbsolute();
    if (port < 0)
        return host;
    return String::Concat(host, String::FromUTF8(":" + std::to_string(port)));
}
int32_t Uri::get_Port()
{
    RequireAbsolute();
    if (port >= 0)
        return port;
    if (scheme->View() == u"file")
        return -1;
    return DefaultPort(scheme->View());
}
bool Uri::get_IsDefaultPort()
{
    RequireAbsolute();
    return port < 0;
}
Ref<String> Uri::get_AbsolutePath()
{
    RequireAbsolute();
    return path;
}
Ref<String> Uri::get_Query()
{
    RequireAbsolute();
    return hasQuery ? String::Concat(String::FromUTF8("?"), query) : String::Empty();
}
Ref<String> Uri::get_Fragment()
{
    RequireAbsolute();
    return hasFragment ? String::Concat(String::FromUTF8("#"), fragment) : String::Empty();
}
Ref<String> Uri::get_PathAndQuery()
{
    RequireAbsolute();
    return String::Concat(path, get_Query());
}
bool Uri::get_IsFile()
{
    RequireAbsolute();
    return scheme->View() == u"file";
}
Ref<String> Uri::get_LocalPath()
{
    RequireAbsolute();
    const U16 p = Unescaped(path->View(), true);
    if (scheme->View() == u"file" && !host->View().empty())
        return Str(u"//" + U16(host->View()) + p);
    return Str(p);
}

Ref<String> Uri::GetLeftPart(UriPartial part)
{
    RequireAbsolute();
    Absolute a = UriAccess::Read(this);
    switch (part)
    {
        case UriPartial::Scheme: return Str(a.scheme + (a.hasAuthority ? u"://" : u":"));
        case UriPartial::Authority:
            if (!a.hasAuthority)
                return String::Empty();
            a.path.clear();
            a.hasQuery = false;
            return Str(Compose(a, false));
        case UriPartial::Path: a.hasQuery = false; return Str(Compose(a, false));
        case UriPartial::Query: return Str(Compose(a, false));
        default: scriptrt::RaiseArgument("The value of the UriPartial enumeration is not valid.", "part");
    }
}

Ref<Uri> Uri::MakeRelativeUri(Ref<Uri> uri)
{
    if (!uri.object())
        scriptrt::RaiseArgumentNull("uri");
    RequireAbsolute();
    if (!uri->isAbsolute)
        scriptrt::RaiseInvalidOperation("This operation is not supported for a relative URI.");
    if (scheme->View() != uri->scheme->View() || host->View() != uri->host->View() || port != uri->port)
        return uri;
    const View from = path->View(), to = uri->path->View();
    // Common directories, then one ".." for every directory of this path past them.
    size_t common = 0;
    for (size_t i = 0; i < from.size() && i < to.size() && from[i] == to[i]; ++i)
        if (from[i] == u'/')
            common = i + 1;
    U16 rel;
    for (size_t i = common; i < from.size(); ++i)
        if (from[i] == u'/')
            rel += u"../";
    rel += to.substr(common);
    if (uri->hasQuery)
        rel += u'?' + U16(uri->query->View());
    if (uri->hasFragment)
        rel += u'#' + U16(uri->fragment->View());
    return Uri::New(Str(rel), UriKind::Relative);
}

Ref<String> Uri::ToString()
{
    if (!isAbsolute)
        return originalString;
    return Str(Unescaped(absoluteUri->View(), false));
}

bool Uri::Equals(Ref<Object> other)
{
    Object* o = other.object();
    if (!o)
        return false;
    Ref<Uri> u;
    if (o->GetClassInfo() == String::Class())
    {
        if (!TryCreate(scriptrt::Ref<String>(static_cast<String*>(o)), UriKind::RelativeOrAbsolute, u))
            return false;
    }
    else if (o->GetClassInfo() == Class())
        u = Ref<Uri>(static_cast<Uri*>(o));
    else
        return false;
    if (isAbsolute != u->isAbsolute)
        return false;
    if (!isAbsolute)
        return originalString->View() == u->originalString->View();
    return Compose(UriAccess::Read(this), false) == Compose(UriAccess::Read(u.get()), false);
}

int32_t Uri::GetHashCode()
{
    if (!isAbsolute)
        return originalString->GetHashCode();
    return Str(Compose(UriAccess::Read(this), false))->GetHashCode();
}

bool Uri::op_Equality(Ref<Uri> a, Ref<Uri> b)
{
    if (a.object() == b.object())
        return true;
    if (!a.object() || !b.object())
        return false;
    return a->Equals(b);
}

Ref<String> Uri::EscapeDataString(Ref<String> text)
{
    if (!text.object())
        scriptrt::RaiseArgumentNull("stringToEscape");
    if (text->get_Length() > int32_t(kMaxUriLength))
        RaiseUriFormat("Invalid URI: The Uri string is too long.");
    return Str(Escape(text->View(), u"", false));
}

Ref<String> Uri::EscapeUriString(Ref<String> text)
{
    if (!text.object())
        scriptrt::RaiseArgumentNull("stringToEscape");
    if (text->get_Length() > int32_t(kMaxUriLength))
        RaiseUriFormat("Invalid URI: The Uri string is too long.");
    return Str(Escape(text->View(), u"!#$&'()*+,/:;=?@[]", false));
}

Ref<String> Uri::UnescapeDataString(Ref<String> text)
{
    if (!text.object())
        scriptrt::RaiseArgumentNull("stringToUnescape");
    // Runs of escapes are UTF-8; an invalid sequence stays escaped.
    const View s = text->View();
    U16 out;
    for (size_t i = 0; i < s.size();)
    {
        if (s[i] != u'%' || i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2]))
        {
            out += s[i++];
            continue;
        }
        std::string bytes;
        size_t j = i;
        while (j + 2 < s.size() && s[j] == u'%' && IsHex(s[j + 1]) && IsHex(s[j + 2]))
        {
            bytes += char(HexValue(s[j + 1]) * 16 + HexValue(s[j + 2]));
            j += 3;
        }
        // Decode complete, valid sequences; leave the rest as written.
        size_t k = 0, pos = i;
        while (k < bytes.size())
        {
            const unsigned char b = static_cast<unsigned char>(bytes[k]);
            const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
            bool ok = len > 0 && k + len <= bytes.size();
            for (size_t q = 1; ok && q < len; ++q)
                ok = (static_cast<unsigned char>(bytes[k + q]) & 0xC0) == 0x80;
            if (ok)
            {
                std::u16string part = scriptrt::Utf8ToUtf16(std::string_view(bytes).substr(k, len));
                ok = part.find(u'\uFFFD') == U16::npos;
                if (ok)
                    out += part;
            }
            if (!ok)
            {
                out += s.substr(pos, 3);
                k += 1;
                pos += 3;
                continue;
            }
            k += len;
            pos += 3 * len;
        }
        i = j;
    }
    return Str(out);
}

bool Uri::IsHexDigit(char16_t c)
{
    return IsHex(c);
}

bool Uri::CheckSchemeName(Ref<String> scheme)
{
    return scheme.object() && SchemeIsValid(scheme->View());
}

} // namespace System
