#pragma once
// QuellinEngine.Object: the script-side handle of a native engine object. Its one instance field,
// `cachedPtr`, holds the native object's address; the native side writes it when it binds the
// two and clears it when the native object dies. A handle whose native object is gone counts as
// null in every engine comparison:
//
//     Ref<QuellinEngine::Object> o = ...;
//     if (o == nullptr) ...          // true for a null reference and for a destroyed object
//     if (o) o->GetInstanceID();     // 0 once destroyed
//     Object::Destroy(o, 2.0f);      // gone two seconds from now
//     Ref<Turret> copy = Object::Instantiate<Turret>(template, dock);   // keeps the world pose
#include <cstdint>

#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;
class Transform;

// The type object of T, looked up once: type objects live as long as the runtime, and the lookup
// takes the runtime's metadata lock. Kept in a plain pointer rather than a guarded static, so a
// generic query pays one load for it; threads meeting on the first use all store the same object.
template<class T>
System::Type* TypeObjectPointerOf()
{
    static System::Type* s_Type = nullptr;
    System::Type* type = __atomic_load_n(&s_Type, __ATOMIC_ACQUIRE);
    if (type == nullptr) [[unlikely]]
    {
        type = scriptrt::ClassGetTypeObject(T::Class());
        __atomic_store_n(&s_Type, type, __ATOMIC_RELEASE);
    }
    return type;
}

template<class T>
Ref<System::Type> TypeObjectOf()
{
    return Ref<System::Type>(TypeObjectPointerOf<T>());
}

// A generic component query from script: GetComponent<T>() on a `Self` (Component or GameObject,
// which name their native function's resolver ResolveGetComponentFastPath).
//
// Each call site (Self, T) keeps the native function and T's type object. The function starts as
// a stand-in that resolves both, publishes them (the type object before the function) and then runs
// the query; so a query pays two loads and no test. Threads meeting on the first query all store
// the same values. A miss in resolving raises MissingMethodException and leaves the stand-in, so
// the next query tries again.
//
// The native function writes the one reference it finds into the slot that ends at the address it
// is given, on every path (null before it raises), so the slot starts unset.
template<class Self>
using ComponentQueryFunction = void(Self*, System::Type*, intptr_t);

template<class T, class Self>
struct ComponentQuerySite
{
    static void ResolveAndQuery(Self* self, System::Type*, intptr_t slotEnd)
    {
        System::Type* resolvedType = TypeObjectPointerOf<T>();
        ComponentQueryFunction<Self>* resolved = Self::ResolveGetComponentFastPath();
        __atomic_store_n(&type, resolvedType, __ATOMIC_RELAXED);
        __atomic_store_n(&function, resolved, __ATOMIC_RELEASE);
        resolved(self, resolvedType, slotEnd);
    }
    static inline ComponentQueryFunction<Self>* function = &ResolveAndQuery;
    static inline System::Type* type = nullptr;
};

// Always inline: the call site is the point.
template<class T, class Self>
[[gnu::always_inline]] inline System::Object* CallComponentQuery(Self* self)
{
    using Site = ComponentQuerySite<T, Self>;
    ComponentQueryFunction<Self>* function = __atomic_load_n(&Site::function, __ATOMIC_ACQUIRE);
    System::Type* type = __atomic_load_n(&Site::type, __ATOMIC_RELAXED);
    struct
    {
        System::Object* result;
        void* end;
    } record;
    function(self, type, reinterpret_cast<intptr_t>(&record.end));
    return record.result;
}

// Who sees and who saves an object: the flags an object keeps in its native header (seven bits).
enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};
SCRIPT_ENUM(HideFlags, "QuellinEngine", None, HideInHierarchy, HideInInspector, DontSaveInEditor, NotEditable,
            DontSaveInBuild, DontUnloadUnusedAsset, DontSave, HideAndDontSave);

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
    // The native object's hide flags; a destroyed object raises NullReferenceException.
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags value);
    // "Name (Namespace.Class)"; "null" once destroyed.
    Ref<System::String> ToString() override;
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
    static bool DoesObjectWithInstanceIDExist(int32_t instanceID);
    // QuellinException when called from any thread but the main one.
    static void EnsureRunningOnMainThread();

    // ---- Destruction: null and destroyed objects are ignored ----
    static void Destroy(Ref<Object> object, float delaySeconds);
    static void Destroy(Ref<Object> object) { Destroy(object, 0.0f); }
    static void DestroyObject(Ref<Object> object, float delaySeconds);
    static void DestroyObject(Ref<Object> object) { DestroyObject(object, 0.0f); }
    static void DestroyImmediate(Ref<Object> object, bool allowDestroyingAssets);
    static void DestroyImmediate(Ref<Object> object) { DestroyImmediate(object, false); }
    static void DontDestroyOnLoad(Ref<Object> target);

    // ---- Searches over every loaded object of a type ----
    // Scene objects: inactive ones, assets and objects hidden from saving are left out.
    static Ref<scriptrt::Array<Ref<Object>>> FindObjectsOfType(Ref<System::Type> type);
    static Ref<scriptrt::Array<Ref<Object>>> FindSceneObjectsOfType(Ref<System::Type> type);
    static Ref<scriptrt::Array<Ref<Object>>> FindObjectsOfTypeIncludingAssets(Ref<System::Type> type);
    static Ref<Object> FindObjectOfType(Ref<System::Type> type);
    template<class T>
    static Ref<scriptrt::Array<Ref<T>>> FindObjectsOfType()
    {
        return ConvertObjects<T>(FindObjectsOfType(TypeObjectOf<T>()));
    }
    template<class T>
    static Ref<T> FindObjectOfType()
    {
        return scriptrt::Cast<T>(FindObjectOfType(TypeObjectOf<T>()));
    }
    // A new T array with each element cast to T (InvalidCastException when one is not a T).
    template<class T>
    static Ref<scriptrt::Array<Ref<T>>> ConvertObjects(Ref<scriptrt::Array<Ref<Object>>> raw)
    {
        if (raw.object() == nullptr)
            return nullptr;
        auto converted = scriptrt::Array<Ref<T>>::New(raw->get_Length());
        for (int32_t i = 0; i < raw->get_Length(); ++i)
            (*converted)[i] = scriptrt::Cast<T>((*raw)[i]);
        return converted;
    }

    // ---- Copies: the object (a component or game object: its whole hierarchy), "(Clone)" appended ----
    static Ref<Object> Instantiate(Ref<Object> original);
    static Ref<Object> Instantiate(Ref<Object> original, Vector3 position, Quaternion rotation);
    static Ref<Object> Instantiate(Ref<Object> original, Vector3 position, Quaternion rotation, Ref<Transform> parent);
    // Keeps the local pose under the parent.
    static Ref<Object> Instantiate(Ref<Object> original, Ref<Transform> parent);
    static Ref<Object> Instantiate(Ref<Object> original, Ref<Transform> parent, bool worldPositionStays);
    template<class T>
    static Ref<T> Instantiate(Ref<T> original)
    {
        CheckNullArgument(original, NullSourceMessage());
        return scriptrt::Cast<T>(Internal_CloneSingle(original));
    }
    // Unlike the non-generic form, keeps the world pose.
    template<class T>
    static Ref<T> Instantiate(Ref<T> original, Ref<Transform> parent)
    {
        return Instantiate<T>(original, parent, true);
    }
    template<class T>
    static Ref<T> Instantiate(Ref<T> original, Ref<Transform> parent, bool worldPositionStays)
    {
        return scriptrt::Cast<T>(Instantiate(Ref<Object>(original), parent, worldPositionStays));
    }
    template<class T>
    static Ref<T> Instantiate(Ref<T> original, Vector3 position, Quaternion rotation)
    {
        return scriptrt::Cast<T>(Instantiate(Ref<Object>(original), position, rotation));
    }
    template<class T>
    static Ref<T> Instantiate(Ref<T> original, Vector3 position, Quaternion rotation, Ref<Transform> parent)
    {
        return scriptrt::Cast<T>(Instantiate(Ref<Object>(original), position, rotation, parent));
    }

    static Ref<Object> Internal_CloneSingle(Ref<Object> data);
    static Ref<Object> Internal_CloneSingleWithParent(Ref<Object> data, Ref<Transform> parent, bool worldPositionStays);
    static Ref<Object> INTERNAL_CALL_Internal_InstantiateSingle(Ref<Object> data, Vector3& position,
                                                                Quaternion& rotation);
    static Ref<Object> INTERNAL_CALL_Internal_InstantiateSingleWithParent(Ref<Object> data, Ref<Transform> parent,
                                                                          Vector3& position, Quaternion& rotation);

private:
    static Ref<System::String> NullSourceMessage();

    void* cachedPtr;
};
} // namespace QuellinEngine
