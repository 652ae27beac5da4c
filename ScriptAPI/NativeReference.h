#pragma once
// QuellinEngine.NativeReference: the base of script objects that point at a native object outside
// the engine's object model. A reference whose native object is gone (a null pointer) equals null.
//
//     if (NativeReference::op_Equality(handle, nullptr)) ...   // also true for a released one
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
class NativeReference : public System::Object
{
    SCRIPT_CLASS(NativeReference, System::Object);

public:
    static bool op_Equality(scriptrt::Ref<NativeReference> a, scriptrt::Ref<NativeReference> b);
    static bool op_Inequality(scriptrt::Ref<NativeReference> a, scriptrt::Ref<NativeReference> b)
    {
        return !op_Equality(a, b);
    }
    bool Equals(scriptrt::Ref<System::Object> other) override;
    int32_t GetHashCode() override;

    intptr_t m_Ptr; // null when the native object is gone
};
} // namespace QuellinEngine
