#pragma once
// QuellinEngine.ScriptableObject: the base of free-standing data objects. Natively each is a
// script behaviour without a game object. Make them with CreateInstance; one made with New still
// gets its native side, after a warning.
//
//     Ref<FleetConfig> config = ScriptableObject::CreateInstance<FleetConfig>();   // Reset, then Awake
#include "ScriptAPI/Object.h"

namespace QuellinEngine
{
class ScriptableObject : public Object
{
    SCRIPT_CLASS(ScriptableObject, Object);

public:
    void ctor();
    // Null, with the reason logged, when no script has the class name, the class is no data object,
    // or the scripts are not ready.
    static Ref<ScriptableObject> CreateInstance(Ref<System::String> className);
    static Ref<ScriptableObject> CreateInstance(Ref<System::Type> type);
    template<class T>
    static Ref<T> CreateInstance()
    {
        return scriptrt::Cast<T>(CreateInstance(TypeObjectOf<T>()));
    }
    static void Internal_CreateScriptableObject(Ref<ScriptableObject> self);
};
} // namespace QuellinEngine
