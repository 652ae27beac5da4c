#pragma once
// [RequiredComponentAttribute(typeof(A))] or (typeof(A), typeof(B)): adding the behaviour adds
// the components it needs first, in the order given. A third type is kept for the engine's own
// behaviours; scripts name one or two.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class RequiredComponentAttribute : public System::Attribute
{
    SCRIPT_CLASS(RequiredComponentAttribute, System::Attribute);

public:
    Ref<System::Type> m_Type0;
    Ref<System::Type> m_Type1;
    Ref<System::Type> m_Type2;

    void ctor(Ref<System::Type> first) { m_Type0 = first; }
    void ctor(Ref<System::Type> first, Ref<System::Type> second)
    {
        m_Type0 = first;
        m_Type1 = second;
    }
    void ctor(Ref<System::Type> first, Ref<System::Type> second, Ref<System::Type> third)
    {
        m_Type0 = first;
        m_Type1 = second;
        m_Type2 = third;
    }
};

// The attribute's earlier name, kept so that code written against it still compiles.
using RequireComponent = RequiredComponentAttribute;
} // namespace QuellinEngine
