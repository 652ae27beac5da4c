// Delegates: combining and removing invocation lists as the class library does.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/Delegate.h"

#include <mutex>
#include <vector>

#include "CorlibReflect.h"
#include "Internal.h"
#include "scriptrt/Reflection.h"

using scriptrt::Ref;

namespace scriptrt
{
// The class library's == and != on delegates: both null, or equal by Equals.
bool DelegateEquality(Ref<System::Delegate> a, Ref<System::Delegate> b)
{
    if (a.object() == b.object())
        return true;
    return a && b && a->Equals(Ref<System::Object>(b));
}
bool DelegateInequality(Ref<System::Delegate> a, Ref<System::Delegate> b)
{
    return !DelegateEquality(a, b);
}
} // namespace scriptrt

SCRIPT_REFLECT(System::Delegate, "System", SCRIPT_PROTECTED_FIELD(target_), SCRIPT_PROTECTED_FIELD(closure_),
               SCRIPT_PROTECTED_FIELD(thunk_), SCRIPT_PROTECTED_FIELD(identity_),
               SCRIPT_PROTECTED_FIELD(invocationList_), SCRIPT_PROTECTED_FIELD(method_), SCRIPT_PROPERTY(Target),
               SCRIPT_METHOD(GetInvocationList),
               SCRIPT_METHOD_SIG(Combine, Ref<System::Delegate>(Ref<System::Delegate>, Ref<System::Delegate>)),
               SCRIPT_METHOD_SIG(Remove, Ref<System::Delegate>(Ref<System::Delegate>, Ref<System::Delegate>)),
               SCRIPT_METHOD_SIG(CreateDelegate, Ref<System::Delegate>(Ref<System::Type>, Ref<System::Object>,
                                                                       Ref<System::Reflection::MethodInfo>)),
               SCRIPT_METHOD_SIG(CreateDelegate,
                                 Ref<System::Delegate>(Ref<System::Type>, Ref<System::Reflection::MethodInfo>)),
               SCRIPT_PROPERTY(Method), SCRIPTRT_STATIC_AS("op_Equality", &scriptrt::DelegateEquality),
               SCRIPTRT_STATIC_AS("op_Inequality", &scriptrt::DelegateInequality));
SCRIPT_REFLECT(System::MulticastDelegate, "System");

namespace scriptrt
{

const ClassInfo* BuildLazyClass(ClassInfo* storage, const char* image, ClassKind kind, void (*build)(ClassBuilder&))
{
    std::lock_guard lock(internal::MetadataMutex());
    if (storage->built)
        return storage;
    internal::BuildCoreClasses();
    internal::BuildWith(storage, image, build);
    storage->kind = kind;
    internal::RegisterLateClass(storage);
    return storage;
}

} // namespace scriptrt

namespace System
{

using scriptrt::Ref;
using DelegateList = scriptrt::vector<Delegate*>;

bool SameSingle(const Delegate* a, const Delegate* b)
{
    return a->GetClassInfo() == b->GetClassInfo() && a->target_.object() == b->target_.object() &&
           a->identity_ == b->identity_ && a->closure_ == b->closure_;
}

namespace
{

void Singles(Delegate* d, DelegateList& out)
{
    auto list = d->GetInvocationList();
    for (Ref<Delegate>& x : *list)
        out.push_back(x.get());
}

} // namespace

// A delegate of `like`'s class over `singles` (one: that delegate itself).
Ref<Delegate> Delegate::FromSingles(const Delegate* like, const DelegateList& singles)
{
    if (singles.empty())
        return nullptr;
    if (singles.size() == 1)
        return Ref<Delegate>(singles[0]);
    const scriptrt::ClassInfo* k = like->GetClassInfo();
    void* memory = scriptrt::AllocInstance(k, k->instanceSize);
    if (!memory)
        scriptrt::RaiseOutOfMemory();
    k->rawConstruct(memory);
    auto* d = static_cast<Delegate*>(static_cast<Object*>(memory));
    scriptrt::Access::SetClass(d, k);
    Ref<Delegate> result(d);
    auto list = scriptrt::Array<Ref<Delegate>>::New(int64_t(singles.size()));
    for (size_t i = 0; i < singles.size(); ++i)
        list->data()[i] = Ref<Delegate>(singles[i]);
    const Delegate* last = singles.back();
    d->target_ = last->target_;
    d->closure_ = last->closure_;
    d->thunk_ = last->thunk_;
    d->identity_ = last->identity_;
    d->invocationList_ = list;
    return result;
}

Ref<scriptrt::Array<Ref<Delegate>>> Delegate::GetInvocationList()
{
    if (invocationList_)
    {
        auto copy = scriptrt::Array<Ref<Delegate>>::New(invocationList_->get_LongLength());
        for (int64_t i = 0; i < copy->get_LongLength(); ++i)
            copy->data()[i] = invocationList_->data()[i];
        return copy;
    }
    auto one = scriptrt::Array<Ref<Delegate>>::New(1);
    one->data()[0] = Ref<Delegate>(this);
    return one;
}

Ref<Delegate> Delegate::Combine(Ref<Delegate> a, Ref<Delegate> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (a->GetClassInfo() != b->GetClassInfo())
        scriptrt::RaiseArgument("Delegates must be of the same type.");
    DelegateList all;
    Singles(a.get(), all);
    Singles(b.get(), all);
    return FromSingles(a.get(), all);
}

Ref<Delegate> Delegate::Remove(Ref<Delegate> source, Ref<Delegate> value)
{
    if (!source)
        return nullptr;
    if (!value)
        return source;
    if (source->GetClassInfo() != value->GetClassInfo())
        scriptrt::RaiseArgument("Delegates must be of the same type.");
    DelegateList s, v;
    Singles(source.get(), s);
    Singles(value.get(), v);
    for (ptrdiff_t i = ptrdiff_t(s.size()) - ptrdiff_t(v.size()); i >= 0; --i)
    {
        bool match = true;
        for (size_t j = 0; j < v.size() && match; ++j)
            match = SameSingle(s[size_t(i) + j], v[j]);
        if (!match)
            continue;
        s.erase(s.begin() + i, s.begin() + i + ptrdiff_t(v.size()));
        return FromSingles(source.get(), s);
    }
    return source;
}

bool Delegate::Equals(Ref<Object> other)
{
    auto* d = dynamic_cast<Delegate*>(other.object());
    if (!d)
        return false;
    DelegateList a, b;
    Singles(this, a);
    Singles(d, b);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameSingle(a[i], b[i]))
            return false;
    return true;
}

int32_t Delegate::GetHashCode()
{
    const uintptr_t id = reinterpret_cast<uintptr_t>(identity_);
    return int32_t(id ^ (id >> 32));
}

} // namespace System
