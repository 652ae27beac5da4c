#pragma once
// QuellinEngine.RemoteSettings: the preferences of the remote configuration's "prefs" section.
// Updated is raised on the main thread each time a downloaded or cached configuration refilled
// them; the getters read the values (a missing key, or one holding another kind, gives the
// default; GetFloat also reads whole numbers).
//
//     RemoteSettings::add_Updated(scriptrt::Lambda([] { speed = RemoteSettings::GetInt("speed"_s, 3); }));
#include <cstdint>

#include "scriptrt/Delegate.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// RemoteSettings.UpdatedEventHandler.
SCRIPT_DELEGATE(UpdatedEventHandler, "QuellinEngine", void());

class RemoteSettings : public System::Object
{
    SCRIPT_CLASS(RemoteSettings, System::Object);

public:
    using UpdatedEventHandler = QuellinEngine::UpdatedEventHandler;

    struct Statics
    {
        Ref<UpdatedEventHandler> Updated; // null when nobody listens
    };
    static Statics& S();

    static void add_Updated(Ref<UpdatedEventHandler> handler);
    static void remove_Updated(Ref<UpdatedEventHandler> handler);
    // Called by the engine on the main thread.
    static void CallOnUpdate();

    static int32_t GetInt(Ref<System::String> key, int32_t defaultValue);
    static int32_t GetInt(Ref<System::String> key) { return GetInt(key, 0); }
    static float GetFloat(Ref<System::String> key, float defaultValue);
    static float GetFloat(Ref<System::String> key) { return GetFloat(key, 0.0f); }
    static bool GetBool(Ref<System::String> key, bool defaultValue);
    static bool GetBool(Ref<System::String> key) { return GetBool(key, false); }
    static Ref<System::String> GetString(Ref<System::String> key, Ref<System::String> defaultValue);
    static Ref<System::String> GetString(Ref<System::String> key);
    static bool HasKey(Ref<System::String> key);
};
} // namespace QuellinEngine
