#include "Runtime/Assets/Misc/BuildSettings.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
struct BuildSettingsScope
{
    BuildSettingsScope() : build(NewObject<BuildSettings>()) {}
    ~BuildSettingsScope() { Object::Destroy(build); }
    BuildSettings* operator->() const { return build; }
    BuildSettings* build;
};

Hash128 HashOfBytes(uint8_t first)
{
    Hash128 hash;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(hash.u64);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return hash;
}

StoredBytes& HashBytes(StoredBytes& g, uint8_t first)
{
    for (int i = 0; i < 16; ++i)
        g.U8(static_cast<uint8_t>(first + i));
    return g;
}

// Two scenes, the given class hashes (class id, first hash byte), one script hash, APIs 8 and 11.
std::vector<uint8_t> BuildRecord(bool bigEndian, const char* version = "5.5.0p2",
                                 const std::vector<std::pair<int32_t, uint8_t>>& classes = {{129, 0x10}})
{
    StoredBytes g(bigEndian);
    g.I32(2).Str("Assets/A/B.quellin").Str("Assets/C.quellin");
    g.I32(0).I32(1).Str("VRDevice");
    g.Bool(true).Bool(false).Bool(true).Bool(true).Bool(false).Bool(true).Bool(false).Align();
    g.Str(version).Str("token");
    g.I32(static_cast<int32_t>(classes.size()));
    for (const auto& entry : classes)
        HashBytes(g.I32(entry.first), entry.second);
    HashBytes(HashBytes(g.I32(1), 0x40), 0x80);
    g.I32(2).I32(8).I32(11);
    return g.bytes;
}

void FillLikeTheRecord(BuildSettings& build)
{
    build.m_Scenes = {"Assets/A/B.quellin", "Assets/C.quellin"};
    build.m_EnabledVRDevices = {"VRDevice"};
    build.m_HasSoftShadows = false;
    build.m_IsDebugBuild = false;
    build.m_Version = "5.5.0p2";
    build.m_AuthToken = "token";
    build.m_RuntimeClassHashes = {{TypeOf<PlayerSettings>(), HashOfBytes(0x10)}};
    build.m_ScriptHashes = {{HashOfBytes(0x40), HashOfBytes(0x80)}};
    build.m_GraphicsAPIs = {8, 11};
}

TEST(BuildSettings, RecordStreamsInBothByteOrders)
{
    BuildSettingsScope source;
    FillLikeTheRecord(*source.build);
    const std::vector<uint8_t> little = BuildRecord(false);
    EXPECT_EQ(FirstDifference(WriteBytes(*source.build), little), -1);

    for (bool swapped : {false, true})
    {
        BuildSettingsScope read;
        ASSERT_TRUE(ReadBytes(*read.build, BuildRecord(swapped), swapped)) << swapped;
        EXPECT_EQ(FirstDifference(WriteBytes(*read.build), little), -1) << swapped;
        EXPECT_EQ(read->GetRuntimeClassHash(TypeOf<PlayerSettings>()), HashOfBytes(0x10));
        EXPECT_EQ(read->GetScriptHash(HashOfBytes(0x40)), HashOfBytes(0x80));
    }
    EXPECT_TRUE(ExitRecorder::statuses.empty());
}

TEST(BuildSettings, ClassHashesAreSortedAndMappedToTypes)
{
    const std::vector<std::pair<int32_t, uint8_t>> classes = {
        {141, 0x01}, {129, 0x02}, {987654, 0x03}, {-1, 0x04}, {129, 0x00}};
    BuildSettingsScope read;
    ASSERT_TRUE(ReadBytes(*read.build, BuildRecord(false, "5.5.0p2", classes), false));
    const std::vector<BuildSettings::ClassHash>& table = read->m_RuntimeClassHashes;
    ASSERT_EQ(table.size(), 5u);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? std::less<const RTTI*>()(a.first, b.first) : a.second < b.second;
    }));
    const RTTI* unregistered = TypeManager::Get().GetUnregisteredType(987654);
    int nulls = 0, unknown = 0;
    for (const BuildSettings::ClassHash& entry : table)
    {
        nulls += entry.first == nullptr;
        unknown += entry.first == unregistered;
    }
    EXPECT_EQ(nulls, 1);
    EXPECT_EQ(unknown, 1);
    EXPECT_EQ(read->GetRuntimeClassHash(TypeOf<BuildSettings>()), HashOfBytes(0x01));
    EXPECT_EQ(read->GetRuntimeClassHash(unregistered), HashOfBytes(0x03));
    // A class the build did not list, and a script it did not list: the zero hash.
    EXPECT_EQ(read->GetRuntimeClassHash(TypeOf<GlobalGameManager>()), Hash128());
    EXPECT_EQ(read->GetScriptHash(HashOfBytes(0x41)), Hash128());
}

TEST(BuildSettings, SceneLookups)
{
    BuildSettingsScope build;
    build->m_Scenes = {"Assets/A/B.quellin", "Assets/C.quellin"};
    build->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    const std::pair<const char*, int> indices[] = {
        {"b", 0},
        {"A/B", 0},
        {"Assets/C.quellin", 1},
        {"c", 1},
        {"Assets/C", -1},
        {"C.quellin", -1},
        {"ASSETS/a/b.QUELLIN", 0},
        {"", -1},
        {"B.quellin/x", -1},
    };
    for (const auto& c : indices)
        EXPECT_EQ(build->GetSceneIndex(c.first), c.second) << c.first;

    // Names with dots, other extensions and none, and a component that only ends like the name.
    BuildSettingsScope more;
    more->m_Scenes = {"Assets/ab.quellin", "Assets/x.y.quellin", "Assets/E.QUELLIN",
                      "Assets/dir/noext",  "top.quellin",        "Assets/v.2/f"};
    const std::pair<const char*, int> names[] = {
        {"b", -1}, {"x.y", 1}, {"x", -1}, {"e", 2}, {"noext", 3}, {"top", 4}, {"f", 5}, {"2/f", -1}, {"y", -1},
    };
    for (const auto& c : names)
        EXPECT_EQ(more->GetSceneIndex(c.first), c.second) << c.first;

    EXPECT_EQ(build->GetLevelPathAt(1), "level1");
    EXPECT_EQ(build->GetLevelPathAt(2), "");
    EXPECT_EQ(build->GetLevelPathAt(-1), "");

    const std::pair<const char*, const char*> completions[] = {
        {"x/a", "Assets/x/a.quellin"},    {"ASSETS/a.QUELLIN", "ASSETS/a.QUELLIN"},
        {"Assets/b", "Assets/b.quellin"}, {"c.quellin", "Assets/c.quellin"},
        {"", "Assets/.quellin"},
    };
    for (const auto& c : completions)
        EXPECT_EQ(BuildSettings::CompleteScenePath(c.first), c.second) << c.first;
}

TEST(BuildSettings, DataOfAnOlderEngineCallsTheExitHook)
{
    struct Case
    {
        const char* version;
        bool incompatible;
    };
    const Case cases[] = {{"4.9.0", true}, {"5.0.0a1", false}, {"5.5.0p2", false}, {"1.6.0", true}};
    for (const Case& c : cases)
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::string(c.version) + (swapped ? " swapped" : ""));
            ExitRecorder::statuses.clear();
            LogRecorder log;
            BuildSettingsScope read;
            EXPECT_TRUE(ReadBytes(*read.build, BuildRecord(swapped, c.version), swapped));
            EXPECT_EQ(ExitRecorder::statuses, c.incompatible ? std::vector<int>{1} : std::vector<int>{});
            EXPECT_EQ(log.Count(kLogTypeError, "Incompatible build settings."), c.incompatible ? 1u : 0u);
            // The hook returned: the rest of the record was still read.
            EXPECT_EQ(read->m_GraphicsAPIs.size(), 2u);
        }

    // A stored layout without "m_Version" keeps the default 1.6.0.
    BuildSettingsScope source;
    FillLikeTheRecord(*source.build);
    TypeTree stored = TreeOf(*source.build);
    stored.SetName(stored.Root().FindByPath("m_Version"), "m_FormerVersion");
    ExitRecorder::statuses.clear();
    LogRecorder log;
    BuildSettingsScope read;
    EXPECT_TRUE(ReadThroughTree(*read.build, stored, WriteBytes(*source.build)));
    EXPECT_EQ(read->m_Version, "1.6.0");
    EXPECT_EQ(ExitRecorder::statuses, std::vector<int>{1});
    EXPECT_EQ(log.Count(kLogTypeError, "Incompatible build settings."), 1u);
    EXPECT_EQ(read->m_Scenes.size(), 2u);
    EXPECT_EQ(read->GetScriptHash(HashOfBytes(0x40)), HashOfBytes(0x80));
    ExitRecorder::statuses.clear();
}
} // namespace
