#pragma once
// MapPixel: a global Web-Mercator pixel (x eastwards, y southwards) at some zoom level; some map
// operations carry metre offsets (east, south) in the same record.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class MapPixel : public System::Object
{
    SCRIPT_CLASS(MapPixel, System::Object);

public:
    double x;
    double y;

    void ctor() {}
    void ctor(double x_, double y_)
    {
        x = x_;
        y = y_;
    }
    void Reset();
};
} // namespace Game::ScriptAssembly
