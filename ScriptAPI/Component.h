#pragma once
// QuellinEngine.Component: the script-side base of components.
//
//     Ref<Hull> hull = turret->GetComponent<Hull>();   // first Hull on the game object, or null
#include "ScriptAPI/Object.h"

namespace scriptrt
{
struct ClassInfo;
}

namespace QuellinEngine
{
class Component : public Object
{
    SCRIPT_CLASS(Component, Object);

public:
    // The first component of class T (or a subclass) on this component's game object; null when
    // there is none. A destroyed component raises NullReferenceException.
    template<class T>
    Ref<T> GetComponent()
    {
        return Ref<T>(static_cast<T*>(GetComponentFastPath(T::Class())));
    }

private:
    System::Object* GetComponentFastPath(const scriptrt::ClassInfo* klass);
};
} // namespace QuellinEngine
