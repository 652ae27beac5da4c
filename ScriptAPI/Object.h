#pragma once
// QuellinEngine.Object: the script-side handle of a native engine object. Its one instance field,
// `cachedPtr`, holds the native object's address; the native side writes it when it binds the
// two and clears it when the native object dies. A handle whose native object is gone counts as
// null in every engine comparison:
//
//     Ref<QuellinEngine::Object> o = ...;
//     if (o == nullptr) ...          // true for a null reference and for a destroyed object
//     if (o) o->GetInstanceID();     // 0 once destroyed
#include <cstdint>

#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class Object : public System::Object
{
    SCRIPT_CLASS(Object, System::Object);

public:
    struct Statics
    {
        // Bytes from a native object's start to its instance identifier; -1 until asked once.
        int32_t instanceIdOffset = -1;
    };
    static Statics& S();

    // The engine comparison behind Ref's null tests.
    static bool ScriptIsAlive(const Object* object) { return object->cachedPtr != nullptr; }

    int32_t GetInstanceID();
    // The native object's name; a destroyed object raises NullReferenceException.
    Ref<System::String> get_name();
    void set_name(Ref<System::String> value);
    bool Equals(Ref<System::Object> other) override;
    void* GetCachedPtr() { return cachedPtr; }

    static bool CompareBaseObjects(Ref<Object> lhs, Ref<Object> rhs);
    // A null object raises NullReferenceException.
    static bool IsNativeObjectAlive(Ref<Object> object);
    // ArgumentException with `message` for a null reference (a plain reference test).
    static void CheckNullArgument(Ref<System::Object> argument, Ref<System::String> message);
    static bool op_Equality(Ref<Object> x, Ref<Object> y) { return CompareBaseObjects(x, y); }
    static bool op_Inequality(Ref<Object> x, Ref<Object> y) { return !CompareBaseObjects(x, y); }
    static bool op_Implicit(Ref<Object> exists) { return !CompareBaseObjects(exists, nullptr); }

    // Internal call: where the native object base keeps its instance identifier.
    static int32_t GetOffsetOfInstanceIDInCPlusPlusObject();

private:
    void* cachedPtr;
};
} // namespace QuellinEngine
