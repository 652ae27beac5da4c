#include "ScriptUI/IMGUI/GUIStateObjectCache.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
GUIStateObjectCache::Statics& GUIStateObjectCache::S()
{
    static Statics statics;
    if (statics.s_StateCache.object() == nullptr)
        statics.s_StateCache = System::Collections::Generic::Dictionary<int32_t, Ref<System::Object>>::New();
    return statics;
}

Ref<System::Object> GUIStateObjectCache::GetStateObject(Ref<System::Type> type, int32_t controlID)
{
    Ref<System::Object> instance;
    if (!S().s_StateCache->TryGetValue(controlID, instance) || instance->GetType().object() != type.object())
    {
        instance = System::Activator::CreateInstance(type);
        S().s_StateCache->set_Item(controlID, instance);
    }
    return instance;
}

Ref<System::Object> GUIStateObjectCache::QueryStateObject(Ref<System::Type> type, int32_t controlID)
{
    Ref<System::Object> instance;
    if (S().s_StateCache->TryGetValue(controlID, instance) && instance->GetType().object() == type.object())
        return instance;
    return Ref<System::Object>();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUIStateObjectCache, "QuellinEngine", SCRIPT_STATIC_FIELD(s_StateCache),
               SCRIPT_METHOD(GetStateObject), SCRIPT_METHOD(QueryStateObject));
