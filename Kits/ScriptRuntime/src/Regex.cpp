// Regular expressions over PCRE2 (16-bit code units, UTF with invalid sequences allowed, Unicode
// properties), with a match limit per attempt and the class library's replacement syntax.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "scriptrt/Regex.h"

#include <pcre2.h>

#include <mutex>
#include <string>
#include <vector>

#include "CorlibReflect.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"
#include "scriptrt/Utf.h"

using scriptrt::Ref;
using System::String;
using namespace System::Text::RegularExpressions;
using StringArray = Ref<scriptrt::Array<Ref<String>>>;

SCRIPTRT_REFLECT_CORLIB(System::TimeoutException, "System", SCRIPTRT_CTOR_SIG(void()),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>)));
SCRIPTRT_REFLECT_CORLIB(System::Text::RegularExpressions::RegexMatchTimeoutException, "System.Text.RegularExpressions",
                        SCRIPT_FIELD(input), SCRIPT_FIELD(pattern), SCRIPTRT_CTOR_SIG(void()),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>)), SCRIPT_PROPERTY(Input), SCRIPT_PROPERTY(Pattern));
SCRIPTRT_REFLECT_CORLIB(System::Text::RegularExpressions::Group, "System.Text.RegularExpressions",
                        SCRIPT_PROTECTED_FIELD(_text), SCRIPT_PROTECTED_FIELD(_index), SCRIPT_PROTECTED_FIELD(_length),
                        SCRIPT_PROPERTY(Success), SCRIPT_PROPERTY(Value), SCRIPT_PROPERTY(Index),
                        SCRIPT_PROPERTY(Length), SCRIPT_METHOD(ToString));
SCRIPTRT_REFLECT_CORLIB(System::Text::RegularExpressions::GroupCollection, "System.Text.RegularExpressions",
                        SCRIPT_PRIVATE_FIELD(_match), SCRIPT_PRIVATE_FIELD(_groups), SCRIPT_PROPERTY(Count),
                        SCRIPT_METHOD_SIG(get_Item, Ref<Group>(int32_t)),
                        SCRIPT_METHOD_SIG(get_Item, Ref<Group>(Ref<String>)));
SCRIPTRT_REFLECT_CORLIB(System::Text::RegularExpressions::Match, "System.Text.RegularExpressions",
                        SCRIPT_PRIVATE_FIELD(_regex), SCRIPT_PRIVATE_FIELD(_offsets),
                        SCRIPT_PRIVATE_FIELD(_groupCollection), SCRIPT_PRIVATE_FIELD(_textpos), SCRIPT_PROPERTY(Empty),
                        SCRIPT_PROPERTY(Groups), SCRIPT_METHOD(NextMatch), SCRIPT_METHOD(Result));
SCRIPTRT_REFLECT_CORLIB(System::Text::RegularExpressions::MatchCollection, "System.Text.RegularExpressions",
                        SCRIPT_PRIVATE_FIELD(_matches), SCRIPT_PROPERTY(Count), SCRIPT_PROPERTY(Item));

using RegexClass = System::Text::RegularExpressions::Regex;
using MatchRef = Ref<System::Text::RegularExpressions::Match>;
SCRIPTRT_REFLECT_CORLIB(
    System::Text::RegularExpressions::Regex, "System.Text.RegularExpressions", SCRIPT_PRIVATE_FIELD(pattern),
    SCRIPT_PRIVATE_FIELD(options), SCRIPT_PRIVATE_FIELD(code), SCRIPT_PRIVATE_FIELD(groupCount),
    SCRIPTRT_CTOR_SIG(void(Ref<String>)), SCRIPTRT_CTOR_SIG(void(Ref<String>, RegexOptions)),
    SCRIPT_METHOD_SIG(IsMatch, bool(Ref<String>)), SCRIPT_METHOD_SIG(IsMatch, bool(Ref<String>, int32_t)),
    SCRIPT_METHOD_SIG(IsMatch, bool(Ref<String>, Ref<String>)),
    SCRIPT_METHOD_SIG(IsMatch, bool(Ref<String>, Ref<String>, RegexOptions)),
    SCRIPT_METHOD_SIG(Match, MatchRef(Ref<String>)), SCRIPT_METHOD_SIG(Match, MatchRef(Ref<String>, int32_t)),
    SCRIPT_METHOD_SIG(Match, MatchRef(Ref<String>, Ref<String>)),
    SCRIPT_METHOD_SIG(Match, MatchRef(Ref<String>, Ref<String>, RegexOptions)),
    SCRIPT_METHOD_SIG(Matches, Ref<MatchCollection>(Ref<String>)),
    SCRIPT_METHOD_SIG(Matches, Ref<MatchCollection>(Ref<String>, Ref<String>)),
    SCRIPT_METHOD_SIG(Replace, Ref<String>(Ref<String>, Ref<String>)),
    SCRIPT_METHOD_SIG(Replace, Ref<String>(Ref<String>, Ref<String>, int32_t)),
    SCRIPT_METHOD_SIG(Replace, Ref<String>(Ref<String>, Ref<MatchEvaluator>)),
    SCRIPT_METHOD_SIG(Replace, Ref<String>(Ref<String>, Ref<String>, Ref<String>)),
    SCRIPT_METHOD_SIG(Replace, Ref<String>(Ref<String>, Ref<String>, Ref<String>, RegexOptions)),
    SCRIPT_METHOD_SIG(Replace, Ref<String>(Ref<String>, Ref<String>, Ref<MatchEvaluator>)),
    SCRIPT_METHOD_SIG(Split, StringArray(Ref<String>)), SCRIPT_METHOD_SIG(Split, StringArray(Ref<String>, Ref<String>)),
    SCRIPT_METHOD(GetGroupNumbers), SCRIPT_METHOD(GetGroupNames), SCRIPT_PROPERTY(Options), SCRIPT_METHOD(ToString),
    SCRIPT_METHOD(Escape), SCRIPT_METHOD(Unescape));

namespace System::Text::RegularExpressions
{

namespace
{
// Compiled patterns live in the collector's heap, pointer-free, held by the Regex that compiled
// them: they go with the last Regex that uses them, with no finaliser and nothing the process
// still owns at exit. The compiler's temporary blocks are left to the collector too.
void* CollectedAlloc(PCRE2_SIZE size, void*)
{
    return scriptrt::AllocAtomic(size);
}
void CollectedFree(void*, void*)
{
}

const pcre2_compile_context* CompileContext()
{
    static pcre2_compile_context* context = [] {
        pcre2_general_context* memory = pcre2_general_context_create(&CollectedAlloc, &CollectedFree, nullptr);
        return memory != nullptr ? pcre2_compile_context_create(memory) : nullptr;
    }();
    return context;
}

// Match data (and the matcher's frames, which come from it) stay in the C heap: they are freed
// after each match.
pcre2_general_context* MatchMemory()
{
    static pcre2_general_context* memory = pcre2_general_context_create(nullptr, nullptr, nullptr);
    return memory;
}
} // namespace

struct RegexAccess
{
    static pcre2_code* Code(const Regex* r) { return static_cast<pcre2_code*>(r->code); }

    static void Compile(Regex* r, Ref<String> pattern, RegexOptions options)
    {
        if (!pattern.object())
            scriptrt::RaiseArgumentNull("pattern");
        const int32_t o = int32_t(options);
        if (o & ~0x37F)
            scriptrt::RaiseArgumentOutOfRange("options");
        if (o & int32_t(RegexOptions::RightToLeft))
            scriptrt::RaiseNotSupported("RegexOptions.RightToLeft is not supported.");
        if ((o & int32_t(RegexOptions::ECMAScript)) && (o & ~(0x100 | 0x1 | 0x2 | 0x8 | 0x200)))
            scriptrt::RaiseArgumentOutOfRange("options");
        // The class library's subtraction ("[a-z-[aeiou]]") and balancing groups have no PCRE2 form.
        const std::u16string_view p = pattern->View();
        if (p.find(u"-[") != std::u16string_view::npos || p.find(u"(?<-") != std::u16string_view::npos ||
            p.find(u"(?'-") != std::u16string_view::npos)
            RaiseParse(pattern, "Unsupported class subtraction or balancing group.");
        uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
        if (!(o & int32_t(RegexOptions::ECMAScript)))
            flags |= PCRE2_UCP;
        if (o & int32_t(RegexOptions::IgnoreCase))
            flags |= PCRE2_CASELESS;
        if (o & int32_t(RegexOptions::Multiline))
            flags |= PCRE2_MULTILINE;
        if (o & int32_t(RegexOptions::Singleline))
            flags |= PCRE2_DOTALL;
        if (o & int32_t(RegexOptions::IgnorePatternWhitespace))
            flags |= PCRE2_EXTENDED;
        if (o & int32_t(RegexOptions::ExplicitCapture))
            flags |= PCRE2_NO_AUTO_CAPTURE;
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(), flags, &error, &offset,
                                         const_cast<pcre2_compile_context*>(CompileContext()));
        if (!code)
        {
            PCRE2_UCHAR buffer[256];
            pcre2_get_error_message(error, buffer, 256);
            std::u16string text(reinterpret_cast<const char16_t*>(buffer));
            RaiseParse(pattern, scriptrt::Utf16ToUtf8(text).c_str());
        }
        uint32_t captures = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
        r->pattern = pattern;
        r->options = options;
        r->code = code;
        r->groupCount = int32_t(captures) + 1;
    }

    [[noreturn]] static void RaiseParse(const Ref<String>& pattern, const char* reason)
    {
        scriptrt::RaiseArgument(("parsing \"" + pattern->ToUTF8() + "\" - " + reason).c_str());
    }

    // One attempt from `start`; the match, or null when there is none.
    static MatchRef Run(Regex* r, const Ref<String>& input, int32_t start)
    {
        pcre2_code* code = Code(r);
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, MatchMemory());
        pcre2_match_context* context = pcre2_match_context_create(nullptr);
        if (!data || !context)
        {
            pcre2_match_data_free(data);
            pcre2_match_context_free(context);
            scriptrt::RaiseOutOfMemory();
        }
        pcre2_set_match_limit(context, Regex::kMatchLimit);
        pcre2_set_depth_limit(context, Regex::kMatchLimit / 4);
        pcre2_set_heap_limit(context, 64 * 1024); // kibibytes
        const std::u16string_view s = input->View();
        const int rc =
            pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), PCRE2_SIZE(start), 0, data, context);
        pcre2_match_context_free(context);
        if (rc == PCRE2_ERROR_NOMATCH)
        {
            pcre2_match_data_free(data);
            return nullptr;
        }
        if (rc < 0)
        {
            pcre2_match_data_free(data);
            if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
            {
                Ref<RegexMatchTimeoutException> e = RegexMatchTimeoutException::New(String::FromUTF8(
                    "The RegEx engine has timed out while trying to match a pattern to an input string. This can "
                    "occur for many reasons, including very large inputs or excessive backtracking caused by nested "
                    "quantifiers, back-references and other factors."));
                e->input = input;
                e->pattern = r->pattern;
                scriptrt::Throw(e);
            }
            PCRE2_UCHAR buffer[256];
            pcre2_get_error_message(rc, buffer, 256);
            scriptrt::RaiseInvalidOperation(
                scriptrt::Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(buffer))).c_str());
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
        const int32_t groups = r->groupCount;
        Ref<scriptrt::Array<int32_t>> offsets = scriptrt::Array<int32_t>::New(groups * 2);
        for (int32_t g = 0; g < groups; ++g)
        {
            const bool set = g < rc && ov[2 * g] != PCRE2_UNSET;
            offsets->data()[2 * g] = set ? int32_t(ov[2 * g]) : -1;
            offsets->data()[2 * g + 1] = set ? int32_t(ov[2 * g + 1]) : -1;
        }
        pcre2_match_data_free(data);
        MatchRef m = scriptrt::New<Match>();
        m->_text = input;
        m->_regex = Ref<Regex>(r);
        m->_offsets = offsets;
        m->_index = offsets->data()[0];
        m->_length = offsets->data()[1] - offsets->data()[0];
        // After an empty match the next search starts one character on.
        m->_textpos = m->_length == 0 ? m->_index + 1 : m->_index + m->_length;
        return m;
    }

    static MatchRef Failed(const Ref<String>& input)
    {
        MatchRef m = scriptrt::New<Match>();
        m->_text = input ? input : String::Empty();
        m->_index = -1;
        m->_length = 0;
        return m;
    }

    static void Expand(const Match* m, std::u16string_view rep, std::u16string& out)
    {
        const std::u16string_view text = m->_text->View();
        const int32_t* off = m->_offsets ? m->_offsets->data() : nullptr;
        const int32_t groups = m->_offsets ? m->_offsets->get_Length() / 2 : 0;
        auto group = [&](int32_t g) {
            if (g < groups && off[2 * g] >= 0)
                out += text.substr(size_t(off[2 * g]), size_t(off[2 * g + 1] - off[2 * g]));
        };
        for (size_t i = 0; i < rep.size(); ++i)
        {
            if (rep[i] != u'$' || i + 1 >= rep.size())
            {
                out += rep[i];
                continue;
            }
            const char16_t c = rep[i + 1];
            if (c == u'$')
            {
                out += u'$';
                ++i;
            }
            else if (c == u'&' || c == u'0')
            {
                group(0);
                ++i;
            }
            else if (c == u'`')
            {
                out += text.substr(0, size_t(m->_index));
                ++i;
            }
            else if (c == u'\'')
            {
                out += text.substr(size_t(m->_index + m->_length));
                ++i;
            }
            else if (c == u'_')
            {
                out += text;
                ++i;
            }
            else if (c == u'+')
            {
                group(groups - 1);
                ++i;
            }
            else if (c >= u'1' && c <= u'9')
            {
                // The longest number that names a group.
                size_t j = i + 1;
                int32_t number = 0, best = -1;
                size_t bestEnd = 0;
                while (j < rep.size() && rep[j] >= u'0' && rep[j] <= u'9' && number < 100000)
                {
                    number = number * 10 + (rep[j] - u'0');
                    ++j;
                    if (number < groups)
                    {
                        best = number;
                        bestEnd = j;
                    }
                }
                if (best < 0)
                    out += u'$';
                else
                {
                    group(best);
                    i = bestEnd - 1;
                }
            }
            else if (c == u'{')
            {
                const size_t close = rep.find(u'}', i + 2);
                if (close == std::u16string_view::npos)
                {
                    out += u'$';
                    continue;
                }
                const std::u16string name(rep.substr(i + 2, close - i - 2));
                int32_t number = -1;
                if (!name.empty() && name.find_first_not_of(u"0123456789") == std::u16string::npos && name.size() < 9)
                    number = int32_t(std::stol(scriptrt::Utf16ToUtf8(name)));
                else if (m->_regex)
                    number = pcre2_substring_number_from_name(Code(m->_regex.get()),
                                                              reinterpret_cast<PCRE2_SPTR>(name.c_str()));
                if (number < 0 || number >= groups)
                {
                    out += rep.substr(i, close - i + 1);
                }
                else
                    group(number);
                i = close;
            }
            else
                out += u'$';
        }
    }

    template<class F>
    static Ref<String> ReplaceEach(Regex* r, const Ref<String>& input, int32_t count, F&& replacement)
    {
        if (!input.object())
            scriptrt::RaiseArgumentNull("input");
        if (count < -1)
            scriptrt::RaiseArgumentOutOfRange("count", "Count cannot be less than -1.");
        const std::u16string_view s = input->View();
        std::u16string out;
        int32_t last = 0, pos = 0, done = 0;
        while (count < 0 || done < count)
        {
            if (pos > int32_t(s.size()))
                break;
            MatchRef m = Run(r, input, pos);
            if (!m)
                break;
            out += s.substr(size_t(last), size_t(m->_index - last));
            replacement(m.get(), out);
            last = m->_index + m->_length;
            pos = m->_textpos;
            ++done;
        }
        if (done == 0)
            return input;
        out += s.substr(size_t(last));
        return String::FromUTF16(out);
    }
};

// ============================================================================================
// [SECTION] Compiled patterns of the static methods (the class library keeps 15)
// ============================================================================================

namespace
{

std::mutex g_cacheMutex;

struct Cache
{
    static constexpr size_t kSize = 15;
    Regex* items[kSize] = {};
};

Cache& TheCache()
{
    // Uncollectable memory: the cached Regex objects stay reachable.
    static Cache* c = [] {
        void* memory = scriptrt::AllocUncollectable(sizeof(Cache));
        return ::new (memory) Cache();
    }();
    return *c;
}

Ref<Regex> Cached(const Ref<String>& pattern, RegexOptions options)
{
    if (!pattern.object())
        scriptrt::RaiseArgumentNull("pattern");
    {
        std::lock_guard lock(g_cacheMutex);
        Cache& c = TheCache();
        for (size_t i = 0; i < Cache::kSize; ++i)
        {
            Regex* r = c.items[i];
            if (r && r->get_Options() == options && r->ToString()->View() == pattern->View())
            {
                // Most recent first.
                for (size_t k = i; k > 0; --k)
                    c.items[k] = c.items[k - 1];
                c.items[0] = r;
                return Ref<Regex>(r);
            }
        }
    }
    Ref<Regex> r = Regex::New(pattern, options);
    std::lock_guard lock(g_cacheMutex);
    Cache& c = TheCache();
    for (size_t k = Cache::kSize - 1; k > 0; --k)
        c.items[k] = c.items[k - 1];
    c.items[0] = r.get();
    return r;
}

} // namespace

// ============================================================================================
// [SECTION] Regex
// ============================================================================================

} // namespace System::Text::RegularExpressions

void System::TimeoutException::ctor()
{
    _message = String::FromUTF8("The operation has timed out.");
}

namespace System::Text::RegularExpressions
{

void RegexMatchTimeoutException::ctor()
{
    _message = String::FromUTF8("The operation has timed out.");
}

void Regex::ctor(Ref<String> p)
{
    RegexAccess::Compile(this, p, RegexOptions::None);
}

void Regex::ctor(Ref<String> p, RegexOptions o)
{
    RegexAccess::Compile(this, p, o);
}

bool Regex::IsMatch(Ref<String> input)
{
    return IsMatch(input, 0);
}

bool Regex::IsMatch(Ref<String> input, int32_t startat)
{
    if (!input.object())
        scriptrt::RaiseArgumentNull("input");
    if (startat < 0 || startat > input->get_Length())
        scriptrt::RaiseArgumentOutOfRange("startat", "Start index cannot be less than 0 or greater than input length.");
    return RegexAccess::Run(this, input, startat).object() != nullptr;
}

MatchRef Regex::Match(Ref<String> input)
{
    return Match(input, 0);
}

MatchRef Regex::Match(Ref<String> input, int32_t startat)
{
    if (!input.object())
        scriptrt::RaiseArgumentNull("input");
    if (startat < 0 || startat > input->get_Length())
        scriptrt::RaiseArgumentOutOfRange("startat", "Start index cannot be less than 0 or greater than input length.");
    MatchRef m = RegexAccess::Run(this, input, startat);
    return m ? m : RegexAccess::Failed(input);
}

Ref<MatchCollection> Regex::Matches(Ref<String> input)
{
    if (!input.object())
        scriptrt::RaiseArgumentNull("input");
    Ref<MatchCollection> c = scriptrt::New<MatchCollection>();
    c->_matches = System::Collections::Generic::List<MatchRef>::New();
    int32_t pos = 0;
    while (pos <= input->get_Length())
    {
        MatchRef m = RegexAccess::Run(this, input, pos);
        if (!m)
            break;
        c->_matches->Add(m);
        pos = m->_textpos;
    }
    return c;
}

Ref<String> Regex::Replace(Ref<String> input, Ref<String> replacement)
{
    return Replace(input, replacement, -1);
}

Ref<String> Regex::Replace(Ref<String> input, Ref<String> replacement, int32_t count)
{
    if (!replacement.object())
        scriptrt::RaiseArgumentNull("replacement");
    const std::u16string rep(replacement->View());
    return RegexAccess::ReplaceEach(
        this, input, count,
        [&](System::Text::RegularExpressions::Match* m, std::u16string& out) { RegexAccess::Expand(m, rep, out); });
}

Ref<String> Regex::Replace(Ref<String> input, Ref<MatchEvaluator> evaluator)
{
    if (!evaluator.object())
        scriptrt::RaiseArgumentNull("evaluator");
    return RegexAccess::ReplaceEach(this, input, -1,
                                    [&](System::Text::RegularExpressions::Match* m, std::u16string& out) {
                                        Ref<String> piece = evaluator->Invoke(MatchRef(m));
                                        if (piece.object())
                                            out += piece->View();
                                    });
}

StringArray Regex::Split(Ref<String> input)
{
    if (!input.object())
        scriptrt::RaiseArgumentNull("input");
    auto parts = System::Collections::Generic::List<Ref<String>>::New();
    const std::u16string_view s = input->View();
    int32_t last = 0, pos = 0;
    while (pos <= int32_t(s.size()))
    {
        MatchRef m = RegexAccess::Run(this, input, pos);
        if (!m)
            break;
        parts->Add(String::FromUTF16(s.substr(size_t(last), size_t(m->_index - last))));
        // Captured groups go into the result, as in the class library.
        for (int32_t g = 1; g < groupCount; ++g)
        {
            const int32_t* off = m->_offsets->data();
            if (off[2 * g] >= 0)
                parts->Add(String::FromUTF16(s.substr(size_t(off[2 * g]), size_t(off[2 * g + 1] - off[2 * g]))));
        }
        last = m->_index + m->_length;
        pos = m->_textpos;
    }
    parts->Add(String::FromUTF16(s.substr(size_t(last))));
    return parts->ToArray();
}

Ref<scriptrt::Array<int32_t>> Regex::GetGroupNumbers()
{
    Ref<scriptrt::Array<int32_t>> out = scriptrt::Array<int32_t>::New(groupCount);
    for (int32_t i = 0; i < groupCount; ++i)
        out->data()[i] = i;
    return out;
}

StringArray Regex::GetGroupNames()
{
    StringArray out = scriptrt::Array<Ref<String>>::New(groupCount);
    for (int32_t i = 0; i < groupCount; ++i)
        (*out)[i] = String::FromUTF8(std::to_string(i));
    uint32_t count = 0, entry = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(RegexAccess::Code(this), PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(RegexAccess::Code(this), PCRE2_INFO_NAMEENTRYSIZE, &entry);
    pcre2_pattern_info(RegexAccess::Code(this), PCRE2_INFO_NAMETABLE, &table);
    for (uint32_t i = 0; i < count; ++i)
    {
        const PCRE2_SPTR e = table + i * entry;
        const int32_t number = int32_t(e[0]);
        if (number < groupCount)
            (*out)[number] = String::FromUTF16(std::u16string_view(reinterpret_cast<const char16_t*>(e + 1)));
    }
    return out;
}

bool Regex::IsMatch(Ref<String> input, Ref<String> p)
{
    return IsMatch(input, p, RegexOptions::None);
}
bool Regex::IsMatch(Ref<String> input, Ref<String> p, RegexOptions o)
{
    return Cached(p, o)->IsMatch(input);
}
MatchRef Regex::Match(Ref<String> input, Ref<String> p)
{
    return Match(input, p, RegexOptions::None);
}
MatchRef Regex::Match(Ref<String> input, Ref<String> p, RegexOptions o)
{
    return Cached(p, o)->Match(input);
}
Ref<MatchCollection> Regex::Matches(Ref<String> input, Ref<String> p)
{
    return Cached(p, RegexOptions::None)->Matches(input);
}
Ref<String> Regex::Replace(Ref<String> input, Ref<String> p, Ref<String> replacement)
{
    return Replace(input, p, replacement, RegexOptions::None);
}
Ref<String> Regex::Replace(Ref<String> input, Ref<String> p, Ref<String> replacement, RegexOptions o)
{
    return Cached(p, o)->Replace(input, replacement);
}
Ref<String> Regex::Replace(Ref<String> input, Ref<String> p, Ref<MatchEvaluator> evaluator)
{
    return Cached(p, RegexOptions::None)->Replace(input, evaluator);
}
StringArray Regex::Split(Ref<String> input, Ref<String> p)
{
    return Cached(p, RegexOptions::None)->Split(input);
}

Ref<String> Regex::Escape(Ref<String> text)
{
    if (!text.object())
        scriptrt::RaiseArgumentNull("str");
    std::u16string out;
    for (char16_t c : text->View())
    {
        switch (c)
        {
            case u'\\':
            case u'*':
            case u'+':
            case u'?':
            case u'|':
            case u'{':
            case u'[':
            case u'(':
            case u')':
            case u'^':
            case u'$':
            case u'.':
            case u'#':
            case u' ':
                out += u'\\';
                out += c;
                break;
            case u'\t': out += u"\\t"; break;
            case u'\n': out += u"\\n"; break;
            case u'\r': out += u"\\r"; break;
            case u'\f': out += u"\\f"; break;
            default: out += c; break;
        }
    }
    return String::FromUTF16(out);
}

Ref<String> Regex::Unescape(Ref<String> text)
{
    if (!text.object())
        scriptrt::RaiseArgumentNull("str");
    const std::u16string_view s = text->View();
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != u'\\')
        {
            out += s[i];
            continue;
        }
        if (++i >= s.size())
            scriptrt::RaiseArgument("Illegal \\ at end of pattern.");
        switch (s[i])
        {
            case u't': out += u'\t'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u'f': out += u'\f'; break;
            case u'a': out += u'\a'; break;
            case u'e': out += u'\x1B'; break;
            case u'v': out += u'\v'; break;
            default: out += s[i]; break;
        }
    }
    return String::FromUTF16(out);
}

// ============================================================================================
// [SECTION] Match, Group and the collections
// ============================================================================================

Ref<String> Group::get_Value()
{
    if (_index < 0 || !_text.object())
        return String::Empty();
    return String::FromUTF16(_text->View().substr(size_t(_index), size_t(_length)));
}

MatchRef Match::get_Empty()
{
    return RegexAccess::Failed(String::Empty());
}

Ref<GroupCollection> Match::get_Groups()
{
    if (_groupCollection.object())
        return _groupCollection;
    Ref<GroupCollection> c = scriptrt::New<GroupCollection>();
    c->_match = MatchRef(this);
    const int32_t n = _offsets ? _offsets->get_Length() / 2 : 1;
    c->_groups = scriptrt::Array<Ref<Group>>::New(n);
    (*c->_groups)[0] = Ref<Group>(this);
    for (int32_t g = 1; g < n; ++g)
    {
        Ref<Group> group = scriptrt::New<Group>();
        group->_text = _text;
        group->_index = _offsets->data()[2 * g];
        group->_length = group->_index < 0 ? 0 : _offsets->data()[2 * g + 1] - group->_index;
        (*c->_groups)[g] = group;
    }
    _groupCollection = c;
    return c;
}

MatchRef Match::NextMatch()
{
    if (!_regex.object() || _index < 0 || _textpos > _text->get_Length())
        return RegexAccess::Failed(_text);
    MatchRef m = RegexAccess::Run(_regex.get(), _text, _textpos);
    return m ? m : RegexAccess::Failed(_text);
}

Ref<String> Match::Result(Ref<String> replacement)
{
    if (!replacement.object())
        scriptrt::RaiseArgumentNull("replacement");
    if (!_regex.object())
        scriptrt::RaiseNotSupported("Result cannot be called on a failed Match.");
    std::u16string out;
    RegexAccess::Expand(this, replacement->View(), out);
    return String::FromUTF16(out);
}

int32_t GroupCollection::get_Count() const
{
    return _groups->get_Length();
}

Ref<Group> GroupCollection::get_Item(int32_t groupNumber)
{
    if (groupNumber < 0 || groupNumber >= _groups->get_Length())
    {
        Ref<Group> failed = scriptrt::New<Group>();
        failed->_index = -1;
        return failed;
    }
    return (*_groups)[groupNumber];
}

Ref<Group> GroupCollection::get_Item(Ref<String> groupName)
{
    if (!groupName.object())
        scriptrt::RaiseArgumentNull("groupname");
    int32_t number = -1;
    if (_match->_regex.object())
    {
        const std::u16string name(groupName->View());
        number = pcre2_substring_number_from_name(RegexAccess::Code(_match->_regex.get()),
                                                  reinterpret_cast<PCRE2_SPTR>(name.c_str()));
        if (number < 0 && !name.empty() && name.size() < 9 &&
            name.find_first_not_of(u"0123456789") == std::u16string::npos)
            number = int32_t(std::stol(scriptrt::Utf16ToUtf8(name)));
    }
    return get_Item(number);
}

int32_t MatchCollection::get_Count()
{
    return _matches->get_Count();
}

MatchRef MatchCollection::get_Item(int32_t i)
{
    if (i < 0 || i >= _matches->get_Count())
        scriptrt::RaiseArgumentOutOfRange("i", "Index was out of range. Must be non-negative and less than the size "
                                               "of the collection.");
    return (*_matches)[i];
}

} // namespace System::Text::RegularExpressions
