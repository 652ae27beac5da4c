#pragma once
// ShapeRecord: a coloured list of points.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ShapeRecord : public System::Object
{
    SCRIPT_CLASS(ShapeRecord, System::Object);

public:
    Color color = Color(1, 0, 0, 1);
    Ref<List<Vector3>> points;

    void ctor();
};
} // namespace Game::ScriptAssembly
