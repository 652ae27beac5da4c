#pragma once
// QuellinEngine.SortingLayer: the order of the sorting layers renderers are drawn in.
//
//     int32_t order = SortingLayer::GetLayerValueFromID(layerID);   // < 0 behind the default layer
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
class SortingLayer : public System::Object
{
    SCRIPT_CLASS(SortingLayer, System::Object);

public:
    // The layer's place relative to the default layer; 0 for the default layer, for identifier 0
    // and for an identifier no layer has.
    static int32_t GetLayerValueFromID(int32_t id);
};
} // namespace QuellinEngine
