// Coroutine iterators: frames on the collected heap, MoveNext/Current, the enumerator interfaces.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Iterator.h"

#include <cstdio>
#include <cstdlib>

#include "Internal.h"
#include "scriptrt/Exception.h"
#include "scriptrt/GC.h"
#include "scriptrt/Log.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

SCRIPT_REFLECT(System::Collections::IEnumerator, "System.Collections", SCRIPT_METHOD(MoveNext),
               SCRIPT_PROPERTY(Current), SCRIPT_METHOD(Reset));
SCRIPT_REFLECT(System::Collections::IEnumerable, "System.Collections",
               ::scriptrt::detail::Member<::scriptrt::detail::kMethod>("GetEnumerator", [](auto* p) {
                   return &std::remove_pointer_t<decltype(p)>::GetBoxedEnumerator;
               }));
// The engine's coroutine steps read the yielded value from current_, found by this name, rather
// than call get_Current, which returns it and does nothing else.
SCRIPT_REFLECT(scriptrt::CoroutineEnumerator, "", SCRIPT_PRIVATE_FIELD(current_), SCRIPT_PRIVATE_FIELD(frame_),
               SCRIPT_IMPLEMENTS(System::Collections::IEnumerator), SCRIPT_METHOD(MoveNext), SCRIPT_PROPERTY(Current),
               SCRIPT_METHOD(Reset));

namespace scriptrt
{

void RaiseNotSupported(const char* message)
{
    Throw(Make<System::NotSupportedException>(System::String::FromUTF8(message)));
}

namespace
{
constinit ClassInfo g_iteratorDefinition{};
Registrar g_iteratorRegistrar(
    &g_iteratorDefinition,
    +[](ClassBuilder& b) {
        BuildGenericDefinition(b, &g_iteratorDefinition, "", "Iterator`1", "mscorlib.dll", &System::Object::Class);
    },
    "mscorlib.dll");
constinit ClassInfo g_arrayEnumerableDefinition{};
Registrar g_arrayEnumerableRegistrar(
    &g_arrayEnumerableDefinition,
    +[](ClassBuilder& b) {
        BuildGenericDefinition(b, &g_arrayEnumerableDefinition, "", "ArrayEnumerable`1", "mscorlib.dll",
                               &System::Object::Class);
    },
    "mscorlib.dll");
} // namespace

const ClassInfo* IteratorDefinitionClass()
{
    return &g_iteratorDefinition;
}
const ClassInfo* ArrayEnumerableDefinitionClass()
{
    return &g_arrayEnumerableDefinition;
}

void* AllocIteratorFrame(std::size_t size)
{
    void* frame = AllocScanned(size);
    if (!frame)
        RaiseOutOfMemory();
    return frame;
}

void* IteratorPromise::operator new(std::size_t size)
{
    void* frame = AllocScanned(size);
    if (!frame)
        RaiseOutOfMemory();
    return frame;
}

Ref<System::Collections::IEnumerator> IteratorPromise::get_return_object()
{
    Ref<CoroutineEnumerator> e = New<CoroutineEnumerator>();
    if (!e.object())
        RaiseOutOfMemory();
    e->frame_ = std::coroutine_handle<IteratorPromise>::from_promise(*this).address();
    enumerator = e.get();
    return e;
}

bool CoroutineEnumerator::MoveNext()
{
    if (!frame_)
        return false;
    auto handle = std::coroutine_handle<IteratorPromise>::from_address(frame_);
    try
    {
        handle.resume();
    }
    catch (...)
    {
        frame_ = nullptr;
        handle.destroy();
        throw;
    }
    if (!handle.done())
        return true;
    frame_ = nullptr;
    handle.destroy();
    return false;
}

void CoroutineEnumerator::Reset()
{
    RaiseNotSupported("Specified method is not supported.");
}

} // namespace scriptrt
