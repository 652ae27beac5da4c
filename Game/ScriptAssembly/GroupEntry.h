#pragma once
// GroupEntry: a folder of a layer group: its name and the layer indices it holds.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GroupEntry : public System::Object
{
    SCRIPT_CLASS(GroupEntry, System::Object);

public:
    bool enabled = true;
    Text name;
    Ref<FoldoutState> foldout;
    Ref<LayerIndexList> layerIndices;
    Ref<List<int32_t>> indices;
    bool visible = true;
    bool active = true;
    Text caption;
    bool markA = false;
    bool markB = false;
    bool foundMark = false;

    void ctor();
};
} // namespace Game::ScriptAssembly
