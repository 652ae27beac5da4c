// The class-library inventory: every member the script side calls must resolve through the
// runtime's reflection, except those on the expected-missing list, and that list must stay true
// (a listed member that now resolves has to leave it). Also the signature lookup it rests on.
//
// SCRIPTRT_INVENTORY_MISSING_OUT=path writes the members that do not resolve, grouped by area, in
// the expected-missing file's format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scriptrt/AppDomain.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/MemberLookup.h"
#include "scriptrt/Nullable.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemDelegates.h"
#include "scriptrt/Threading.h"

using namespace scriptrt;

namespace RtLookup
{

class Probe : public System::Object
{
    SCRIPT_CLASS(Probe, System::Object);

public:
    int32_t count;
    void ctor(int32_t n) { count = n; }
    void Take(Ref<Array<char16_t>>, int32_t) {}
    void Take(Ref<String>, int32_t) {}
    void Out(int32_t& v) { v = count; }
    void Many(Ref<System::Collections::Generic::List<Ref<String>>>) {}
    void Grid(Ref<Array2<float>>) {}

    class Inner : public System::Object
    {
        SCRIPT_CLASS(Inner, System::Object);
    };
};

} // namespace RtLookup

SCRIPT_REFLECT(RtLookup::Probe, "RtLookup", SCRIPT_FIELD(count), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD_SIG(Take, void(Ref<Array<char16_t>>, int32_t)),
               SCRIPT_METHOD_SIG(Take, void(Ref<System::String>, int32_t)), SCRIPT_METHOD(Out), SCRIPT_METHOD(Many),
               SCRIPT_METHOD(Grid));
SCRIPT_REFLECT(RtLookup::Probe::Inner, "RtLookup", SCRIPT_NESTED_IN(RtLookup::Probe));

namespace
{

// Closed types of the generic collections, so that their members can be looked up.
void TouchClosedCollections()
{
    using namespace System::Collections::Generic;
    (void)List<Ref<System::Object>>::Class();
    (void)List<Ref<System::String>>::Class();
    (void)Dictionary<Ref<System::Object>, Ref<System::Object>>::Class();
    (void)HashSet<Ref<System::Object>>::Class();
    (void)Queue<Ref<System::Object>>::Class();
    (void)Stack<Ref<System::Object>>::Class();
    (void)System::Nullable<int32_t>::Class();
    (void)Dictionary<Ref<System::Object>, Ref<System::Object>>::Enumerator::Class();
    (void)EqualityComparer<Ref<System::Object>>::Class();
    (void)Comparer<Ref<System::Object>>::Class();
    (void)IList<Ref<System::Object>>::Class();
    // The delegate types, generic ones closed over Object.
    using O = Ref<System::Object>;
    (void)System::Action::Class();
    (void)System::Action1<O>::Class();
    (void)System::Action2<O, O>::Class();
    (void)System::Action3<O, O, O>::Class();
    (void)System::Func2<O, O>::Class();
    (void)System::Predicate<O>::Class();
    (void)System::Comparison<O>::Class();
    (void)System::Threading::ThreadStart::Class();
    (void)System::UnhandledExceptionEventHandler::Class();
}

struct LookupCase
{
    const char* text;
    bool resolves;
};

class MemberLookup : public testing::TestWithParam<LookupCase>
{
};

TEST_P(MemberLookup, ResolvesExactlyTheWrittenSignature)
{
    TouchClosedCollections();
    EXPECT_EQ(ResolveMemberSignature(GetParam().text), GetParam().resolves) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, MemberLookup,
    testing::Values(
        // Classes: by full name with arity; nested with '/'; generic definitions, not closed forms.
        LookupCase{"System.String", true}, LookupCase{"RtLookup.Probe/Inner", true},
        LookupCase{"System.Collections.Generic.List`1", true}, LookupCase{"System.Collections.Generic.List", false},
        LookupCase{"System.Collections.Generic.List`1<System.Int32>", false}, LookupCase{"System.Nope", false},
        LookupCase{"", false},
        // Methods by parameter types: overloads told apart, arrays, by-reference, closed generics.
        LookupCase{"RtLookup.Probe::Take(System.Char[],System.Int32)", true},
        LookupCase{"RtLookup.Probe::Take(System.String,System.Int32)", true},
        LookupCase{"RtLookup.Probe::Take(System.Char[])", false},
        LookupCase{"RtLookup.Probe::Take(System.Int32,System.Char[])", false},
        LookupCase{"RtLookup.Probe::Out(System.Int32&)", true}, LookupCase{"RtLookup.Probe::Out(System.Int32)", false},
        LookupCase{"RtLookup.Probe::Many(System.Collections.Generic.List`1<System.String>)", true},
        LookupCase{"RtLookup.Probe::Many(System.Collections.Generic.List`1<System.Object>)", false},
        LookupCase{"RtLookup.Probe::Grid(System.Single[,])", true},
        LookupCase{"RtLookup.Probe::Grid(System.Single[])", false},
        // Inherited methods, constructors (not inherited), implicit parameterless constructors.
        LookupCase{"RtLookup.Probe::ToString()", true}, LookupCase{"RtLookup.Probe::.ctor(System.Int32)", true},
        LookupCase{"RtLookup.Probe::.ctor()", false}, LookupCase{"RtLookup.Probe/Inner::.ctor()", true},
        // Properties as accessors; fields; members of generic classes through their closed types.
        LookupCase{"System.String::get_Length()", true}, LookupCase{"System.String::set_Length(System.Int32)", false},
        LookupCase{"RtLookup.Probe::count", true}, LookupCase{"RtLookup.Probe::missing", false},
        LookupCase{"System.Collections.Generic.List`1::get_Count()", true},
        LookupCase{"System.Collections.Generic.List`1::_items", true},
        LookupCase{"System.Collections.Generic.List`1::Clear(!0)", false},
        // Generic method definitions by name.
        LookupCase{"RtTest.SearchDerived::Generic`1", true}, LookupCase{"RtTest.SearchDerived::Later`1", false},
        // Malformed texts.
        LookupCase{"System.String::get_Length(", false}, LookupCase{"::get_Length()", false}));

// ---- The inventory ------------------------------------------------------------------------------

struct Line
{
    std::string member;
    std::string folders;
    int number = 0;
};

std::string SourcePath(const char* relative)
{
    return std::string(SCRIPTRT_SOURCE_ROOT) + "/Kits/ScriptRuntime/" + relative;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<Line> ReadInventory()
{
    std::vector<Line> out;
    int number = 0;
    for (const std::string& text : ReadLines(SourcePath("ClassLibraryInventory.txt")))
    {
        ++number;
        if (text.empty() || text[0] == '#')
            continue;
        size_t tab = text.find('\t');
        out.push_back({text.substr(0, tab), tab == std::string::npos ? "" : text.substr(tab + 1), number});
    }
    return out;
}

// The expected-missing file: "[area]" section heads, then one member per line.
std::map<std::string, std::string> ReadExpectedMissing()
{
    std::map<std::string, std::string> areaOf;
    std::string area;
    for (const std::string& text : ReadLines(SourcePath("ClassLibraryInventoryMissing.txt")))
    {
        if (text.empty() || text[0] == '#')
            continue;
        if (text.front() == '[' && text.back() == ']')
            area = text.substr(1, text.size() - 2);
        else
            areaOf[text] = area;
    }
    return areaOf;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// The area a member belongs to, by its class.
std::string AreaOf(const std::string& member)
{
    const std::string k = member.substr(0, member.find("::"));
    static const std::set<std::string> text = {"System.String",
                                               "System.Char",
                                               "System.Boolean",
                                               "System.Byte",
                                               "System.SByte",
                                               "System.Int16",
                                               "System.UInt16",
                                               "System.Int32",
                                               "System.UInt32",
                                               "System.Int64",
                                               "System.UInt64",
                                               "System.Single",
                                               "System.Double",
                                               "System.Decimal",
                                               "System.Math",
                                               "System.Convert",
                                               "System.BitConverter",
                                               "System.Enum",
                                               "System.StringComparison",
                                               "System.StringSplitOptions",
                                               "System.MidpointRounding",
                                               "System.IFormatProvider",
                                               "System.IFormattable",
                                               "System.StringComparer",
                                               "System.FormatException",
                                               "System.OverflowException",
                                               "System.ArithmeticException"};
    static const std::set<std::string> dates = {"System.DateTime",    "System.TimeSpan",  "System.DateTimeKind",
                                                "System.TimeZone",    "System.DayOfWeek", "System.DateTimeOffset",
                                                "System.TimeZoneInfo"};
    if (text.count(k) || StartsWith(k, "System.Globalization.") || StartsWith(k, "System.Text.Encoding") ||
        k == "System.Text.StringBuilder" || StartsWith(k, "System.Text.UTF8") || StartsWith(k, "System.Text.ASCII") ||
        k == "System.IO.StringReader")
        return "text";
    if (dates.count(k))
        return "dates";
    if (k == "System.Guid")
        return "guid";
    if (StartsWith(k, "System.Uri"))
        return "uri";
    if (StartsWith(k, "System.Linq."))
        return "linq";
    if (StartsWith(k, "System.Text.RegularExpressions."))
        return "regex";
    if (StartsWith(k, "System.Xml"))
        return "xml";
    if (StartsWith(k, "System.IO."))
        return "io";
    if (StartsWith(k, "System.Threading."))
        return "threads";
    if (StartsWith(k, "System.Diagnostics."))
        return "diagnostics";
    if (StartsWith(k, "System.Collections.") || k == "System.Array" || StartsWith(k, "System.Array/") ||
        StartsWith(k, "System.Comparison") || StartsWith(k, "System.Predicate") || StartsWith(k, "System.Nullable"))
        return "collections";
    if (StartsWith(k, "System.Reflection.") || k == "System.Type" || k == "System.Activator" ||
        k == "System.Attribute" || StartsWith(k, "System.Runtime."))
        return "reflection";
    return "core";
}

const char* const kAreas[] = {"text",    "dates",       "guid", "uri",   "linq", "collections", "reflection",
                              "threads", "diagnostics", "io",   "regex", "xml",  "core"};

const char* const kFolders[] = {
    "ScriptAPI",    "ScriptUI",        "ScriptUI/IMGUI",      "Game/Foundation",       "Game/DataBinding",
    "Game/AppFlow", "Game/BattleFlow", "Game/BattleUnits",    "Game/ComputerOpponent", "Game/Cameras",
    "Game/Online",  "Game/Toolkit",    "Game/ScriptAssembly", "Game/TerrainGenerator"};

// The members grouped by area in the expected-missing file's format.
std::string Grouped(const std::vector<std::string>& members)
{
    std::map<std::string, std::vector<std::string>> byArea;
    for (const std::string& m : members)
        byArea[AreaOf(m)].push_back(m);
    std::ostringstream out;
    for (const char* area : kAreas)
    {
        auto it = byArea.find(area);
        if (it == byArea.end())
            continue;
        out << "[" << area << "]\n";
        for (const std::string& m : it->second)
            out << m << "\n";
    }
    return out.str();
}

TEST(ClassLibraryInventory, EveryLineIsAMemberTextWithTheFoldersThatUseIt)
{
    const std::vector<Line> lines = ReadInventory();
    ASSERT_FALSE(lines.empty()) << "cannot read " << SourcePath("ClassLibraryInventory.txt");
    const std::set<std::string> folders(std::begin(kFolders), std::end(kFolders));
    std::set<std::string> seen;
    for (const Line& line : lines)
    {
        SCOPED_TRACE("line " + std::to_string(line.number) + ": " + line.member);
        EXPECT_TRUE(StartsWith(line.member, "System.")) << "not a class-library member";
        EXPECT_EQ(line.member.find_first_of(" \t"), std::string::npos);
        EXPECT_TRUE(seen.insert(line.member).second) << "listed twice";
        const size_t colons = line.member.find("::");
        if (colons != std::string::npos)
        {
            const std::string member = line.member.substr(colons + 2);
            const bool call = member.find('(') != std::string::npos;
            EXPECT_FALSE(member.empty());
            if (call)
            {
                EXPECT_EQ(member.back(), ')') << "unclosed parameter list";
            }
        }
        std::stringstream list(line.folders);
        int count = 0;
        for (std::string folder; std::getline(list, folder, ',');)
        {
            ++count;
            EXPECT_TRUE(folders.count(folder)) << "unknown folder '" << folder << "'";
        }
        EXPECT_GT(count, 0) << "no folder";
    }
}

TEST(ClassLibraryInventory, EveryMemberResolvesOrIsExpectedMissing)
{
    TouchClosedCollections();
    const std::vector<Line> lines = ReadInventory();
    const std::map<std::string, std::string> expected = ReadExpectedMissing();
    ASSERT_FALSE(lines.empty());

    std::vector<std::string> missing, unexpected, nowResolving;
    std::map<std::string, std::pair<int, int>> perArea; // resolved, missing
    std::set<std::string> listed;
    for (const Line& line : lines)
    {
        listed.insert(line.member);
        const bool resolves = ResolveMemberSignature(line.member);
        auto& counts = perArea[AreaOf(line.member)];
        (resolves ? counts.first : counts.second)++;
        const bool onList = expected.count(line.member) != 0;
        if (!resolves)
            missing.push_back(line.member);
        if (!resolves && !onList)
            unexpected.push_back(line.member);
        if (resolves && onList)
            nowResolving.push_back(line.member);
    }

    std::ostringstream summary;
    for (const char* area : kAreas)
        if (perArea.count(area))
            summary << "  " << area << ": " << perArea[area].first << " resolved, " << perArea[area].second
                    << " missing\n";
    std::cout << "Class-library inventory by area:\n" << summary.str();
    if (const char* out = std::getenv("SCRIPTRT_INVENTORY_MISSING_OUT"); out && *out)
        std::ofstream(out) << Grouped(missing);

    EXPECT_TRUE(unexpected.empty()) << "members that do not resolve and are not expected missing:\n"
                                    << Grouped(unexpected);
    EXPECT_TRUE(nowResolving.empty()) << "members that resolve now; take them off the expected-missing list:\n"
                                      << Grouped(nowResolving);
    for (const auto& [member, area] : expected)
    {
        EXPECT_TRUE(listed.count(member)) << "expected missing but not in the inventory: " << member;
        EXPECT_EQ(area, AreaOf(member)) << member << " is listed under the wrong area";
    }
}

} // namespace
