#pragma once
// TileCoord: a map tile's column and row; construction marks it initialised.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TileCoord : public System::Object
{
    SCRIPT_CLASS(TileCoord, System::Object);

public:
    int32_t x = 0;
    int32_t y = 0;
    bool initialised;

    void ctor();
};
} // namespace Game::ScriptAssembly
