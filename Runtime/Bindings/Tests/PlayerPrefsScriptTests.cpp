// QuellinEngine.PlayerPrefs from script, over the player preferences in a user-defaults file of
// the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/PreferencesTestFolder.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Exception.h"
#include "scriptrt/String.h"

using QuellinEngine::PlayerPrefs;
using QuellinEngine::PreferenceStoreException;
using scriptrt::Ref;

namespace
{
Ref<System::String> Text(const std::string& utf8)
{
    return System::String::FromUTF8(utf8.c_str());
}

std::string Utf8(const Ref<System::String>& s)
{
    return s ? s->ToUTF8() : std::string("<null>");
}

class PlayerPrefsScript : public PreferencesTestFolder
{
};

bool RefuseInt(ScriptingStringPtr, int32_t)
{
    return false;
}
bool RefuseFloat(ScriptingStringPtr, float)
{
    return false;
}
bool RefuseString(ScriptingStringPtr, ScriptingStringPtr)
{
    return false;
}

template<class F>
bool ThrowsPreferenceStoreException(F f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<PreferenceStoreException>)
    {
        return true;
    }
    return false;
}
} // namespace

TEST_F(PlayerPrefsScript, ValueKindsStayApart)
{
    PlayerPrefs::SetInt("kind"_s, 5);
    EXPECT_EQ(0.0f, PlayerPrefs::GetFloat("kind"_s));
    EXPECT_EQ("", Utf8(PlayerPrefs::GetString("kind"_s)));
    EXPECT_TRUE(PlayerPrefs::HasKey("kind"_s));
    EXPECT_EQ(5, PlayerPrefs::GetInt("kind"_s));

    PlayerPrefs::SetFloat("kind"_s, 2.5f);
    EXPECT_EQ(7, PlayerPrefs::GetInt("kind"_s, 7));
    EXPECT_EQ(2.5f, PlayerPrefs::GetFloat("kind"_s, 1.0f));

    PlayerPrefs::SetString("kind"_s, "12"_s);
    EXPECT_EQ(9, PlayerPrefs::GetInt("kind"_s, 9));
    PlayerPrefs::SetInt("kind"_s, 3); // replaces the text
    EXPECT_EQ("fallback", Utf8(PlayerPrefs::GetString("kind"_s, "fallback"_s)));

    EXPECT_EQ(0, PlayerPrefs::GetInt("missing"_s));
    EXPECT_EQ(0.0f, PlayerPrefs::GetFloat("missing"_s));
    EXPECT_EQ("", Utf8(PlayerPrefs::GetString("missing"_s)));
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"_s));
}

TEST_F(PlayerPrefsScript, KeysNullsAndDeletion)
{
    PlayerPrefs::SetInt("a@b"_s, 11);
    EXPECT_EQ(11, PlayerPrefs::GetInt("a_b"_s));
    PlayerPrefs::DeleteKey("a_b"_s);
    EXPECT_FALSE(PlayerPrefs::HasKey("a@b"_s));
    PlayerPrefs::DeleteKey("never-written"_s); // nothing to remove, nothing happens

    // A null default or value counts as the empty text; a null key as the empty key.
    EXPECT_EQ("", Utf8(PlayerPrefs::GetString("missing"_s, nullptr)));
    PlayerPrefs::SetString("nullValue"_s, nullptr);
    EXPECT_TRUE(PlayerPrefs::HasKey("nullValue"_s));
    EXPECT_EQ("", Utf8(PlayerPrefs::GetString("nullValue"_s, "x"_s)));
    PlayerPrefs::SetInt(nullptr, 4);
    EXPECT_EQ(4, PlayerPrefs::GetInt(""_s));
    EXPECT_EQ(PlayerPrefs::HasKey(""_s), PlayerPrefs::HasKey(nullptr));

    PlayerPrefs::SetInt("@@@"_s, 1);
    EXPECT_EQ(1, PlayerPrefs::GetInt("___"_s));

    PlayerPrefs::SetInt("one"_s, 1);
    PlayerPrefs::SetFloat("two"_s, 2.0f);
    PlayerPrefs::SetString("three"_s, "3"_s);
    PlayerPrefs::DeleteAll();
    for (const char* key : {"one", "two", "three", "@@@", "", "nullValue"})
        EXPECT_FALSE(PlayerPrefs::HasKey(Text(key))) << key;
}

TEST_F(PlayerPrefsScript, SavedValuesComeBackFromTheFile)
{
    const std::string bigKey(100 * 1024, 'k');
    const std::string bigValue(100 * 1024, 'v');
    PlayerPrefs::SetInt("score"_s, -12);
    PlayerPrefs::SetFloat("volume"_s, 0.25f);
    PlayerPrefs::SetString("name"_s, Text("Hafenmeister \xE2\x9A\x93"));
    PlayerPrefs::SetString(Text(bigKey), Text(bigValue));
    // A lone surrogate cannot become UTF-8: the text arrives as something the file can hold.
    PlayerPrefs::SetString(u"bad\xD800"_s, u"\xDC00value"_s);
    SaveAndReload();
    EXPECT_EQ(-12, PlayerPrefs::GetInt("score"_s));
    EXPECT_EQ(0.25f, PlayerPrefs::GetFloat("volume"_s));
    EXPECT_EQ("Hafenmeister \xE2\x9A\x93", Utf8(PlayerPrefs::GetString("name"_s)));
    EXPECT_EQ(bigValue, Utf8(PlayerPrefs::GetString(Text(bigKey))));
    PlayerPrefs::GetString(u"bad\xD800"_s); // whatever it reads, it reads without harm
    EXPECT_TRUE(std::filesystem::exists(PreferencesFile()));
    EXPECT_FALSE(std::filesystem::exists(PreferencesFile() + ".unreadable"));
}

TEST_F(PlayerPrefsScript, ARefusedSetterThrows)
{
    // The stubs resolve their natives once per process; a fresh process (the death-test child)
    // is the only place where the refusing natives registered here are the ones they find.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RegisterInternalCall("QuellinEngine.PlayerPrefs::TrySetInt", &RefuseInt);
            RegisterInternalCall("QuellinEngine.PlayerPrefs::TrySetFloat", &RefuseFloat);
            RegisterInternalCall("QuellinEngine.PlayerPrefs::TrySetSetString", &RefuseString);
            const bool all = ThrowsPreferenceStoreException([] { PlayerPrefs::SetInt("k"_s, 1); }) &&
                             ThrowsPreferenceStoreException([] { PlayerPrefs::SetFloat("k"_s, 1.0f); }) &&
                             ThrowsPreferenceStoreException([] { PlayerPrefs::SetString("k"_s, "v"_s); }) &&
                             !PlayerPrefs::HasKey("k"_s);
            std::fflush(nullptr);
            _exit(all ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
