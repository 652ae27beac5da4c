#include "Runtime/Core/Utilities/PreferenceStore.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
class RecordingStore : public IPreferenceStore
{
public:
    EngineString GetString(const char* key, const char* defaultValue) override
    {
        auto found = values.find(key);
        return found != values.end() ? EngineString(found->second) : EngineString(defaultValue);
    }
    void SetString(const char* key, const char* value) override { values[key] = value; }

    std::map<std::string, std::string> values;
};

struct StoreScope
{
    explicit StoreScope(IPreferenceStore* store) { SetPreferenceStore(store); }
    ~StoreScope() { SetPreferenceStore(nullptr); }
};
}

TEST(PreferenceStore, BooleansAreExactlyYesOrNo)
{
    RecordingStore store;
    StoreScope scope(&store);
    struct Case
    {
        const char* stored; // null: absent
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        {"yes", false, true}, {"no", true, false}, {"Yes", false, false}, {"YES", true, true},
        {"", false, false},   {"1", true, true},   {nullptr, true, true}, {nullptr, false, false},
    };
    for (const Case& c : cases)
    {
        store.values.clear();
        if (c.stored)
            store.values["Audio.Mute"] = c.stored;
        EXPECT_EQ(GetPreferenceBool("Audio.Mute", c.defaultValue), c.expected) << (c.stored ? c.stored : "absent");
    }

    SetPreferenceBool("Audio.Mute", true);
    EXPECT_EQ(store.values["Audio.Mute"], "yes");
    SetPreferenceBool("Audio.Mute", false);
    EXPECT_EQ(store.values["Audio.Mute"], "no");
}

TEST(PreferenceStore, TheInMemoryStoreServesUntilOneIsInstalled)
{
    SetPreferenceStore(nullptr);
    SetPreferenceBool("Test.InMemory", true);
    EXPECT_TRUE(GetPreferenceBool("Test.InMemory", false));
    EXPECT_EQ(std::string(GetPreferenceStore().GetString("Test.Absent", "fallback").c_str()), "fallback");

    RecordingStore store;
    StoreScope scope(&store);
    EXPECT_FALSE(GetPreferenceBool("Test.InMemory", false));
    EXPECT_EQ(&GetPreferenceStore(), &store);
}
