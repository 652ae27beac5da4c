#include "ScriptUI/Core/RecyclePool.h"

#include "ScriptAPI/Debug.h"
#include "ScriptUI/Core/OrderedHashList.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
UI_GENERIC_DEFINITION(OrderedHashListDefinition, "OrderedHashList`1", System::Object)
UI_GENERIC_DEFINITION(RecyclePoolDefinition, "RecyclePool`1", System::Object)
UI_GENERIC_DEFINITION(SharedListPoolDefinition, "SharedListPool`1", System::Object)

void LogRepeatedRecycle(System::Object* object)
{
    Ref<System::String> name = object != nullptr ? object->ToString() : "null"_s;
    Debug::LogError(System::String::Concat("Recycle refused: "_s, name,
                                           " is already waiting in its pool; it is not handed out twice"_s));
}
} // namespace QuellinEngine::UI
