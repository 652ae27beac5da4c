#include "Kits/SystemShell/Foundation/UserDefaults.h"

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/PropertyList.h"
#include "Kits/SystemShell/Foundation/Utf8.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace plat
{
namespace
{
const char* const kLanguagesKey = "AppleLanguages";

std::mutex s_StandardLock;
std::atomic<UserDefaults*> s_Standard{nullptr};
// Replaced standard defaults stay alive for the whole process: other threads (and other static
// destructors) may still hold references. The list itself is never destroyed, so the objects stay
// reachable instead of being lost when static destructors run.
std::vector<UserDefaults*>& s_Retired = *new std::vector<UserDefaults*>();
std::atomic<bool> s_SaidIdentifierMissing{false};
std::atomic<bool> s_SaidNoFolder{false};

bool IsNegativeNumber(const std::string& text)
{
    if (text.size() < 2 || text[0] != '-')
        return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

Value ArgumentValue(const std::string& text)
{
    if (!text.empty() && text[0] == '<')
    {
        Value parsed;
        if (PropertyList::read(text, parsed, nullptr))
            return parsed;
    }
    return Value::string(text);
}

bool UsableIdentifier(const std::string& identifier)
{
    return !identifier.empty() && identifier != "." && identifier != ".." && identifier.find('/') == std::string::npos;
}

// Leading number of a string as the platform reads it ("12abc" is 12, "abc" is 0).
double LeadingNumber(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Standard defaults and domain helpers
// ---------------------------------------------------------------------------------------------

std::string UserDefaults::standardPersistentPath()
{
    const std::string folder = Container::preferencesPath();
    if (folder.empty())
        return std::string();
    std::string name = Bundle::mainBundle()->bundleIdentifier();
    if (!UsableIdentifier(name))
    {
        const bool wasMissing = name.empty();
        name = ProcessInfo::processName();
        if (name.empty())
            name = "quellin";
        if (!s_SaidIdentifierMissing.exchange(true))
        {
            Log(LogLevel::Warning, "The main bundle %s; preferences are kept under the executable's name in '%s'",
                wasMissing ? "has no CFBundleIdentifier" : "has a CFBundleIdentifier that cannot name a file",
                AppendPath(folder, name + ".plist").c_str());
        }
    }
    return AppendPath(folder, name + ".plist");
}

UserDefaults& UserDefaults::standardUserDefaults()
{
    if (UserDefaults* defaults = s_Standard.load(std::memory_order_acquire))
        return *defaults;
    std::lock_guard<std::mutex> guard(s_StandardLock);
    if (UserDefaults* defaults = s_Standard.load(std::memory_order_acquire))
        return *defaults;
    std::string path = standardPersistentPath();
    if (path.empty() && !s_SaidNoFolder.exchange(true))
        Log(LogLevel::Warning,
            "There is no preferences folder (no container and no HOME); preferences will not be saved");
    const std::string language = ProcessInfo::environment("LANGUAGE");
    const std::string lang = ProcessInfo::environment("LANG");
    auto* defaults = new UserDefaults(std::move(path), ProcessInfo::arguments(),
                                      languagesFromEnvironment(language.c_str(), lang.c_str()));
    s_Standard.store(defaults, std::memory_order_release);
    return *defaults;
}

void UserDefaults::resetStandardUserDefaults()
{
    std::lock_guard<std::mutex> guard(s_StandardLock);
    UserDefaults* old = s_Standard.exchange(nullptr);
    if (!old)
        return;
    old->synchronize();
    s_Retired.push_back(old);
}

std::vector<std::string> UserDefaults::languagesFromEnvironment(const char* languageVariable, const char* langVariable)
{
    std::vector<std::string> sources;
    if (languageVariable && languageVariable[0])
    {
        std::string_view list(languageVariable);
        while (!list.empty())
        {
            const size_t colon = list.find(':');
            sources.emplace_back(list.substr(0, colon));
            if (colon == std::string_view::npos)
                break;
            list.remove_prefix(colon + 1);
        }
    }
    else if (langVariable && langVariable[0])
        sources.emplace_back(langVariable);

    std::vector<std::string> languages;
    for (std::string entry : sources)
    {
        entry = entry.substr(0, entry.find_first_of(".@"));
        if (entry == "C" || entry == "POSIX")
            entry = "en";
        for (char& c : entry)
            if (c == '_')
                c = '-';
        if (entry.empty() || !IsValidUtf8(entry))
            continue;
        bool seen = false;
        for (const std::string& existing : languages)
            seen = seen || existing == entry;
        if (!seen)
            languages.push_back(entry);
    }
    if (languages.empty())
        languages.push_back("en");
    return languages;
}

Value::Dictionary UserDefaults::argumentDomainFromArguments(const std::vector<std::string>& arguments)
{
    Value::Dictionary domain;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-')
            continue;
        if (i + 1 >= arguments.size())
            break;
        const std::string& next = arguments[i + 1];
        if (!next.empty() && next[0] == '-' && !IsNegativeNumber(next))
            continue; // a switch without a value
        const std::string key = argument.substr(1);
        if (IsValidUtf8(key))
            domain[key] = ArgumentValue(next);
        ++i;
    }
    return domain;
}

// ---------------------------------------------------------------------------------------------
// Construction and loading
// ---------------------------------------------------------------------------------------------

UserDefaults::UserDefaults(std::string persistentPath, std::vector<std::string> arguments,
                           std::vector<std::string> languages)
    : m_Path(std::move(persistentPath))
{
    for (auto& entry : argumentDomainFromArguments(arguments))
        m_Arguments.emplace(entry.first, entry.second);
    Value::Array languageValues;
    for (const std::string& language : languages)
        languageValues.push_back(Value::string(language));
    m_Registration.emplace(kLanguagesKey, Value::array(std::move(languageValues)));
    std::lock_guard<std::mutex> guard(m_Lock);
    loadPersistentLocked();
}

UserDefaults::FileIdentity UserDefaults::currentIdentity() const
{
    FileIdentity identity;
    struct stat info;
    if (m_Path.empty() || stat(m_Path.c_str(), &info) != 0)
        return identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modifiedNanoseconds = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return identity;
}

void UserDefaults::loadPersistentLocked()
{
    m_Identity = currentIdentity();
    if (m_Path.empty())
        return;
    Value loaded;
    std::string error;
    bool missing = false;
    bool readable = PropertyList::readFile(m_Path, loaded, &error, &missing);
    if (missing)
    {
        m_Persistent.clear();
        return;
    }
    if (readable && !loaded.isDictionary())
    {
        readable = false;
        error = "its top object is not a dictionary";
    }
    if (readable)
    {
        m_Persistent.clear();
        for (const auto& entry : loaded.dictionaryValue())
            m_Persistent.emplace(entry.first, entry.second);
        return;
    }

    // Keep the unreadable file for whoever wants to look at it; never save over it.
    FileOperations& ops = GetFileOperations();
    std::string aside = m_Path + ".unreadable";
    for (int n = 2; FileExists(aside) && n < 1000; ++n)
        aside = m_Path + ".unreadable-" + std::to_string(n);
    if (ops.rename(m_Path.c_str(), aside.c_str()) == 0)
    {
        Log(LogLevel::Error,
            "Preferences file '%s' cannot be read (%s); moved it aside to '%s' and starting without it", m_Path.c_str(),
            error.c_str(), aside.c_str());
        m_Identity = currentIdentity();
        // What is in memory was never in a readable file: the next save writes it.
        m_Dirty = !m_Persistent.empty();
    }
    else
    {
        Log(LogLevel::Error,
            "Preferences file '%s' cannot be read (%s) and cannot be moved aside (%s); preferences will not be saved "
            "over it",
            m_Path.c_str(), error.c_str(), std::strerror(errno));
        m_SaveBlocked = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------------------------

const Value* UserDefaults::findLocked(std::string_view key) const
{
    if (!m_Arguments.empty())
    {
        auto found = m_Arguments.find(key);
        if (found != m_Arguments.end())
            return &found->second;
    }
    auto found = m_Persistent.find(key);
    if (found != m_Persistent.end())
        return &found->second;
    found = m_Registration.find(key);
    if (found != m_Registration.end())
        return &found->second;
    return nullptr;
}

Value UserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const Value* value = findLocked(key);
    return value ? *value : Value();
}

std::string UserDefaults::stringForKey(std::string_view key) const
{
    const Value value = objectForKey(key);
    if (value.isString())
        return value.stringValue();
    if (value.isNumber())
        return value.description();
    return std::string();
}

int64_t UserDefaults::integerForKey(std::string_view key) const
{
    const Value value = objectForKey(key);
    if (value.isNumber())
        return value.longLongValue();
    if (value.isString())
        return Value::numberWithDouble(LeadingNumber(value.stringValue())).longLongValue();
    return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const
{
    const Value value = objectForKey(key);
    if (value.isNumber())
        return value.doubleValue();
    if (value.isString())
        return LeadingNumber(value.stringValue());
    return 0.0;
}

float UserDefaults::floatForKey(std::string_view key) const
{
    return static_cast<float>(doubleForKey(key));
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    const Value value = objectForKey(key);
    if (value.isNumber())
        return value.boolValue();
    if (value.isString())
    {
        const std::string& text = value.stringValue();
        if (text == "YES" || text == "yes" || text == "true" || text == "TRUE")
            return true;
        return LeadingNumber(text) != 0.0;
    }
    return false;
}

Value UserDefaults::arrayForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    return value.isArray() ? value : Value();
}

Value UserDefaults::dictionaryForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    return value.isDictionary() ? value : Value();
}

Value UserDefaults::dataForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    return value.isData() ? value : Value();
}

Value UserDefaults::dictionaryRepresentation() const
{
    Value::Dictionary merged;
    std::lock_guard<std::mutex> guard(m_Lock);
    for (const Domain* domain : {&m_Registration, &m_Persistent, &m_Arguments})
        for (const auto& entry : *domain)
            merged[entry.first] = entry.second;
    return Value::dictionary(std::move(merged));
}

Value UserDefaults::persistentDomain() const
{
    Value::Dictionary entries;
    std::lock_guard<std::mutex> guard(m_Lock);
    for (const auto& entry : m_Persistent)
        entries.emplace(entry.first, entry.second);
    return Value::dictionary(std::move(entries));
}

bool UserDefaults::hasUnsavedChanges() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Dirty;
}

// ---------------------------------------------------------------------------------------------
// Writes
// ---------------------------------------------------------------------------------------------

void UserDefaults::postChange()
{
    NotificationCenter::defaultCenter().post(kUserDefaultsDidChangeNotification, this);
}

bool UserDefaults::setObject(std::string_view key, const Value& value)
{
    if (!IsValidUtf8(key))
    {
        Log(LogLevel::Error, "User defaults: a key that is not UTF-8 text was refused");
        return false;
    }
    if (value.isNull())
    {
        removeObjectForKey(key);
        return true;
    }
    if (!value.isPropertyList(PropertyList::kMaximumDepth))
    {
        Log(LogLevel::Error,
            "User defaults: the value for '%.*s' was refused: it holds a null object or is nested more than %d levels "
            "deep",
            static_cast<int>(key.size()), key.data(), PropertyList::kMaximumDepth);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto found = m_Persistent.find(key);
        if (found == m_Persistent.end())
            m_Persistent.emplace(std::string(key), value);
        else if (found->second == value)
            return true;
        else
            found->second = value;
        m_Dirty = true;
    }
    postChange();
    return true;
}

void UserDefaults::setInteger(std::string_view key, int64_t value)
{
    setObject(key, Value::numberWithLongLong(value));
}

void UserDefaults::setFloat(std::string_view key, float value)
{
    setObject(key, Value::numberWithFloat(value));
}

void UserDefaults::setDouble(std::string_view key, double value)
{
    setObject(key, Value::numberWithDouble(value));
}

void UserDefaults::setBool(std::string_view key, bool value)
{
    setObject(key, Value::numberWithBool(value));
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto found = m_Persistent.find(key);
        if (found == m_Persistent.end())
            return;
        m_Persistent.erase(found);
        m_Dirty = true;
    }
    postChange();
}

void UserDefaults::registerDefaults(const Value& dictionary)
{
    if (!dictionary.isDictionary())
        return;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (const auto& entry : dictionary.dictionaryValue())
            m_Registration[entry.first] = entry.second;
    }
    postChange();
}

// ---------------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------------

bool UserDefaults::synchronize()
{
    std::lock_guard<std::mutex> saving(m_SaveLock);
    Value snapshot;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Path.empty())
            return false;
        if (m_SaveBlocked)
        {
            if (!m_SaveFailureLogged)
                Log(LogLevel::Error, "Preferences are not saved: '%s' could not be read and is kept as it is",
                    m_Path.c_str());
            m_SaveFailureLogged = true;
            return false;
        }
        if (!m_Dirty)
        {
            // Another process may have saved since: take its file.
            if (!(currentIdentity() == m_Identity))
            {
                loadPersistentLocked();
                return !m_SaveBlocked;
            }
            return true;
        }
        Value::Dictionary entries;
        for (const auto& entry : m_Persistent)
            entries.emplace(entry.first, entry.second);
        snapshot = Value::dictionary(std::move(entries));
        m_Dirty = false;
    }

    // XML unless the domain holds what XML cannot carry (text with control characters, a
    // date outside years 1-9999): then the binary form, which holds every value, rather than a
    // file other readers would refuse or a value lost.
    std::string bytes;
    std::string error;
    bool ok = PropertyList::writeXml(snapshot, bytes, &error) || PropertyList::writeBinary(snapshot, bytes, &error);
    if (ok && !CreateDirectories(DeleteLastPathComponent(m_Path)))
    {
        ok = false;
        error = "cannot create the folder '" + DeleteLastPathComponent(m_Path) + "'";
    }
    if (ok)
        ok = WriteFileAtomically(m_Path, bytes, &error);

    std::lock_guard<std::mutex> guard(m_Lock);
    if (!ok)
    {
        m_Dirty = true;
        Log(LogLevel::Error, "Preferences could not be saved to '%s': %s", m_Path.c_str(), error.c_str());
        return false;
    }
    m_Identity = currentIdentity();
    return true;
}
} // namespace plat
