#pragma once
// GrassSourceLayer: a grass import layer: the object carrying the grass source and its prototypes.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GrassSourceLayer : public System::Object
{
    SCRIPT_CLASS(GrassSourceLayer, System::Object);

public:
    Ref<GameObject> sourceObject;
    bool enabled;
    Ref<List<Ref<GrassSourceEntry>>> entries;

    void ctor();
};
} // namespace Game::ScriptAssembly
