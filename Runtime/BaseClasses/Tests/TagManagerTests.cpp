#include "Runtime/BaseClasses/TagManager.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
typedef std::vector<std::pair<std::string, uint32_t>> StoredSortingLayers;

// Reads stored fields by name, like the type-tree read: an absent field is left alone and
// reported through DidReadLastProperty.
class FakeReadTransfer
{
public:
    std::map<std::string, std::vector<std::string>> stringArrays;
    std::map<std::string, std::string> strings;
    std::map<std::string, StoredSortingLayers> sortingLayers;
    int storedVersion = 2;
    std::vector<std::string> visited;

    bool IsReading() const { return true; }
    uint32_t GetFlags() const { return 1; }
    void SetVersion(int version) { EXPECT_EQ(version, 2); }
    bool IsOldVersion(int version) const { return storedVersion == version; }
    bool DidReadLastProperty() const { return m_Found; }

    void Transfer(dynamic_array<EngineString>& value, const char* name)
    {
        visited.push_back(name);
        auto found = stringArrays.find(name);
        m_Found = found != stringArrays.end();
        if (!m_Found)
            return;
        value.clear();
        for (const std::string& text : found->second)
            value.push_back(EngineString(text));
    }
    void Transfer(EngineString& value, const char* name)
    {
        visited.push_back(name);
        auto found = strings.find(name);
        m_Found = found != strings.end();
        if (m_Found)
            value = found->second;
    }
    void Transfer(dynamic_array<SortingLayerEntry>& value, const char* name)
    {
        visited.push_back(name);
        auto found = sortingLayers.find(name);
        m_Found = found != sortingLayers.end();
        if (!m_Found)
            return;
        value.clear();
        for (const auto& stored : found->second)
        {
            SortingLayerEntry entry;
            entry.name = stored.first;
            entry.uniqueID = stored.second;
            value.push_back(entry);
        }
    }

private:
    bool m_Found = false;
};

// Records what a write hands over, field by field.
class FakeWriteTransfer
{
public:
    explicit FakeWriteTransfer(uint32_t flags) : m_Flags(flags) {}

    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> stringArrays;
    StoredSortingLayers sortingLayers;

    bool IsReading() const { return false; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetVersion(int version) { EXPECT_EQ(version, 2); }
    // Every kind answers the reading questions; a writer as for the current version.
    bool IsOldVersion(int) const { return false; }
    bool DidReadLastProperty() const { return true; }

    void Transfer(EngineString& value, const char* name) { order.push_back(name); }

    void Transfer(dynamic_array<EngineString>& value, const char* name)
    {
        order.push_back(name);
        for (const EngineString& text : value)
            stringArrays[name].push_back(text.c_str());
    }
    void Transfer(dynamic_array<SortingLayerEntry>& value, const char* name)
    {
        order.push_back(name);
        for (const SortingLayerEntry& entry : value)
            sortingLayers.push_back({entry.name.c_str(), entry.uniqueID});
    }

private:
    uint32_t m_Flags;
};

class TagManagerScope
{
public:
    TagManagerScope()
        : tags(static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault)))
    {
    }
    ~TagManagerScope() { Object::Destroy(tags); }

    TagManager* tags;
};

std::vector<std::string> Messages(const LogCapture& capture)
{
    std::vector<std::string> messages;
    for (const auto& callback : capture.callbacks)
        messages.push_back(callback.message);
    return messages;
}

TEST(TagManager, DefaultsNameTheBuiltInTagsAndLayers)
{
    LogCapture capture;
    TagManagerScope scope;
    TagManager& tags = *scope.tags;
    EXPECT_TRUE(capture.callbacks.empty());

    EXPECT_EQ(tags.StringToTag("Player"), 6);
    EXPECT_EQ(tags.StringToTag("MainCamera"), 5);
    EXPECT_EQ(tags.StringToTag("GameController"), 7);
    EXPECT_EQ(tags.StringToTag("Enemy"), -1);
    EXPECT_EQ(tags.TagToString(0), "Untagged");
    EXPECT_EQ(tags.TagToString(4), "");
    EXPECT_EQ(tags.StringToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(tags.StringToLayer("UI"), 5);
    EXPECT_EQ(tags.StringToLayer("Water"), 4);
    EXPECT_EQ(tags.StringToLayer(""), -1);
    EXPECT_EQ(tags.LayerToString(4), "Water");
    ASSERT_EQ(tags.GetSortingLayers().size(), 1u);
    EXPECT_EQ(tags.GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(tags.GetSortingLayers()[0].uniqueID, 0u);
}

TEST(TagManager, LayerIndexOutsideZeroTo31IsRefused)
{
    TagManagerScope scope;
    const struct
    {
        int32_t index;
        const char* name;
        bool logged;
    } kCases[] = {{32, "", true}, {-1, "", true}, {3, "", false}, {31, "", false}, {1, "TransparentFX", false}};
    for (const auto& c : kCases)
    {
        LogCapture capture;
        EXPECT_EQ(scope.tags->LayerToString(c.index), c.name) << c.index;
        if (c.logged)
        {
            ASSERT_EQ(capture.callbacks.size(), 1u) << c.index;
            EXPECT_EQ(capture.callbacks[0].message, "Layer index out of bounds");
            EXPECT_EQ(capture.callbacks[0].type, kLogTypeError);
        }
        else
        {
            EXPECT_TRUE(capture.callbacks.empty()) << c.index;
        }
    }
}

TEST(TagManager, DuplicateRegistrationsKeepTheFirstMappingAndAreLogged)
{
    TagManagerScope scope;
    TagManager& tags = *scope.tags;
    LogCapture capture;
    tags.RegisterDefaultTag(6, "Hero");    // number taken
    tags.RegisterDefaultLayer(4, "Sea");   // index taken
    tags.RegisterDefaultLayer(9, "Water"); // name taken; the index still gets it
    EXPECT_EQ(Messages(capture),
              (std::vector<std::string>{"Default GameObject Tag for name: Hero already registered",
                                        "Default GameObject BitMask for name: Sea already registered",
                                        "Default GameObject BitMask: Water already registered"}));
    EXPECT_EQ(capture.callbacks[0].type, kLogTypeLog);
    EXPECT_EQ(tags.TagToString(6), "Player");
    EXPECT_EQ(tags.StringToTag("Hero"), 6);
    EXPECT_EQ(tags.LayerToString(4), "Water");
    EXPECT_EQ(tags.StringToLayer("Sea"), 4);
    EXPECT_EQ(tags.StringToLayer("Water"), 4);
    EXPECT_EQ(tags.LayerToString(9), "Water");
}

TEST(TagManager, SortingLayerValuesCountFromTheDefaultLayer)
{
    TagManagerScope scope;
    TagManager& tags = *scope.tags;
    FakeReadTransfer read;
    read.sortingLayers["m_SortingLayers"] = {{"Sky", 7}, {"Default", 0}, {"", 9}};
    tags.Transfer(read);

    EXPECT_EQ(tags.GetDefaultSortingLayerIndex(), 1);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(7), -1);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(0), 0);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(9), 1);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(8), 0);
    EXPECT_TRUE(tags.IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(tags.IsSortingLayerUniqueIDValid(9));
    EXPECT_FALSE(tags.IsSortingLayerUniqueIDValid(8));
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromName("Sky"), 7u);
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromName("Sk"), 0u);
    // An empty name never finds the entry that has one.
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromName(""), 0u);
}

TEST(TagManager, ReadingSortingLayersWithoutTheDefaultPutsItInFront)
{
    TagManagerScope scope;
    TagManager& tags = *scope.tags;
    FakeReadTransfer read;
    read.sortingLayers["m_SortingLayers"] = {{"Sea", 3}, {"Sky", 4}};
    tags.Transfer(read);

    ASSERT_EQ(tags.GetSortingLayers().size(), 3u);
    EXPECT_EQ(tags.GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(tags.GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(3), 1);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(4), 2);
}

TEST(TagManager, ReadingUserTagsNumbersThemFrom20000)
{
    TagManagerScope scope;
    TagManager& tags = *scope.tags;
    FakeReadTransfer read;
    read.stringArrays["tags"] = {"Enemy", "Player", "Mine"};
    LogCapture capture;
    tags.Transfer(read);

    EXPECT_EQ(read.visited, (std::vector<std::string>{"tags", "layers", "m_SortingLayers"}));
    EXPECT_EQ(tags.StringToTag("Enemy"), 20000);
    EXPECT_EQ(tags.StringToTag("Mine"), 20002);
    // A stored tag with a built-in name keeps the built-in number; its own number maps to it.
    EXPECT_EQ(Messages(capture), (std::vector<std::string>{"Default GameObject Tag: Player already registered"}));
    EXPECT_EQ(tags.StringToTag("Player"), 6);
    EXPECT_EQ(tags.TagToString(20001), "Player");
}

TEST(TagManager, ReadingLayersTakesOnlyTheUserLayers)
{
    TagManagerScope scope;
    TagManager& tags = *scope.tags;
    FakeReadTransfer read;
    std::vector<std::string> layers(34);
    layers[0] = "Ground"; // built-in names stay
    layers[3] = "Decks";
    layers[8] = "Ships";
    layers[31] = "Shells";
    layers[32] = "Beyond"; // past the 32 layers
    read.stringArrays["layers"] = layers;
    LogCapture capture;
    tags.Transfer(read);

    EXPECT_EQ(tags.LayerToString(0), "Default");
    EXPECT_EQ(tags.LayerToString(3), "");
    EXPECT_EQ(tags.StringToLayer("Decks"), -1);
    EXPECT_EQ(tags.StringToLayer("Ships"), 8);
    EXPECT_EQ(tags.StringToLayer("Shells"), 31);
    EXPECT_EQ(tags.StringToLayer("Beyond"), -1);
    // Layer 9 is the first unnamed user layer read, so it owns the empty name.
    EXPECT_EQ(tags.StringToLayer(""), 9);
    EXPECT_TRUE(capture.callbacks.empty());
}

TEST(TagManager, ReadingStartsFromTheDefaults)
{
    TagManagerScope scope;
    TagManager& tags = *scope.tags;
    FakeReadTransfer first;
    first.stringArrays["tags"] = {"Enemy"};
    first.stringArrays["layers"] = std::vector<std::string>(10, "");
    first.stringArrays["layers"][8] = "Ships";
    tags.Transfer(first);

    FakeReadTransfer absent; // no stored fields at all
    tags.Transfer(absent);
    EXPECT_EQ(tags.StringToTag("Enemy"), -1);
    EXPECT_EQ(tags.LayerToString(8), "");
    EXPECT_EQ(tags.StringToTag("Player"), 6);
    EXPECT_EQ(tags.GetSortingLayers().size(), 1u);
}

TEST(TagManager, ReadingVersion1TakesOneFieldPerUserLayer)
{
    TagManagerScope scope;
    TagManager& tags = *scope.tags;
    FakeReadTransfer read;
    read.storedVersion = 1;
    read.strings["Builtin Layer 3"] = "Decks";
    read.strings["User Layer 8"] = "Ships";
    read.strings["User Layer 31"] = "Shells";
    tags.Transfer(read);

    ASSERT_EQ(read.visited.size(), 34u);
    EXPECT_EQ(read.visited[1], "Builtin Layer 0");
    EXPECT_EQ(read.visited[9], "User Layer 8");
    EXPECT_EQ(tags.LayerToString(3), "");
    EXPECT_EQ(tags.StringToLayer("Ships"), 8);
    EXPECT_EQ(tags.StringToLayer("Shells"), 31);
    EXPECT_EQ(tags.StringToLayer(""), -1); // absent fields register nothing
}

TEST(TagManager, WritingListsUserTagsLayersAndSortingLayers)
{
    TagManagerScope scope;
    TagManager& tags = *scope.tags;
    FakeReadTransfer read;
    read.stringArrays["tags"] = {"Enemy", "", "Mine"};
    read.sortingLayers["m_SortingLayers"] = {{"Sky", 7}, {"Default", 0}};
    tags.Transfer(read);
    tags.RegisterDefaultTag(30001, "Beyond"); // outside the stored range

    FakeWriteTransfer plain(0);
    tags.Transfer(plain);
    EXPECT_EQ(plain.order, (std::vector<std::string>{"tags", "layers", "m_SortingLayers"}));
    EXPECT_EQ(plain.stringArrays["tags"], (std::vector<std::string>{"Enemy", "", "Mine"}));
    ASSERT_EQ(plain.stringArrays["layers"].size(), 32u);
    EXPECT_EQ(plain.stringArrays["layers"][2], "Ignore Raycast");
    EXPECT_EQ(plain.sortingLayers, (StoredSortingLayers{{"Sky", 7}, {"Default", 0}}));

    FakeWriteTransfer toFile(1); // a serialized file leaves unnamed tags out
    tags.Transfer(toFile);
    EXPECT_EQ(toFile.stringArrays["tags"], (std::vector<std::string>{"Enemy", "Mine"}));
}
}
