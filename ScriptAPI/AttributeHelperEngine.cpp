#include "ScriptAPI/AttributeHelperEngine.h"

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/DefaultExecutionOrder.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/RequireComponent.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
const scriptrt::ClassInfo* ClassOfType(const Ref<System::Type>& type)
{
    return type.object() ? type->Info() : nullptr;
}

// RequireComponent attributes of one class, at most this many per class.
constexpr uint32_t kMaxRequireAttributes = 16;
} // namespace

Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type)
{
    const scriptrt::ClassInfo* found = nullptr;
    for (const scriptrt::ClassInfo* k = ClassOfType(type); k && k != CodeBehaviour::Class(); k = k->parent)
        if (scriptrt::ClassHasAttribute(k, DisallowMultipleComponent::Class()))
            found = k;
    return found ? Ref<System::Type>(scriptrt::ClassGetTypeObject(found)) : nullptr;
}

Ref<scriptrt::Array<Ref<System::Type>>> AttributeHelperEngine::GetRequiredComponents(Ref<System::Type> type)
{
    // Collect from the root down so a base class's requirements are added first.
    const scriptrt::ClassInfo* chain[64];
    int depth = 0;
    for (const scriptrt::ClassInfo* k = ClassOfType(type); k && k != CodeBehaviour::Class() && depth < 64;
         k = k->parent)
        chain[depth++] = k;
    System::Object* types[64 * 3];
    int count = 0;
    for (int level = depth - 1; level >= 0; --level)
    {
        System::Object* attributes[kMaxRequireAttributes];
        uint32_t n =
            scriptrt::ClassGetAttributes(chain[level], RequireComponent::Class(), attributes, kMaxRequireAttributes);
        for (uint32_t i = 0; i < n && i < kMaxRequireAttributes; ++i)
        {
            auto* require = static_cast<RequireComponent*>(attributes[i]);
            for (const Ref<System::Type>& required : {require->m_Type0, require->m_Type1, require->m_Type2})
                if (required.object() && count < int(sizeof(types) / sizeof(types[0])))
                    types[count++] = required.object();
        }
    }
    if (count == 0)
        return nullptr;
    auto result = scriptrt::Array<Ref<System::Type>>::New(count);
    for (int i = 0; i < count; ++i)
        (*result)[i] = Ref<System::Type>(static_cast<System::Type*>(types[i]));
    return result;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(Ref<System::Type> type)
{
    for (const scriptrt::ClassInfo* k = ClassOfType(type); k; k = k->parent)
        if (System::Object* attribute = scriptrt::ClassGetAttribute(k, DefaultExecutionOrder::Class()))
            return static_cast<DefaultExecutionOrder*>(attribute)->get_order();
    return 0;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AttributeHelperEngine, "QuellinEngine",
               SCRIPT_METHOD(GetParentTypeDisallowingMultipleInclusion), SCRIPT_METHOD(GetRequiredComponents),
               SCRIPT_METHOD(GetDefaultExecutionOrderFor), SCRIPT_METHOD(CheckIsEditorScript));
