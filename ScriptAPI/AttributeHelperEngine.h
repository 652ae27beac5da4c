#pragma once
// Answers the engine's questions about the attributes of behaviour classes (called from native
// code by name): which base class forbids a second instance on a game object, which components
// a behaviour requires, and its default execution order; and the typed attribute lookup of game code.
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class AttributeHelperEngine : public System::Object
{
    SCRIPT_CLASS(AttributeHelperEngine, System::Object);

public:
    // The topmost class from `type` up to (not including) CodeBehaviour that carries
    // [DisallowMultipleComponent] itself; null when none does.
    static Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type);
    // Every type named by [RequiredComponentAttribute] on `type` and its bases below CodeBehaviour, base
    // classes first; null when there is none.
    static Ref<scriptrt::Array<Ref<System::Type>>> GetRequiredComponents(Ref<System::Type> type);
    // [DefaultExecutionOrder] of the class or its nearest base carrying it; 0 without one.
    static int32_t GetDefaultExecutionOrderFor(Ref<System::Type> type);
    // The player loads no editor assemblies.
    static bool CheckIsEditorScript(Ref<System::Type> type) { return false; }
    // The first attribute of type T on `klass` or one of its bases; null when none carries one.
    template<class T>
    static Ref<T> GetCustomAttributeOfType(Ref<System::Type> klass)
    {
        auto attributes = klass->GetCustomAttributes(scriptrt::typeof<T>(), true);
        if (attributes.object() == nullptr || attributes->get_Length() == 0)
            return nullptr;
        return scriptrt::Cast<T>((*attributes)[0]);
    }
};
} // namespace QuellinEngine
