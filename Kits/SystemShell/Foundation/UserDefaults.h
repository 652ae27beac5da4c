#pragma once
// User defaults: the application's persistent key-value preferences, searched in three
// domains in this order:
//   1. the argument domain: "-Key value" pairs of the command line (they override, and are
//      never saved). A value that is itself a property list ("<integer>5</integer>") is that
//      object, anything else a string. A switch followed by another switch has no value.
//   2. the persistent domain: the property list
//      <container>/Library/Preferences/<CFBundleIdentifier>.plist (Container.h, Bundle.h),
//      read in either form. It is saved as XML, or in the binary form when a value holds what
//      XML cannot carry (text with control characters, a date outside years 1-9999; see
//      PropertyList.h), so every value comes back as it was set.
//   3. the registration domain: registerDefaults, and "AppleLanguages" from LANGUAGE, else
//      LANG (encoding and modifier dropped, "_" to "-", "C" and "POSIX" to "en").
// Writes and removals touch only the persistent domain. synchronize writes the file
// atomically (temporary file, flush, rename) and only when something changed; when nothing
// changed it picks up a file another process saved since. Each change posts
// kUserDefaultsDidChangeNotification (object: the defaults) after the change is made.
//
//     plat::UserDefaults& defaults = plat::UserDefaults::standardUserDefaults();
//     defaults.setInteger("HighScore", 1200);
//     int64_t best = defaults.integerForKey("HighScore");
//     defaults.synchronize();
//
// A preferences file that cannot be read (truncated, not a property list, too deep, not a
// dictionary) is logged once and moved aside to "<file>.unreadable" (or ".unreadable-N"), so
// the next save never overwrites it; if it cannot be moved, saving stays off for that file.
// Keys must be UTF-8; values must be property lists (no null inside, at most
// PropertyList::kMaximumDepth deep): anything else is refused with a log line.
// Every access takes the defaults' mutex: any thread may read, write and synchronize.

#include "Kits/SystemShell/Foundation/Value.h"

#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace plat
{
inline constexpr const char* kUserDefaultsDidChangeNotification = "NSUserDefaultsDidChangeNotification";

class UserDefaults
{
public:
    // The application's defaults, made on first use from the container, the main bundle, the
    // process arguments and the environment.
    static UserDefaults& standardUserDefaults();
    // Saves the standard defaults' pending changes and lets the next standardUserDefaults()
    // make them afresh (tests; after the container or bundle changed). References to the old
    // object stay valid.
    static void resetStandardUserDefaults();
    // <preferences folder>/<CFBundleIdentifier>.plist, or the executable's name instead of a
    // missing or unusable identifier (said once). Empty when there is no preferences folder.
    static std::string standardPersistentPath();

    // "AppleLanguages" as the environment gives it (never empty: "en" when nothing says).
    static std::vector<std::string> languagesFromEnvironment(const char* languageVariable, const char* langVariable);
    // The argument domain of a command line (argv[0] first, skipped).
    static Value::Dictionary argumentDomainFromArguments(const std::vector<std::string>& arguments);

    // An empty path keeps the persistent domain in memory only (synchronize then fails).
    UserDefaults(std::string persistentPath, std::vector<std::string> arguments, std::vector<std::string> languages);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The object of the first domain that holds the key; null when none does.
    Value objectForKey(std::string_view key) const;
    // Conversions as the platform makes them: numbers and numeric strings for the number
    // reads ("YES"/"true"/non-zero for booleans); strings and numbers for stringForKey.
    std::string stringForKey(std::string_view key) const;
    int64_t integerForKey(std::string_view key) const;
    float floatForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    // The object when it has that type, else null.
    Value arrayForKey(std::string_view key) const;
    Value dictionaryForKey(std::string_view key) const;
    Value dataForKey(std::string_view key) const;

    // A null value removes the key. False (with a log line) when the key or value is refused.
    bool setObject(std::string_view key, const Value& value);
    void setInteger(std::string_view key, int64_t value);
    void setFloat(std::string_view key, float value);
    void setDouble(std::string_view key, double value);
    void setBool(std::string_view key, bool value);
    void removeObjectForKey(std::string_view key);

    // Adds the dictionary's entries to the registration domain (later calls win).
    void registerDefaults(const Value& dictionary);

    // All three domains merged (arguments over persistent over registration).
    Value dictionaryRepresentation() const;
    // The persistent domain alone.
    Value persistentDomain() const;

    // Writes the persistent domain when it changed; true when the file holds it afterwards.
    bool synchronize();
    bool hasUnsavedChanges() const;
    const std::string& persistentPath() const { return m_Path; }

private:
    struct StringHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    using Domain = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

    struct FileIdentity
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    // Callers hold m_Lock.
    void loadPersistentLocked();
    const Value* findLocked(std::string_view key) const;
    FileIdentity currentIdentity() const;
    void postChange();

    const std::string m_Path;
    mutable std::mutex m_Lock;
    std::mutex m_SaveLock; // one save at a time, so files land in the order of their snapshots
    Domain m_Arguments;
    Domain m_Persistent;
    Domain m_Registration;
    bool m_Dirty = false;
    bool m_SaveBlocked = false;
    bool m_SaveFailureLogged = false;
    FileIdentity m_Identity;
};
} // namespace plat
