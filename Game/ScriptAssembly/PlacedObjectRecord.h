#pragma once
// PlacedObjectRecord: one placed object and where it stands (x and y of the given position).
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class PlacedObjectRecord : public System::Object
{
    SCRIPT_CLASS(PlacedObjectRecord, System::Object);

public:
    Vector2 position;
    Ref<GameObject> object;
    bool valid = true;

    void ctor(Ref<GameObject> placed, Vector3 at);
};
} // namespace Game::ScriptAssembly
