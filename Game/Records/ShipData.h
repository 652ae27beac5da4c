#pragma once
// ShipData: the data of one battle unit, a plain object with reference semantics (a fleet list, a
// battle unit and a menu entry hold the same object). Created empty by its parameterless
// constructor: every field zero, false or null.
//
//     Ref<ShipData> data = ShipData::New();
//
// Records that only ride on its shape (the ship-name entries) derive from it.
#include "scriptrt/Object.h"

namespace Game
{
class ShipData : public System::Object
{
    SCRIPT_CLASS(ShipData, System::Object);

public:
    void ctor() {}
};
} // namespace Game
