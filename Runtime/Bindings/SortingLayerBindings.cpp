// Internal call of QuellinEngine.SortingLayer: a sorting layer's order value from its unique
// identifier, as the tag manager keeps the list.
#include <cstdint>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
// The layer's place in the list minus the default layer's: 0 for the default layer, for
// identifier 0 and for an identifier no layer has (and without a tag manager).
int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(id)) : 0;
}

void Register_SortingLayer_GetLayerValueFromID()
{
    RegisterInternalCall("QuellinEngine.SortingLayer::GetLayerValueFromID", &SortingLayer_GetLayerValueFromID);
}
} // namespace

void RegisterSortingLayerInternalCalls()
{
    Register_SortingLayer_GetLayerValueFromID();
}
