#include "ScriptAPI/Component.h"

#include <cstdint>

#include "scriptrt/Corlib.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
System::Object* Component::GetComponentFastPath(const scriptrt::ClassInfo* klass)
{
    // The native side writes into the one-reference slot that ends at the address it is given.
    struct
    {
        Ref<System::Object> result;
        void* end;
    } record{};
    SCRIPT_ICALL("QuellinEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)",
                 void(Component*, System::Type*, intptr_t))
    (this, scriptrt::ClassGetTypeObject(klass), reinterpret_cast<intptr_t>(&record.end));
    return record.result.object();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Component, "QuellinEngine");
