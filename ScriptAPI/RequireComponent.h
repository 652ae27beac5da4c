#pragma once
// [RequireComponent(typeof(A), ...)]: adding the behaviour adds up to three required components first.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class RequireComponent : public System::Attribute
{
    SCRIPT_CLASS(RequireComponent, System::Attribute);

public:
    Ref<System::Type> m_Type0;
    Ref<System::Type> m_Type1;
    Ref<System::Type> m_Type2;

    void ctor(Ref<System::Type> a) { m_Type0 = a; }
    void ctor(Ref<System::Type> a, Ref<System::Type> b)
    {
        m_Type0 = a;
        m_Type1 = b;
    }
    void ctor(Ref<System::Type> a, Ref<System::Type> b, Ref<System::Type> c)
    {
        m_Type0 = a;
        m_Type1 = b;
        m_Type2 = c;
    }
};
} // namespace QuellinEngine
