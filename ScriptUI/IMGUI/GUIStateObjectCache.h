#pragma once
// QuellinEngine.GUIStateObjectCache: one state object per control ID, made on first request by the
// type's default constructor; asking with another type replaces it.
//
//     Ref<System::Object> state = GUIUtility::GetStateObject(typeOf(SliderState), id);
#include <cstdint>

#include "scriptrt/Collections.h"
#include "scriptrt/Object.h"
#include "scriptrt/Reflection.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class GUIStateObjectCache : public System::Object
{
    SCRIPT_CLASS(GUIStateObjectCache, System::Object);

public:
    struct Statics
    {
        Ref<System::Collections::Generic::Dictionary<int32_t, Ref<System::Object>>> s_StateCache;
    };
    static Statics& S();

    // The object kept for the control, or a new one of `type` when there is none of that type.
    static Ref<System::Object> GetStateObject(Ref<System::Type> type, int32_t controlID);
    // The kept object, or null.
    static Ref<System::Object> QueryStateObject(Ref<System::Type> type, int32_t controlID);
};
} // namespace QuellinEngine
