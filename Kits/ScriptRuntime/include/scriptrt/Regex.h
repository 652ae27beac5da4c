#pragma once
// System.Text.RegularExpressions over PCRE2 in UTF-16 mode.
//
//   Ref<Regex> r = Regex::New("b(a+)d"_s, RegexOptions::IgnoreCase);     // ArgumentException on a bad pattern
//   Ref<Match> m = r->Match("xBAAD"_s);                                  // m->get_Value() == "BAAD"
//   Regex::Replace(text, word, "***"_s, RegexOptions::IgnoreCase);       // $1, ${name}, $&, $$ ... in replacements
//
// Every match runs under a match limit, so a pattern read from data cannot stall a frame: past
// it the call raises RegexMatchTimeoutException. The syntax is PCRE2's, which matches the class
// library's in everything the game uses; character-class subtraction, balancing groups and
// RightToLeft are refused (ArgumentException / NotSupportedException), and groups are numbered in
// the order they open (the class library numbers named groups after the unnamed ones).
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Object.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System
{
SCRIPTRT_SYSTEM_EXCEPTION(TimeoutException, SystemException);
}

namespace System::Text::RegularExpressions
{

enum class RegexOptions : int32_t
{
    None = 0,
    IgnoreCase = 1,
    Multiline = 2,
    ExplicitCapture = 4,
    Compiled = 8,
    Singleline = 16,
    IgnorePatternWhitespace = 32,
    RightToLeft = 64,
    ECMAScript = 256,
    CultureInvariant = 512
};
SCRIPT_ENUM(RegexOptions, "System.Text.RegularExpressions", None, IgnoreCase, Multiline, ExplicitCapture, Compiled,
            Singleline, IgnorePatternWhitespace, RightToLeft, ECMAScript, CultureInvariant);
inline RegexOptions operator|(RegexOptions a, RegexOptions b)
{
    return RegexOptions(int32_t(a) | int32_t(b));
}

class RegexMatchTimeoutException : public TimeoutException
{ // "System.Text.RegularExpressions.RegexMatchTimeoutException"
    SCRIPT_EXCEPTION(RegexMatchTimeoutException, TimeoutException);

public:
    void ctor();
    void ctor(scriptrt::Ref<String> message) { _message = message; }
    scriptrt::Ref<String> get_Input() { return input; }
    scriptrt::Ref<String> get_Pattern() { return pattern; }
    scriptrt::Ref<String> input;
    scriptrt::Ref<String> pattern;
};

class Regex;
class Match;
class GroupCollection;
struct RegexAccess;

class Group : public Object
{ // "System.Text.RegularExpressions.Group"
    SCRIPT_CLASS(Group, Object);

public:
    bool get_Success() const { return _index >= 0; }
    scriptrt::Ref<String> get_Value();
    int32_t get_Index() const { return _index < 0 ? 0 : _index; }
    int32_t get_Length() const { return _length; }
    scriptrt::Ref<String> ToString() override { return get_Value(); }

protected:
    friend struct RegexAccess;
    friend class Regex;
    friend class Match;
    friend class GroupCollection;
    scriptrt::Ref<String> _text;
    int32_t _index; // -1: the group took no part in the match
    int32_t _length;
};

class GroupCollection : public Object
{ // "System.Text.RegularExpressions.GroupCollection"
    SCRIPT_CLASS(GroupCollection, Object);

public:
    int32_t get_Count() const;
    // An unknown number or name gives a failed group, as in the class library.
    scriptrt::Ref<Group> get_Item(int32_t groupNumber);
    scriptrt::Ref<Group> get_Item(scriptrt::Ref<String> groupName);

private:
    friend struct RegexAccess;
    friend class Regex;
    friend class Match;
    scriptrt::Ref<Match> _match;
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Group>>> _groups;
};

class Match : public Group
{ // "System.Text.RegularExpressions.Match"
    SCRIPT_CLASS(Match, Group);

public:
    static scriptrt::Ref<Match> get_Empty();
    scriptrt::Ref<GroupCollection> get_Groups();
    scriptrt::Ref<Match> NextMatch();
    // The replacement pattern ($1, ${name}, $&, $`, $', $+, $_, $$) applied to this match.
    scriptrt::Ref<String> Result(scriptrt::Ref<String> replacement);

private:
    friend struct RegexAccess;
    friend class Regex;
    friend class GroupCollection;
    friend class GroupCollection;
    scriptrt::Ref<Regex> _regex;
    scriptrt::Ref<scriptrt::Array<int32_t>> _offsets; // start, end per group; -1 unset
    scriptrt::Ref<GroupCollection> _groupCollection;
    int32_t _textpos; // where NextMatch searches from
};

class MatchCollection : public Object
{ // "System.Text.RegularExpressions.MatchCollection"
    SCRIPT_CLASS(MatchCollection, Object);

public:
    int32_t get_Count();
    scriptrt::Ref<Match> get_Item(int32_t i); // ArgumentOutOfRangeException past the end

private:
    friend struct RegexAccess;
    friend class Regex;
    friend class Match;
    friend class GroupCollection;
    scriptrt::Ref<System::Collections::Generic::List<scriptrt::Ref<Match>>> _matches;
};

SCRIPT_DELEGATE(MatchEvaluator, "System.Text.RegularExpressions", scriptrt::Ref<String>(scriptrt::Ref<Match>));

class Regex : public Object
{ // "System.Text.RegularExpressions.Regex"
    SCRIPT_CLASS(Regex, Object);

public:
    void ctor(scriptrt::Ref<String> pattern);
    void ctor(scriptrt::Ref<String> pattern, RegexOptions options);

    bool IsMatch(scriptrt::Ref<String> input);
    bool IsMatch(scriptrt::Ref<String> input, int32_t startat);
    scriptrt::Ref<class Match> Match(scriptrt::Ref<String> input);
    scriptrt::Ref<class Match> Match(scriptrt::Ref<String> input, int32_t startat);
    scriptrt::Ref<MatchCollection> Matches(scriptrt::Ref<String> input);
    scriptrt::Ref<String> Replace(scriptrt::Ref<String> input, scriptrt::Ref<String> replacement);
    scriptrt::Ref<String> Replace(scriptrt::Ref<String> input, scriptrt::Ref<String> replacement, int32_t count);
    scriptrt::Ref<String> Replace(scriptrt::Ref<String> input, scriptrt::Ref<MatchEvaluator> evaluator);
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> Split(scriptrt::Ref<String> input);
    scriptrt::Ref<scriptrt::Array<int32_t>> GetGroupNumbers();
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> GetGroupNames();
    RegexOptions get_Options() const { return options; }
    scriptrt::Ref<String> ToString() override { return pattern; }

    static bool IsMatch(scriptrt::Ref<String> input, scriptrt::Ref<String> pattern);
    static bool IsMatch(scriptrt::Ref<String> input, scriptrt::Ref<String> pattern, RegexOptions options);
    static scriptrt::Ref<class Match> Match(scriptrt::Ref<String> input, scriptrt::Ref<String> pattern);
    static scriptrt::Ref<class Match> Match(scriptrt::Ref<String> input, scriptrt::Ref<String> pattern,
                                            RegexOptions options);
    static scriptrt::Ref<MatchCollection> Matches(scriptrt::Ref<String> input, scriptrt::Ref<String> pattern);
    static scriptrt::Ref<String> Replace(scriptrt::Ref<String> input, scriptrt::Ref<String> pattern,
                                         scriptrt::Ref<String> replacement);
    static scriptrt::Ref<String> Replace(scriptrt::Ref<String> input, scriptrt::Ref<String> pattern,
                                         scriptrt::Ref<String> replacement, RegexOptions options);
    static scriptrt::Ref<String> Replace(scriptrt::Ref<String> input, scriptrt::Ref<String> pattern,
                                         scriptrt::Ref<MatchEvaluator> evaluator);
    static scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> Split(scriptrt::Ref<String> input,
                                                                       scriptrt::Ref<String> pattern);
    static scriptrt::Ref<String> Escape(scriptrt::Ref<String> text);
    static scriptrt::Ref<String> Unescape(scriptrt::Ref<String> text);

    // Steps of the matcher allowed per match attempt (the limit behind the timeout).
    static constexpr uint32_t kMatchLimit = 2000000;

private:
    friend struct RegexAccess;
    friend class Match;
    friend class GroupCollection;
    scriptrt::Ref<String> pattern;
    RegexOptions options;
    void* code; // pcre2_code_16, in the collector's heap
    int32_t groupCount;
};

} // namespace System::Text::RegularExpressions

#pragma pop_macro("SCRIPTRT_IMAGE")
