#pragma once
// QuellinEngine.UI.PropertySetters: store a property's new value only when it differs, and say
// whether it did, so that a setter marks its component dirty only on a real change.
//
//     void set_fillAmount(float value)
//     {
//         if (PropertySetters::SetValueIfChanged(fillAmount, value))
//             SetVerticesDirty();
//     }
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Comparers.h"
#include "scriptrt/Object.h"

namespace QuellinEngine::UI
{
class PropertySetters
{
public:
    // All four channels exactly equal (no tolerance) means unchanged.
    static bool SetColorIfChanged(Color& field, const Color& value)
    {
        if (field.r == value.r && field.g == value.g && field.b == value.b && field.a == value.a)
            return false;
        field = value;
        return true;
    }

    // The value type's own equality; floats that are both not-a-number count as equal.
    template<class T>
    static bool SetValueIfChanged(T& field, const T& value)
    {
        if (ValueEquals(field, value))
            return false;
        field = value;
        return true;
    }

    // Both none, or the current object's own equality (engine objects: a destroyed object equals
    // none, so it stays in the field when none is stored).
    template<class T>
    static bool SetReferenceIfChanged(scriptrt::Ref<T>& field, const scriptrt::Ref<T>& value)
    {
        System::Object* current = field.object();
        System::Object* next = value.object();
        if (current == nullptr && next == nullptr)
            return false;
        if (current != nullptr && current->Equals(scriptrt::Ref<System::Object>(next)))
            return false;
        field = value;
        return true;
    }

    template<class T>
    static bool ValueEquals(const T& a, const T& b)
    {
        return scriptrt::EqualsOf(a, b);
    }
};
} // namespace QuellinEngine::UI
