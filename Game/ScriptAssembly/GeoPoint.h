#pragma once
// GeoPoint: a point of the world map: latitude and longitude in degrees.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GeoPoint : public System::Object
{
    SCRIPT_CLASS(GeoPoint, System::Object);

public:
    double latitude;
    double longitude;

    void ctor() {}
    void ctor(double latitude_, double longitude_)
    {
        latitude = latitude_;
        longitude = longitude_;
    }
    void Reset();
};
} // namespace Game::ScriptAssembly
