#pragma once
// The developers' effect preview scene:
//
// EffectPreviewTool, on the scene's ground (a Renderer and a Collider), spawns the selected effect
// source over and over along a line (or at random points) on the ground, steps through the effects
// (arrow keys or buttons) and four ground and wall looks, orbits the main camera, slows the game to
// a third, and spins or angles a turntable display. A click on the ground spawns the effect there
// (its source's position acting as an offset). Effect names choose what is shown with them:
// "Turntable..." shows the turntable, "Prop..." the second prop, "Walls..." the walls and the
// environment, "Placed..." copies keep their source's place, names containing "Environment" go
// under the environment root, and a look's name in an effect's name selects that look. A copy with
// no lifetime behaviour of its own (release, self-destruct, sequence) is destroyed once its
// particle system has played, looping or not, so the sources may be the battle's prefabs.
//
// PreviewClickPlacer, on another collider, spawns the selected effect where it is clicked, turned
// to the surface.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
using scriptrt::Ref;

class EffectPreviewTool : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(EffectPreviewTool, QuellinEngine::CodeBehaviour);

public:
    // The four looks by name, A to D.
    static Ref<System::String> GroundNameA();
    static Ref<System::String> GroundNameB();
    static Ref<System::String> GroundNameC();
    static Ref<System::String> GroundNameD();

    float cameraOrbitSpeed; // degrees per second
    bool spawnInLine;
    float lineStep;
    float spawnRange;
    float lineOffset; // x of the next spawn in line mode
    Ref<QuellinEngine::GameObject> walls;
    Ref<QuellinEngine::GameObject> environmentRoot;
    Ref<scriptrt::Array<Ref<QuellinEngine::GameObject>>> effects;
    int32_t effectIndex;
    Ref<System::String> spawnIntervalText; // seconds, decimal; 1 when it does not parse
    bool slowMotion;
    bool orbitCamera;
    Ref<QuellinEngine::Material> groundMaterialA, groundMaterialB, groundMaterialC, groundMaterialD;
    Ref<QuellinEngine::Material> wallMaterialA, wallMaterialB, wallMaterialC, wallMaterialD;
    Ref<System::String> groundName;
    Ref<System::Collections::Generic::List<Ref<System::String>>> groundNames;
    Ref<QuellinEngine::GameObject> turntable;
    Ref<QuellinEngine::GameObject> secondProp;
    bool spinTurntable;

    void ctor();
    void Start();
    void Update();
    void OnGUI();
    void OnMouseDown();

    Ref<QuellinEngine::GameObject> SpawnCurrent();
    static void SetActiveWithChildren(Ref<QuellinEngine::GameObject> object, bool active);
    void PreviousEffect();
    void NextEffect();
    void PreviousGround();
    void NextGround();
    void ApplyGround();
    void OnEffectChanged();
    Ref<System::Collections::IEnumerator> SpawnLoop();
    // The seconds between spawns; a text that does not parse waits 1 s (warned once).
    float SpawnInterval();
    // The slow-motion button: a third of the speed, or back to 1.
    void ToggleSlowMotion();
    // The turntable's first slider shows angles above 90 less 180, and gives them back.
    static float SliderFromAngle(float x) { return x > 90.0f ? x - 180.0f : x; }
    static float AngleFromSlider(float value) { return value > 90.0f ? value + 180.0f : value; }

private:
    bool warnedInterval = false;
};

class PreviewClickPlacer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PreviewClickPlacer, QuellinEngine::CodeBehaviour);

public:
    Ref<EffectPreviewTool> tool;

    void OnMouseDown();
};
} // namespace Game
