#include "ScriptAPI/RemoteSettings.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
RemoteSettings::Statics& RemoteSettings::S()
{
    static Statics statics;
    return statics;
}

void RemoteSettings::add_Updated(Ref<UpdatedEventHandler> handler)
{
    S().Updated = UpdatedEventHandler::Combine(S().Updated, handler);
}

void RemoteSettings::remove_Updated(Ref<UpdatedEventHandler> handler)
{
    S().Updated = UpdatedEventHandler::Remove(S().Updated, handler);
}

void RemoteSettings::CallOnUpdate()
{
    Ref<UpdatedEventHandler> handler = S().Updated;
    if (handler.object() != nullptr)
        handler->Invoke();
}

int32_t RemoteSettings::GetInt(Ref<System::String> key, int32_t defaultValue)
{
    return SCRIPT_ICALL("QuellinEngine.RemoteSettings::GetInt(System.String,System.Int32)",
                        int32_t(System::String*, int32_t))(key.get(), defaultValue);
}

float RemoteSettings::GetFloat(Ref<System::String> key, float defaultValue)
{
    return SCRIPT_ICALL("QuellinEngine.RemoteSettings::GetFloat(System.String,System.Single)",
                        float(System::String*, float))(key.get(), defaultValue);
}

bool RemoteSettings::GetBool(Ref<System::String> key, bool defaultValue)
{
    return SCRIPT_ICALL("QuellinEngine.RemoteSettings::GetBool(System.String,System.Boolean)",
                        bool(System::String*, bool))(key.get(), defaultValue);
}

Ref<System::String> RemoteSettings::GetString(Ref<System::String> key, Ref<System::String> defaultValue)
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.RemoteSettings::GetString(System.String,System.String)",
                     System::String * (System::String*, System::String*))(key.get(), defaultValue.get()));
}

Ref<System::String> RemoteSettings::GetString(Ref<System::String> key)
{
    return GetString(key, ""_s);
}

bool RemoteSettings::HasKey(Ref<System::String> key)
{
    return SCRIPT_ICALL("QuellinEngine.RemoteSettings::HasKey(System.String)", bool(System::String*))(key.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::RemoteSettings, "QuellinEngine", SCRIPT_STATIC_FIELD(Updated), SCRIPT_METHOD(add_Updated),
               SCRIPT_METHOD(remove_Updated), SCRIPT_METHOD(CallOnUpdate),
               SCRIPT_METHOD_SIG(GetInt, int32_t(scriptrt::Ref<System::String>, int32_t)),
               SCRIPT_METHOD_SIG(GetFloat, float(scriptrt::Ref<System::String>, float)),
               SCRIPT_METHOD_SIG(GetBool, bool(scriptrt::Ref<System::String>, bool)),
               SCRIPT_METHOD_SIG(GetString, scriptrt::Ref<System::String>(scriptrt::Ref<System::String>,
                                                                          scriptrt::Ref<System::String>)),
               SCRIPT_METHOD(HasKey));
