#pragma once
// GeoArea: a region of the world map by its north-west and south-east corners.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GeoArea : public System::Object
{
    SCRIPT_CLASS(GeoArea, System::Object);

public:
    Ref<GeoPoint> upperLeft;
    Ref<GeoPoint> lowerRight;

    void ctor();
};
} // namespace Game::ScriptAssembly
