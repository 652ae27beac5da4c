#pragma once
// FilterIndexList: the filters a layer or tree entry applies, in order.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class FilterIndexList : public System::Object
{
    SCRIPT_CLASS(FilterIndexList, System::Object);

public:
    Text caption;
    bool showList = true;
    Ref<List<int32_t>> indices;
    bool flagA = true;
    bool flagB = true;
    bool foundMark = false;

    void ctor();
    void UpdateCaption();
};
} // namespace Game::ScriptAssembly
