#include "Runtime/Player/PlayerPrefs.h"

#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "Kits/SystemShell/Foundation/Utf8.h"

#include <cstring>

namespace
{
plat::UserDefaults& Defaults()
{
    return plat::UserDefaults::standardUserDefaults();
}

// The key as stored: UTF-8 (else empty) with '@' as '_'. Most keys need no copy.
class MappedKey
{
public:
    explicit MappedKey(const char* key)
    {
        const std::string_view text(key ? key : "");
        if (!plat::IsValidUtf8(text))
            return;
        if (text.find('@') == std::string_view::npos)
        {
            m_View = text;
            return;
        }
        m_Copy.assign(text);
        for (char& c : m_Copy)
            if (c == '@')
                c = '_';
        m_View = m_Copy;
    }
    std::string_view view() const { return m_View; }

private:
    std::string m_Copy;
    std::string_view m_View;
};

bool IsIntegerTypeCode(char code)
{
    return code != 0 && std::strchr("cCiIsSlLqQ", code) != nullptr;
}
} // namespace

bool PlayerPrefs::SetInt(const char* key, int32_t value)
{
    Defaults().setInteger(MappedKey(key).view(), static_cast<int64_t>(value));
    return true;
}

bool PlayerPrefs::TrySetFloat(const char* key, float value)
{
    Defaults().setFloat(MappedKey(key).view(), value);
    return true;
}

bool PlayerPrefs::SetString(const char* key, const char* value)
{
    Defaults().setObject(MappedKey(key).view(), plat::Value::string(ShellEngineStringToNSString(value)));
    return true;
}

int32_t PlayerPrefs::GetInt(const char* key, int32_t defaultValue)
{
    const plat::Value value = Defaults().objectForKey(MappedKey(key).view());
    if (value.isNumber() && IsIntegerTypeCode(value.objCType()))
        return value.intValue();
    return defaultValue;
}

float PlayerPrefs::GetFloat(const char* key, float defaultValue)
{
    const plat::Value value = Defaults().objectForKey(MappedKey(key).view());
    if (value.isNumber() && (value.objCType() == 'f' || value.objCType() == 'd'))
        return value.floatValue();
    return defaultValue;
}

EngineString PlayerPrefs::GetString(const char* key, const char* defaultValue)
{
    const plat::Value value = Defaults().objectForKey(MappedKey(key).view());
    if (value.isString())
        return EngineString(value.stringValue());
    return EngineString(defaultValue ? defaultValue : "");
}

bool PlayerPrefs::HasKey(const char* key)
{
    return !Defaults().objectForKey(MappedKey(key).view()).isNull();
}

void PlayerPrefs::DeleteKey(const char* key)
{
    Defaults().removeObjectForKey(MappedKey(key).view());
}

void PlayerPrefs::DeleteAll()
{
    plat::UserDefaults& defaults = Defaults();
    const plat::Value everything = defaults.dictionaryRepresentation();
    for (const auto& entry : everything.dictionaryValue())
        defaults.removeObjectForKey(entry.first);
}

void PlayerPrefs::Save()
{
    Defaults().synchronize();
}

EngineString ShellNSStringToEngineString(const std::string* platformString)
{
    return platformString ? EngineString(*platformString) : EngineString();
}

std::string ShellEngineStringToNSString(const char* text)
{
    return plat::PlatformString(text ? std::string_view(text) : std::string_view());
}
