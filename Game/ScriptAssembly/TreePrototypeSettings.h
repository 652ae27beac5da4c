#pragma once
// TreePrototypeSettings: one tree prototype of a tile: its prefab and bend factor.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TreePrototypeSettings : public System::Object
{
    SCRIPT_CLASS(TreePrototypeSettings, System::Object);

public:
    Ref<GameObject> prefab;
    float bendFactor = 0.3f;
    // The generator's bulk flag of a tile's tree prototypes.
    bool enabled = true;
};
} // namespace Game::ScriptAssembly
