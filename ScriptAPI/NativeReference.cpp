#include "ScriptAPI/NativeReference.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
bool NativeReference::op_Equality(scriptrt::Ref<NativeReference> a, scriptrt::Ref<NativeReference> b)
{
    if (b.object() == nullptr)
        return a.object() == nullptr || a->m_Ptr == 0;
    if (a.object() == nullptr)
        return b->m_Ptr == 0;
    return a->m_Ptr == b->m_Ptr;
}

bool NativeReference::Equals(scriptrt::Ref<System::Object> other)
{
    // Another type counts as null.
    return op_Equality(scriptrt::Ref<NativeReference>(this), scriptrt::As<NativeReference>(other));
}

int32_t NativeReference::GetHashCode()
{
    return static_cast<int32_t>(m_Ptr);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::NativeReference, "QuellinEngine", SCRIPT_FIELD(m_Ptr), SCRIPT_METHOD(op_Equality),
               SCRIPT_METHOD(op_Inequality), SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode));
