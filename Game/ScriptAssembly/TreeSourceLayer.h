#pragma once
// TreeSourceLayer: a tree import layer: the object carrying the tree source and its slots.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TreeSourceLayer : public System::Object
{
    SCRIPT_CLASS(TreeSourceLayer, System::Object);

public:
    Ref<GameObject> sourceObject;
    bool enabled;
    Ref<List<Ref<TreeSourceEntry>>> entries;

    void ctor();
};
} // namespace Game::ScriptAssembly
