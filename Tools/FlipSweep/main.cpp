// quellin-flip-sweep: flips each byte of a built "globalgamemanagers" in turn and loads every
// flipped copy the way the player does (the managers without graphics, then with), recording
// whether the load was refused, reported something, or went through without a word.
//
//     quellin-flip-sweep Content                      # build Content/, sweep every byte with 0xFF
//     quellin-flip-sweep --mask 0x01 Content          # flip the lowest bit instead
//     quellin-flip-sweep --from 100 --to 200 --each Content   # a range, one line per position
//     quellin-flip-sweep --metadata --strict Content  # header and metadata only; exit 3 when a
//                                                     # checkable structure loaded silently
//
// The summary lists every region of the file (header fields, metadata entries, each object's
// fields) with how many of its positions were refused, reported or silent; silent positions are
// listed by range. A region of values the reader cannot check (a float, a name, a hash) is expected
// to load silently; a structural region that does (a count, an offset, a table entry) is a reader
// that misses a corruption.
//
// Slow by design (one full load per byte): a tool, not a test.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
namespace fs = std::filesystem;

// The player's second stage: every global manager the first stage does not load.
const uint32_t kFirstStageManagers = (1u << 0) | (1u << 1) | (1u << 6) | (1u << 10) | (1u << 11) | (1u << 19);
const uint32_t kGraphicsStageManagers = ((1u << ManagerContext::kGlobalManagerCount) - 1u) & ~kFirstStageManagers;

std::string g_Console;

bool KeepConsole(LogType, const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    g_Console += line;
    return false;
}

// ---- The file's regions -------------------------------------------------------------------------

// One name per byte of the clean file, from its own layout (format 17, little-endian, as the
// content builder writes it).
class RegionMap
{
public:
    explicit RegionMap(const std::vector<uint8_t>& bytes) : m_Bytes(bytes), m_Names(bytes.size(), "unparsed") {}

    void Name(size_t at, size_t size, const std::string& name)
    {
        for (size_t i = at; i < at + size && i < m_Names.size(); ++i)
            m_Names[i] = name;
    }
    const std::string& operator[](size_t at) const { return m_Names[at]; }

    uint32_t Word(size_t at) const
    {
        uint32_t value = 0;
        if (at + 4 <= m_Bytes.size())
            std::memcpy(&value, &m_Bytes[at], 4);
        return value;
    }
    uint32_t BigWord(size_t at) const
    {
        return at + 4 <= m_Bytes.size() ? (uint32_t(m_Bytes[at]) << 24) | (uint32_t(m_Bytes[at + 1]) << 16) |
                                              (uint32_t(m_Bytes[at + 2]) << 8) | m_Bytes[at + 3]
                                        : 0;
    }
    size_t Text(size_t at, const std::string& name)
    {
        size_t end = at;
        while (end < m_Bytes.size() && m_Bytes[end] != 0)
            ++end;
        Name(at, end - at, name + " (characters)");
        Name(end, 1, name + " (terminator)");
        return end + 1;
    }

    void Parse();

private:
    void NameObjectFields(size_t start, size_t size, int32_t classID, const std::string& prefix);
    size_t NameNode(const TypeTreeIterator& node, size_t at, size_t start, size_t end, const std::string& path);

    const std::vector<uint8_t>& m_Bytes;
    std::vector<std::string> m_Names;
};

std::string ClassName(int32_t classID)
{
    const RTTI* type = TypeManager::Get().ClassIDToRTTI(classID);
    return type ? type->className : "class " + std::to_string(classID);
}

void RegionMap::Parse()
{
    Name(0, 4, "header: metadata size");
    Name(4, 4, "header: file size");
    Name(8, 4, "header: format version");
    Name(12, 4, "header: data offset");
    Name(16, 1, "header: endianness");
    Name(17, 3, "header: reserved");
    const size_t metadataEnd = 20 + BigWord(0);
    const size_t dataOffset = BigWord(12);
    size_t p = Text(20, "metadata: engine version");
    Name(p, 4, "metadata: target platform");
    p += 4;
    Name(p, 1, "metadata: type-tree flag");
    const bool trees = m_Bytes[p] != 0;
    p += 1;
    Name(p, 4, "metadata: type count");
    const uint32_t typeCount = Word(p);
    p += 4;
    std::vector<int32_t> classes;
    for (uint32_t i = 0; i < typeCount && p < metadataEnd && !trees; ++i)
    {
        const int32_t classID = static_cast<int32_t>(Word(p));
        classes.push_back(classID);
        const std::string type = "type " + std::to_string(i) + " (" + ClassName(classID) + "): ";
        Name(p, 4, type + "class id");
        Name(p + 4, 1, type + "stripped flag");
        Name(p + 5, 2, type + "script type index");
        p += 7;
        if (classID < 0 || classID == 114)
        {
            Name(p, 16, type + "script hash");
            p += 16;
        }
        Name(p, 16, type + "type hash");
        p += 16;
    }
    if (trees)
        return; // the builder writes no trees into this file; nothing past here is named
    Name(p, 4, "metadata: object count");
    const uint32_t objectCount = Word(p);
    p += 4;
    const size_t padding = ((p - 20 + 3) & ~size_t(3)) - (p - 20);
    Name(p, padding, "object table: alignment padding");
    p += padding;
    struct Placed
    {
        uint64_t pathID;
        uint32_t start, size, type;
    };
    std::vector<Placed> objects;
    for (uint32_t i = 0; i < objectCount && p + 20 <= metadataEnd; ++i, p += 20)
    {
        Placed object;
        std::memcpy(&object.pathID, &m_Bytes[p], 8);
        object.start = Word(p + 8);
        object.size = Word(p + 12);
        object.type = Word(p + 16);
        objects.push_back(object);
        const std::string entry = "object table: entry of " + std::to_string(object.pathID) + ": ";
        Name(p, 8, entry + "path id");
        Name(p + 8, 4, entry + "data start");
        Name(p + 12, 4, entry + "data size");
        Name(p + 16, 4, entry + "type index");
    }
    Name(p, 4, "metadata: script type count");
    const uint32_t scriptCount = Word(p);
    p += 4;
    for (uint32_t i = 0; i < scriptCount && p < metadataEnd; ++i)
    {
        const std::string entry = "script type " + std::to_string(i) + ": ";
        Name(p, 4, entry + "file index");
        p += 4;
        const size_t pad = ((p - 20 + 3) & ~size_t(3)) - (p - 20);
        Name(p, pad, entry + "alignment padding");
        p += pad;
        Name(p, 8, entry + "local identifier");
        p += 8;
    }
    Name(p, 4, "metadata: external count");
    const uint32_t externalCount = Word(p);
    p += 4;
    for (uint32_t i = 0; i < externalCount && p < metadataEnd; ++i)
    {
        const std::string entry = "external " + std::to_string(i) + ": ";
        p = Text(p, entry + "asset path");
        Name(p, 16, entry + "guid");
        p += 16;
        Name(p, 4, entry + "type");
        p += 4;
        p = Text(p, entry + "path");
    }
    p = Text(p, "metadata: user information");
    if (p < dataOffset)
        Name(p, dataOffset - p, "padding before the object data");
    size_t previousEnd = dataOffset;
    for (const Placed& object : objects)
    {
        const size_t start = dataOffset + object.start;
        if (start > previousEnd)
            Name(previousEnd, start - previousEnd, "padding between objects");
        const int32_t classID = object.type < classes.size() ? classes[object.type] : -1;
        const std::string prefix = "object " + std::to_string(object.pathID) + " (" + ClassName(classID) + ")";
        // Bytes no field of the layout covers: the alignment after bools, texts and arrays.
        Name(start, object.size, prefix + ": alignment padding");
        NameObjectFields(start, object.size, classID, prefix);
        previousEnd = start + object.size;
    }
}

// Each stored field by its path in the class's own layout ("m_Axes[3].name"): array and string
// counts are named as such, elements by their field (not their index, so regions stay readable).
void RegionMap::NameObjectFields(size_t start, size_t size, int32_t classID, const std::string& prefix)
{
    const RTTI* type = TypeManager::Get().ClassIDToRTTI(classID);
    if (type == nullptr || type->isAbstract)
        return;
    Object* object = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return;
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*object, tree, 0);
    Object::Destroy(object);
    NameNode(tree.Root(), start, start, start + size, prefix + ": ");
}

size_t RegionMap::NameNode(const TypeTreeIterator& node, size_t at, size_t start, size_t end, const std::string& path)
{
    const TypeTreeNode& data = node.GetNode();
    auto align = [&](size_t position) {
        return (data.m_MetaFlag & kAlignBytesFlag) ? start + ((position - start + 3) & ~size_t(3)) : position;
    };
    if (at >= end)
        return at;
    if (data.m_IsArray)
    {
        const TypeTreeIterator sizeNode = node.Children();
        const TypeTreeIterator element = sizeNode.IsNull() ? sizeNode : sizeNode.Next();
        const uint32_t count = Word(at);
        Name(at, 4, path + " (count)");
        at += 4;
        for (uint32_t i = 0; i < count && at < end && !element.IsNull(); ++i)
        {
            if (element.GetNode().m_ByteSize > 0 && element.Children().IsNull())
            {
                // Plain elements (characters, numbers): one region for them all.
                const size_t bytes = size_t(element.GetNode().m_ByteSize) * (count - i);
                Name(at, std::min(bytes, end - at), path + " (elements)");
                at += bytes;
                break;
            }
            at = NameNode(element, at, start, end, path + "[]");
        }
        return align(at);
    }
    const TypeTreeIterator first = node.Children();
    if (first.IsNull())
    {
        if (data.m_ByteSize > 0)
            Name(at, std::min(size_t(data.m_ByteSize), end - at), path);
        return align(at + std::max(data.m_ByteSize, 0));
    }
    const std::string base = path.empty() || path.back() == ' ' ? path : path + ".";
    for (TypeTreeIterator child = first; !child.IsNull(); child = child.Next())
    {
        const bool isArrayHolder = child.GetNode().m_IsArray;
        at = NameNode(child, at, start, end, isArrayHolder ? path : base + child.Name());
    }
    return align(at);
}

// ---- Loading ------------------------------------------------------------------------------------

enum Outcome
{
    kSilent,
    kReported,
    kRefused,
};
const char* const kOutcomeNames[] = {"silent", "reported", "refused"};

struct Result
{
    Outcome outcome;
    std::string firstLine;
};

class Loader
{
public:
    Loader(const fs::path& data, const fs::path& work) : m_Data(data), m_Work(work)
    {
        m_EnvironmentCode = GetGlobalManager(ManagerContext::kCodeManager);
        GetPathNamePersistentManager()->SetPathRemap("globalgamemanagers.assets",
                                                     (data / "globalgamemanagers.assets").string());
    }

    Result Load(const std::vector<uint8_t>& bytes)
    {
        // Each copy under a name of its own: the persistent manager keeps what it learnt of a path.
        const std::string name = "globalgamemanagers-" + std::to_string(m_Count++);
        const fs::path file = m_Work / "globalgamemanagers";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        PathNamePersistentManager& manager = *GetPathNamePersistentManager();
        manager.SetPathRemap(name, file.string());
        g_Console.clear();
        Result result{kSilent, ""};
        {
            LogRecorder log;
            std::string error = LoadGlobalManagersWithoutGraphics(name.c_str()).c_str();
            if (error.empty())
                error =
                    LoadGlobalManagersWithGraphics(name.c_str(), "globalgamemanagers.assets", kGraphicsStageManagers)
                        .c_str();
            // As the player: the graphics stage ends by telling the modules, which check what they read.
            if (error.empty())
                GetGlobalCallbacks().didInitializeGraphics.Invoke();
            if (!error.empty())
            {
                result = {kRefused, error};
            }
            else
            {
                // Lines the clean file gives too (the script images' types the API lacks) are
                // the start-up's, not the file's.
                for (const LogRecorder::Line& line : log.lines)
                    if (!m_Recording && m_Expected.count(line.message) == 0)
                    {
                        result = {kReported, line.message};
                        break;
                    }
                if (result.outcome == kSilent && !g_Console.empty() && (m_Recording || g_Console != m_ExpectedConsole))
                    result = {m_Recording ? kSilent : kReported, g_Console};
            }
            if (m_Recording)
            {
                for (const LogRecorder::Line& line : log.lines)
                    m_Expected.insert(line.message);
                m_ExpectedConsole = g_Console;
            }
            DestroyManagers();
            UnloadFile(name);
        }
        manager.SetPathRemap(name, "");
        const size_t lineEnd = result.firstLine.find_first_of("\r\n");
        if (lineEnd != std::string::npos)
            result.firstLine.resize(lineEnd);
        return result;
    }

    // The clean file's load: what it logs is what every load logs.
    Result Record(const std::vector<uint8_t>& bytes)
    {
        m_Recording = true;
        Result result = Load(bytes);
        m_Recording = false;
        return result;
    }

    // What the loads left of the managers' asset file (preload data, scripts) goes with it.
    ~Loader() { UnloadFile("globalgamemanagers.assets"); }

private:
    void DestroyManagers()
    {
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* object = GetGlobalManager(index); object != nullptr && object != m_EnvironmentCode)
            {
                SetManagerPtrInContext(index, nullptr);
                Object::Destroy(object);
            }
        SetManagerPtrInContext(ManagerContext::kCodeManager, m_EnvironmentCode);
    }

    static void UnloadFile(const std::string& name)
    {
        PathNamePersistentManager& manager = *GetPathNamePersistentManager();
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        manager.ListObjectsInFile(name.c_str(), localIDs);
        for (int64_t localID : localIDs)
            if (Object* object = Object::IDToPointer(manager.InstanceIDForPathAndLocalID(name.c_str(), localID)))
                Object::Destroy(object);
        manager.UnloadStream(name.c_str(), true);
        manager.RemoveFileMappings(name.c_str());
    }

    fs::path m_Data;
    fs::path m_Work;
    Object* m_EnvironmentCode = nullptr;
    size_t m_Count = 0;
    bool m_Recording = false;
    std::set<std::string> m_Expected;
    std::string m_ExpectedConsole;
};

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A region of the header and metadata that the reader can check: everything but the reserved
// header bytes, the hashes (stored unchecked), the alignment padding, the stripped flags (a
// setting either way) and the external entries (names and identifiers of other files).
bool IsCheckableStructure(const std::string& region)
{
    static const char* const kPrefixes[] = {"header:", "metadata:", "type ", "object table:", "script type "};
    static const char* const kValues[] = {"reserved", "hash", "alignment padding", "stripped flag"};
    bool structural = false;
    for (const char* prefix : kPrefixes)
        structural = structural || region.rfind(prefix, 0) == 0;
    for (const char* value : kValues)
        structural = structural && region.find(value) == std::string::npos;
    return structural;
}

struct SweepOptions
{
    uint8_t mask = 0xFF;
    size_t from = 0;
    size_t to = SIZE_MAX;
    size_t step = 1;
    bool each = false;
    bool metadataOnly = false;
    bool strict = false;
};

int Sweep(const std::string& sources, const SweepOptions& options)
{
    const fs::path work = fs::temp_directory_path() / ("quellin-flip-sweep-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path data = work / "Data";
    const std::string error = BuildContentFolder(sources, data.string());
    if (!error.empty())
    {
        std::fprintf(stderr, "quellin-flip-sweep: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> clean = ReadFile(data / "globalgamemanagers");
    RegionMap regions(clean);
    regions.Parse();
    Loader loader(data, work);
    const Result baseline = loader.Record(clean);
    if (baseline.outcome != kSilent)
    {
        std::fprintf(stderr, "quellin-flip-sweep: the clean file does not load silently: %s\n",
                     baseline.firstLine.c_str());
        return 1;
    }

    const uint8_t mask = options.mask;
    const size_t from = options.from;
    size_t to = std::min(options.to, clean.size());
    if (options.metadataOnly)
        to = std::min<size_t>(to, regions.BigWord(12));
    struct Tally
    {
        size_t counts[3] = {};
        std::vector<size_t> silent;
    };
    std::vector<std::string> order;
    std::map<std::string, Tally> tallies;
    std::vector<uint8_t> flipped = clean;
    size_t unchecked = 0;
    for (size_t at = from; at < to; at += options.step)
    {
        flipped[at] = static_cast<uint8_t>(clean[at] ^ mask);
        const Result result = loader.Load(flipped);
        flipped[at] = clean[at];
        if (options.each)
            std::printf("%6zu %-9s %-60s %s\n", at, kOutcomeNames[result.outcome], regions[at].c_str(),
                        result.firstLine.substr(0, 120).c_str());
        std::fflush(stdout);
        if (tallies.find(regions[at]) == tallies.end())
            order.push_back(regions[at]);
        Tally& tally = tallies[regions[at]];
        ++tally.counts[result.outcome];
        if (result.outcome == kSilent)
        {
            tally.silent.push_back(at);
            unchecked += IsCheckableStructure(regions[at]);
        }
    }

    size_t totals[3] = {};
    std::printf("%zu bytes, positions %zu to %zu flipped with 0x%02x\n", clean.size(), from, to, mask);
    std::printf("%-72s %8s %8s %8s  silent positions\n", "region", "refused", "reported", "silent");
    for (const std::string& name : order)
    {
        const Tally& tally = tallies[name];
        std::string ranges;
        for (size_t i = 0; i < tally.silent.size();)
        {
            size_t j = i;
            while (j + 1 < tally.silent.size() && tally.silent[j + 1] == tally.silent[j] + 1)
                ++j;
            ranges += (ranges.empty() ? "" : ",") + std::to_string(tally.silent[i]) +
                      (j > i ? "-" + std::to_string(tally.silent[j]) : "");
            i = j + 1;
        }
        std::printf("%-72s %8zu %8zu %8zu  %s\n", name.c_str(), tally.counts[kRefused], tally.counts[kReported],
                    tally.counts[kSilent], ranges.c_str());
        for (int i = 0; i < 3; ++i)
            totals[i] += tally.counts[i];
    }
    std::printf("%-72s %8zu %8zu %8zu\n", "total", totals[kRefused], totals[kReported], totals[kSilent]);
    fs::remove_all(work);
    if (options.strict && unchecked != 0)
    {
        std::printf("%zu flips in checkable header or metadata structure loaded silently\n", unchecked);
        return 3;
    }
    return 0;
}

const char kUsage[] = "usage: quellin-flip-sweep [--mask M] [--from A] [--to B] [--step N] [--metadata] [--strict] "
                      "[--each] SOURCE_FOLDER\n"
                      "\n"
                      "Builds SOURCE_FOLDER, flips each byte of the built globalgamemanagers in turn (XOR with\n"
                      "--mask, default 0xff; positions --from to --to, every --step) and loads each copy as the\n"
                      "player does, then lists every region of the file with how many flips were refused,\n"
                      "reported or loaded silently. --each prints one line per position, --metadata stops at\n"
                      "the data, --strict exits 3 when a checkable structure loaded silently. Exit status: 0\n"
                      "swept, 1 an error, 2 a bad command line, 3 (with --strict) a silent structure.\n"
                      "See docs/testing.md.\n";

// A whole number (decimal, or hexadecimal after 0x) within [low, high]; false otherwise.
bool ParseCount(const char* text, unsigned long long low, unsigned long long high, unsigned long long& out)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoull(text, &end, 0);
    return errno == 0 && *end == '\0' && out >= low && out <= high;
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    SweepOptions sweep;
    const char* sources = nullptr;
    struct Number
    {
        const char* name;
        const char* expects;
        unsigned long long low, high;
    };
    const Number kNumbers[] = {{"--mask", "a byte mask from 1 to 0xff", 1, 0xFF},
                               {"--from", "a byte position (a whole number)", 0, SIZE_MAX},
                               {"--to", "a byte position (a whole number)", 0, SIZE_MAX},
                               {"--step", "a step of 1 or more bytes", 1, SIZE_MAX}};
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const Number* number = nullptr;
        for (const Number& n : kNumbers)
            if (arg == n.name)
                number = &n;
        if (number != nullptr)
        {
            if (i + 1 >= argc)
            {
                std::fprintf(stderr, "quellin-flip-sweep: %s needs a value: %s\n", number->name, number->expects);
                return 2;
            }
            unsigned long long value = 0;
            if (!ParseCount(argv[++i], number->low, number->high, value))
            {
                std::fprintf(stderr, "quellin-flip-sweep: %s expects %s, not '%s'\n", number->name, number->expects,
                             argv[i]);
                return 2;
            }
            if (arg == "--mask")
                sweep.mask = static_cast<uint8_t>(value);
            else if (arg == "--from")
                sweep.from = value;
            else if (arg == "--to")
                sweep.to = value;
            else
                sweep.step = value;
        }
        else if (arg == "--each")
            sweep.each = true;
        else if (arg == "--metadata")
            sweep.metadataOnly = true;
        else if (arg == "--strict")
            sweep.strict = true;
        else if (sources == nullptr && arg[0] != '-')
            sources = argv[i];
        else
            sources = nullptr, i = argc;
    }
    if (sources == nullptr)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    EngineStartupOptions options;
    options.graphicsDevice = false;
    options.playerPreferences = false;
    // As the content builder starts: the scenes' behaviours are looked up in these images.
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll",
                                "QuellinEngine.UI.dll"};
    SetPrintfRedirect(&KeepConsole);
    if (!StartEngine(options))
    {
        std::fputs(g_Console.c_str(), stderr);
        std::fprintf(stderr, "quellin-flip-sweep: the engine could not start\n");
        return 1;
    }
    // Build settings of an engine too old end the player; here the logged refusal is enough.
    SetBuildSettingsExitHook([](int) {});
    const int status = Sweep(sources, sweep);
    StopEngine();
    return status;
}
