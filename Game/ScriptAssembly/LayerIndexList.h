#pragma once
// LayerIndexList: indices into one of the generator's pools (masks of a filter, layers of a folder),
// with the caption of its panel.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class LayerIndexList : public System::Object
{
    SCRIPT_CLASS(LayerIndexList, System::Object);

public:
    Text caption;
    bool flagA = true;
    bool flagB = true;
    bool flagC = true;
    Ref<List<int32_t>> indices;
    bool foundMark = false;

    void ctor();
    void UpdateCaption();
};
} // namespace Game::ScriptAssembly
