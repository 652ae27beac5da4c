#include "ScriptAPI/PlayerPrefs.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
namespace
{
[[noreturn]] void ThrowRefused()
{
    scriptrt::Throw(PreferenceStoreException::New("Could not store preference value"_s));
}
} // namespace

void PlayerPrefs::SetInt(scriptrt::Ref<System::String> key, int32_t value)
{
    if (!TrySetInt(key, value))
        ThrowRefused();
}

void PlayerPrefs::SetFloat(scriptrt::Ref<System::String> key, float value)
{
    if (!TrySetFloat(key, value))
        ThrowRefused();
}

void PlayerPrefs::SetString(scriptrt::Ref<System::String> key, scriptrt::Ref<System::String> value)
{
    if (!TrySetSetString(key, value))
        ThrowRefused();
}

bool PlayerPrefs::TrySetInt(scriptrt::Ref<System::String> key, int32_t value)
{
    return SCRIPT_ICALL("QuellinEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)",
                        bool(System::String*, int32_t))(key.get(), value);
}

bool PlayerPrefs::TrySetFloat(scriptrt::Ref<System::String> key, float value)
{
    return SCRIPT_ICALL("QuellinEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)",
                        bool(System::String*, float))(key.get(), value);
}

bool PlayerPrefs::TrySetSetString(scriptrt::Ref<System::String> key, scriptrt::Ref<System::String> value)
{
    return SCRIPT_ICALL("QuellinEngine.PlayerPrefs::TrySetSetString(System.String,System.String)",
                        bool(System::String*, System::String*))(key.get(), value.get());
}

int32_t PlayerPrefs::GetInt(scriptrt::Ref<System::String> key, int32_t defaultValue)
{
    return SCRIPT_ICALL("QuellinEngine.PlayerPrefs::GetInt(System.String,System.Int32)",
                        int32_t(System::String*, int32_t))(key.get(), defaultValue);
}

float PlayerPrefs::GetFloat(scriptrt::Ref<System::String> key, float defaultValue)
{
    return SCRIPT_ICALL("QuellinEngine.PlayerPrefs::GetFloat(System.String,System.Single)",
                        float(System::String*, float))(key.get(), defaultValue);
}

scriptrt::Ref<System::String> PlayerPrefs::GetString(scriptrt::Ref<System::String> key,
                                                     scriptrt::Ref<System::String> defaultValue)
{
    return scriptrt::Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.PlayerPrefs::GetString(System.String,System.String)",
                     System::String * (System::String*, System::String*))(key.get(), defaultValue.get()));
}

scriptrt::Ref<System::String> PlayerPrefs::GetString(scriptrt::Ref<System::String> key)
{
    return GetString(key, ""_s);
}

bool PlayerPrefs::HasKey(scriptrt::Ref<System::String> key)
{
    return SCRIPT_ICALL("QuellinEngine.PlayerPrefs::HasKey(System.String)", bool(System::String*))(key.get());
}

void PlayerPrefs::DeleteKey(scriptrt::Ref<System::String> key)
{
    SCRIPT_ICALL("QuellinEngine.PlayerPrefs::DeleteKey(System.String)", void(System::String*))(key.get());
}

void PlayerPrefs::DeleteAll()
{
    SCRIPT_ICALL("QuellinEngine.PlayerPrefs::DeleteAll()", void())();
}

void PlayerPrefs::Save()
{
    SCRIPT_ICALL("QuellinEngine.PlayerPrefs::Save()", void())();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::PreferenceStoreException, "QuellinEngine");
SCRIPT_REFLECT(QuellinEngine::PlayerPrefs, "QuellinEngine", SCRIPT_METHOD(SetInt), SCRIPT_METHOD(SetFloat),
               SCRIPT_METHOD(SetString), SCRIPT_METHOD(TrySetInt), SCRIPT_METHOD(TrySetFloat),
               SCRIPT_METHOD(TrySetSetString),
               SCRIPT_METHOD_SIG(GetInt, int32_t(scriptrt::Ref<System::String>, int32_t)),
               SCRIPT_METHOD_SIG(GetInt, int32_t(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetFloat, float(scriptrt::Ref<System::String>, float)),
               SCRIPT_METHOD_SIG(GetFloat, float(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetString, scriptrt::Ref<System::String>(scriptrt::Ref<System::String>,
                                                                          scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetString, scriptrt::Ref<System::String>(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD(HasKey), SCRIPT_METHOD(DeleteKey), SCRIPT_METHOD(DeleteAll), SCRIPT_METHOD(Save));
