#pragma once
// DropObject: marks an object a power-up dropped into the battle area (a minefield), so the battle
// snapshot can list the active ones and place them again on resume. No behaviour of its own.
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class DropObject : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DropObject, QuellinEngine::CodeBehaviour);

public:
    void ctor() {}
};
} // namespace Game
