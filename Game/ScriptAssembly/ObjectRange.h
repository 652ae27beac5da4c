#pragma once
// ObjectRange: an object and a range, all given to the constructor.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ObjectRange : public System::Object
{
    SCRIPT_CLASS(ObjectRange, System::Object);

public:
    Ref<QuellinEngine::Object> target;
    float minimum;
    float maximum;

    void ctor(Ref<QuellinEngine::Object> target_, float minimum_, float maximum_);
};
} // namespace Game::ScriptAssembly
