#pragma once
// MarkerRecord: a marked rectangle with two values and its target, all given to the constructor.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class MarkerRecord : public System::Object
{
    SCRIPT_CLASS(MarkerRecord, System::Object);

public:
    Rect bounds;
    float valueA;
    float valueB;
    Ref<QuellinEngine::Object> target;

    void ctor(Rect bounds_, float valueA_, float valueB_, Ref<QuellinEngine::Object> target_);
};
} // namespace Game::ScriptAssembly
