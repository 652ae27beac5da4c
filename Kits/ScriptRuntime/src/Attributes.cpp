// System.Attribute's value equality and the class library's ObsoleteAttribute.
#include "scriptrt/Attributes.h"

#include <cstring>

#include "CorlibReflect.h"
#include "scriptrt/Box.h"

using scriptrt::Ref;

SCRIPTRT_REFLECT_CORLIB(System::ObsoleteAttribute, "System", SCRIPT_PRIVATE_FIELD(_message),
                        SCRIPT_PRIVATE_FIELD(_error), SCRIPTRT_CTOR_SIG(void()),
                        SCRIPTRT_CTOR_SIG(void(Ref<System::String>)),
                        SCRIPTRT_CTOR_SIG(void(Ref<System::String>, bool)), SCRIPT_PROPERTY(Message),
                        SCRIPT_PROPERTY(IsError));

namespace
{

// Calls `visit(field)` for every instance field declared below System.Attribute.
template<class F>
void ForEachField(const scriptrt::ClassInfo* k, F&& visit)
{
    for (; k && k != System::Attribute::Class(); k = k->parent)
        for (const scriptrt::FieldInfo& f : k->fields)
            if (!f.IsStatic())
                visit(f);
}

System::Object* Reference(System::Object* o, const scriptrt::FieldInfo& f)
{
    System::Object* value;
    std::memcpy(&value, reinterpret_cast<const char*>(o) + f.offset, sizeof value);
    return value;
}

bool FieldEquals(System::Object* a, System::Object* b, const scriptrt::FieldInfo& f)
{
    const scriptrt::ClassInfo* type = f.type->klass;
    const char* pa = reinterpret_cast<const char*>(a) + f.offset;
    const char* pb = reinterpret_cast<const char*>(b) + f.offset;
    if (type && type->IsValueType())
    {
        Ref<System::Object> boxed(scriptrt::BoxValue(type, pa));
        return boxed->Equals(Ref<System::Object>(scriptrt::BoxValue(type, pb)));
    }
    System::Object* x = Reference(a, f);
    System::Object* y = Reference(b, f);
    if (!x || !y)
        return x == y;
    return x->Equals(Ref<System::Object>(y));
}

} // namespace

bool System::Attribute::Equals(Ref<Object> other)
{
    Object* o = other.object();
    if (!o || o->GetClassInfo() != GetClassInfo())
        return false;
    bool same = true;
    ForEachField(GetClassInfo(), [&](const scriptrt::FieldInfo& f) { same = same && FieldEquals(this, o, f); });
    return same;
}

int32_t System::Attribute::GetHashCode()
{
    // The first field holding a value that is not an array, as the class library does.
    Ref<Object> first;
    ForEachField(GetClassInfo(), [&](const scriptrt::FieldInfo& f) {
        if (first)
            return;
        const scriptrt::ClassInfo* type = f.type->klass;
        if (type && type->IsValueType())
            first = Ref<Object>(scriptrt::BoxValue(type, reinterpret_cast<const char*>(this) + f.offset));
        else if (Object* v = Reference(this, f); v && v->GetClassInfo()->kind != scriptrt::ClassKind::Array)
            first = Ref<Object>(v);
    });
    if (first)
        return first->GetHashCode();
    return int32_t(reinterpret_cast<uintptr_t>(GetClassInfo()) >> 4);
}
