#pragma once
// Mover: carries its game object at a constant velocity (world units per second of game time).
// Audio scenes put it on a source to hear the Doppler shift and the roll-off along a path.
//
//     Scene source: {"script": "Game.Mover", "fields": {"velocity": [0, 0, 34]}}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Vector3.h"

namespace Game
{
class Mover : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Mover, QuellinEngine::CodeBehaviour);

public:
    QuellinEngine::Vector3 velocity;

    void Update();
};
} // namespace Game
