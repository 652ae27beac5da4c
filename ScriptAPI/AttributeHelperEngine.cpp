#include "ScriptAPI/AttributeHelperEngine.h"

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/DefaultExecutionOrder.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/RequiredComponentAttribute.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
const scriptrt::ClassInfo* ClassOfType(const Ref<System::Type>& type)
{
    return type.object() ? type->Info() : nullptr;
}

// RequiredComponentAttribute attributes of one class, at most this many per class.
constexpr uint32_t kMaxRequireAttributes = 16;
} // namespace

Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type)
{
    const scriptrt::ClassInfo* found = nullptr;
    for (const scriptrt::ClassInfo* k = ClassOfType(type); k && k != CodeBehaviour::Class(); k = k->parent)
        if (scriptrt::ClassHasAttribute(k, DisallowMultipleComponent::Class()) ||
            scriptrt::ClassHasAttribute(k, SingleComponentAttribute::Class()))
            found = k;
    return found ? Ref<System::Type>(scriptrt::ClassGetTypeObject(found)) : nullptr;
}

Ref<scriptrt::Array<Ref<System::Type>>> AttributeHelperEngine::GetRequiredComponents(Ref<System::Type> type)
{
    // From the class up to CodeBehaviour, each class's own attributes in order. A class directly
    // below CodeBehaviour with one attribute gives that attribute's three slots as they are.
    System::Object* types[64 * 3];
    int count = 0;
    bool found = false;
    for (const scriptrt::ClassInfo* k = ClassOfType(type); k && k != CodeBehaviour::Class(); k = k->parent)
    {
        System::Object* attributes[kMaxRequireAttributes];
        const uint32_t n =
            scriptrt::ClassGetAttributes(k, RequiredComponentAttribute::Class(), attributes, kMaxRequireAttributes);
        if (!found && n == 1 && k->parent == CodeBehaviour::Class())
        {
            auto* require = static_cast<RequiredComponentAttribute*>(attributes[0]);
            auto result = scriptrt::Array<Ref<System::Type>>::New(3);
            (*result)[0] = require->m_Type0;
            (*result)[1] = require->m_Type1;
            (*result)[2] = require->m_Type2;
            return result;
        }
        for (uint32_t i = 0; i < n && i < kMaxRequireAttributes; ++i)
        {
            found = true;
            auto* require = static_cast<RequiredComponentAttribute*>(attributes[i]);
            for (const Ref<System::Type>& required : {require->m_Type0, require->m_Type1, require->m_Type2})
                if (required.object() && count < int(sizeof(types) / sizeof(types[0])))
                    types[count++] = required.object();
        }
    }
    if (!found)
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
