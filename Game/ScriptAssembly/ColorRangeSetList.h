#pragma once
// ColorRangeSetList: the colour-map output of a layer: colour-range sets with their display names.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ColorRangeSetList : public System::Object
{
    SCRIPT_CLASS(ColorRangeSetList, System::Object);

public:
    bool showAll = false;
    bool expanded = true;
    float scale = 1.0f;
    Ref<Array<Text>> names;
    Ref<List<Ref<ColorRangeSet>>> sets;
    Text caption;

    void ctor();
    void RebuildNames();
    // One step toward `wanted` sets: one set appended or the last removed per call.
    void SetCount(int32_t wanted);
    // Leaves `names` as they were: callers rebuild them when they need them.
    void InsertSet(int32_t index);
    void RemoveSet(int32_t index);
};
} // namespace Game::ScriptAssembly
