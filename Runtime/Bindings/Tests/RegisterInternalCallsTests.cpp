// The internal-call list against the manifest of every internal call of the script API.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "scriptrt/ICall.h"

namespace
{
struct ManifestRow
{
    std::string name;
    std::string parameters;
    std::string owner;
    int line;
};

std::vector<ManifestRow> ReadManifest(std::vector<std::string>* problems,
                                      const std::string& path = QUELLIN_INTERNAL_CALL_MANIFEST)
{
    std::vector<ManifestRow> rows;
    std::ifstream file(path);
    if (!file)
    {
        problems->push_back("cannot open " + path);
        return rows;
    }
    std::string text;
    for (int line = 1; std::getline(file, text); ++line)
    {
        if (text.empty() || text[0] == '#')
            continue;
        std::vector<std::string> columns;
        std::stringstream split(text);
        for (std::string column; std::getline(split, column, '\t');)
            columns.push_back(column);
        const bool wellFormed = columns.size() == 3 && columns[0].rfind("QuellinEngine.", 0) == 0 &&
                                columns[0].find("::") != std::string::npos &&
                                columns[0].find('(') == std::string::npos && columns[1].size() >= 2 &&
                                columns[1].front() == '(' && columns[1].back() == ')' &&
                                columns[1].find(' ') == std::string::npos && !columns[2].empty();
        if (!wellFormed)
        {
            problems->push_back("line " + std::to_string(line) + ": " + text);
            continue;
        }
        rows.push_back({columns[0], columns[1], columns[2], line});
    }
    return rows;
}

// Each row without a registration, with its owner: "name(parameters) [owner]".
std::vector<std::string> UnregisteredRows(const std::vector<ManifestRow>& rows)
{
    std::vector<std::string> missing;
    for (const ManifestRow& row : rows)
        if (!scriptrt::HasInternalCall(row.name.c_str()))
            missing.push_back(row.name + row.parameters + " [" + row.owner + "]");
    return missing;
}

// Each row no script-API stub of the program asks for (by its signature text), with its owner.
std::vector<std::string> RowsWithoutAStub(const std::vector<ManifestRow>& rows)
{
    std::set<std::string> asked;
    for (const scriptrt::InternalCallStub* s = scriptrt::InternalCallStubsBegin();
         s != scriptrt::InternalCallStubsEnd(); ++s)
        asked.insert(s->text);
    std::vector<std::string> missing;
    for (const ManifestRow& row : rows)
        if (!asked.count(row.name + row.parameters))
            missing.push_back(row.name + row.parameters + " [" + row.owner + "]");
    return missing;
}

std::string Lines(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& item : list)
        text += "\n  " + item;
    return text;
}

// The manifest with `extra` appended, as a file of its own, for the checks' planted faults.
std::string ManifestCopyWith(const std::string& extra)
{
    const std::string path = testing::TempDir() + "InternalCallManifest-" + std::to_string(::getpid()) + ".txt";
    std::ifstream in(QUELLIN_INTERNAL_CALL_MANIFEST);
    std::ofstream out(path);
    out << in.rdbuf() << extra << "\n";
    return path;
}
} // namespace

TEST(RegisterInternalCalls, TheManifestIsWellFormedWithOneRowPerName)
{
    std::vector<std::string> problems;
    const std::vector<ManifestRow> rows = ReadManifest(&problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_FALSE(rows.empty());
    std::set<std::string> names;
    for (const ManifestRow& row : rows)
        EXPECT_TRUE(names.insert(row.name).second) << "listed twice: " << row.name << " (line " << row.line << ")";
}

TEST(RegisterInternalCalls, EveryRegisteredCallIsAManifestRow)
{
    std::vector<std::string> problems;
    const std::vector<ManifestRow> rows = ReadManifest(&problems);
    int registeredRows = 0;
    for (const ManifestRow& row : rows)
        registeredRows += scriptrt::HasInternalCall(row.name.c_str());
    // A registration under a name the manifest lacks (a typo, a wrong class) would be one more.
    EXPECT_EQ(g_InternalCallsAtStartup, registeredRows);
    EXPECT_GT(registeredRows, 0);
}

TEST(RegisterInternalCalls, EveryEngineStubAsksForAManifestSignature)
{
    std::vector<std::string> problems;
    std::set<std::string> signatures;
    for (const ManifestRow& row : ReadManifest(&problems))
        signatures.insert(row.name + row.parameters);
    int stubs = 0;
    for (const scriptrt::InternalCallStub* s = scriptrt::InternalCallStubsBegin();
         s != scriptrt::InternalCallStubsEnd(); ++s)
    {
        if (std::string(s->text).rfind("QuellinEngine.", 0) != 0)
            continue;
        ++stubs;
        EXPECT_TRUE(signatures.count(s->text)) << "stub text not in the manifest: " << s->text;
    }
    EXPECT_GT(stubs, 0);
}

TEST(RegisterInternalCalls, EveryManifestRowIsRegistered)
{
    std::vector<std::string> problems;
    const std::vector<ManifestRow> rows = ReadManifest(&problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    const std::vector<std::string> missing = UnregisteredRows(rows);
    EXPECT_TRUE(missing.empty()) << "manifest rows with no registered native side:" << Lines(missing);
}

TEST(RegisterInternalCalls, EveryManifestRowHasAStub)
{
    std::vector<std::string> problems;
    const std::vector<ManifestRow> rows = ReadManifest(&problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    const std::vector<std::string> missing = RowsWithoutAStub(rows);
    EXPECT_TRUE(missing.empty()) << "manifest rows no script-API stub asks for:" << Lines(missing);
}

TEST(RegisterInternalCalls, EveryStubResolvesToANativeSideOfItsShape)
{
    // A stub whose row is registered can still miss: a native side of another shape (argument
    // count, a value where a reference goes) is refused by the ABI check.
    static std::vector<std::string> s_Unresolved;
    s_Unresolved.clear();
    scriptrt::CountUnresolvedInternalCallStubs(
        [](const scriptrt::InternalCallStub& stub) { s_Unresolved.push_back(stub.text); });
    EXPECT_TRUE(s_Unresolved.empty()) << "stubs without a native side of their shape:" << Lines(s_Unresolved);
}

TEST(RegisterInternalCalls, ThePlantedFaultsOfACopyAreNamed)
{
    std::vector<std::string> problems;
    const std::vector<ManifestRow> real = ReadManifest(&problems);
    ASSERT_FALSE(real.empty());
    // A registered name planted again with a parameter list no stub asks for.
    const std::string registered = real.front().name;
    ASSERT_TRUE(scriptrt::HasInternalCall(registered.c_str()));
    struct Case
    {
        std::string name;
        std::string parameters;
        bool unregistered;
    };
    const Case cases[] = {
        {"QuellinEngine.Planted::NeverRegistered", "()", true},
        {registered, "(QuellinEngine.Planted)", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + c.parameters);
        const std::string path = ManifestCopyWith(c.name + "\t" + c.parameters + "\t99 Planted");
        const std::vector<ManifestRow> rows = ReadManifest(&problems, path);
        std::remove(path.c_str());
        ASSERT_TRUE(problems.empty()) << problems.front();
        ASSERT_EQ(rows.size(), real.size() + 1);
        // Both planted rows lack a stub; only the first lacks a registration. The planted row comes
        // last, after whatever the real rows report (nothing, once the checks above pass).
        const std::string named = c.name + c.parameters + " [99 Planted]";
        std::vector<std::string> unregistered = UnregisteredRows(real);
        std::vector<std::string> withoutStub = RowsWithoutAStub(real);
        if (c.unregistered)
            unregistered.push_back(named);
        withoutStub.push_back(named);
        EXPECT_EQ(UnregisteredRows(rows), unregistered);
        EXPECT_EQ(RowsWithoutAStub(rows), withoutStub);
    }
}

TEST(RegisterInternalCalls, ListOfCallsNotRegisteredYet)
{
    // A list to read, not a target: which native sides are still missing, by owner.
    std::vector<std::string> problems;
    const std::vector<ManifestRow> rows = ReadManifest(&problems);
    // Keyed by the owner's subsystem number, so the list reads in subsystem order.
    std::map<std::pair<int, std::string>, std::vector<std::string>> missingByOwner;
    size_t missing = 0;
    for (const ManifestRow& row : rows)
        if (!scriptrt::HasInternalCall(row.name.c_str()))
        {
            missingByOwner[{std::atoi(row.owner.c_str()), row.owner}].push_back(row.name + row.parameters);
            ++missing;
        }
    std::printf("Internal calls registered: %zu of %zu; not registered yet, by the subsystem owning the native side:\n",
                rows.size() - missing, rows.size());
    for (const auto& [owner, names] : missingByOwner)
    {
        std::printf("  [%s] %zu:\n", owner.second.c_str(), names.size());
        for (const std::string& name : names)
            std::printf("    %s\n", name.c_str());
    }
}

// Two areas registering one name leave the call to whichever registers last, so a script reads
// what that area's function answers, not what the name's own area says. Running the list twice
// first puts every real function back (a test may have faked one); the second run then replaces
// only the names two areas give different functions.
TEST(RegisterInternalCalls, NoNameIsRegisteredByTwoFunctions)
{
    RegisterInternalCalls();
    scriptrt::TakeReplacedInternalCalls();
    RegisterInternalCalls();
    const std::vector<std::string> twice = scriptrt::TakeReplacedInternalCalls();
    std::string names;
    for (const std::string& name : twice)
        names += "\n  " + name;
    EXPECT_TRUE(twice.empty()) << "registered by two functions:" << names;
}

TEST(RegisterInternalCalls, EachAreaRegistersItsOwnCalls)
{
    size_t count = 0;
    const InternalCallArea* areas = GetInternalCallAreas(&count);
    ASSERT_GT(count, 0u);
    const int before = scriptrt::InternalCallCount();
    // Running the list again replaces every registration and adds none.
    RegisterInternalCalls();
    EXPECT_EQ(scriptrt::InternalCallCount(), before);
    for (size_t i = 0; i < count; ++i)
        EXPECT_NE(areas[i].registerCalls, nullptr) << areas[i].name;
}
