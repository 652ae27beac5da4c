#pragma once
// BoatController: the arrow keys drive a boat. Up speeds it toward `maxSpeed`, down toward
// -`maxSpeed` (astern), neither lets it drift to a stop, below 0.05 either way it stops dead;
// left and right turn it (the other way round while going astern). Its two wake flipbooks, the
// objects named after the boat with " wake A" and " wake B", run forward at its speed, backward
// astern, still when it stops, and against each other while it turns. The "Fire1" button clones
// `shotA`, then `shotB`, at `firePoint`.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TextureFlipbook;

class BoatController : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BoatController, QuellinEngine::CodeBehaviour);

public:
    Ref<TextureFlipbook> flipbookA;
    Ref<TextureFlipbook> flipbookB;
    float acceleration = 5.0f;
    float speed = 0;
    float maxSpeed = 25.0f;
    float turnSpeed = 30.0f;
    Ref<Transform> firePoint;
    Ref<GameObject> shotB;
    Ref<GameObject> shotA;

    static Text FlipbookSuffixA() { return " wake A"_s; }
    static Text FlipbookSuffixB() { return " wake B"_s; }
    static Text FireButton() { return "Fire1"_s; }

    void Start();
    void Update();
    void Main() {}
};
} // namespace Game::ScriptAssembly
