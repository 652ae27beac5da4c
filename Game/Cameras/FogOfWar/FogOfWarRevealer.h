#pragma once
// FogOfWarRevealer: a unit or object that sees. It owns one revealer record of the fog-of-war
// manager and copies its position, radii and mode into it every frame; battle objects switch
// `revealing` by team and ask it to look again (RefreshSight) after a move.
//
//     Ref<FogOfWarRevealer> eye = ship->AddComponent<FogOfWarRevealer>();
//     eye->mode = FogOfWar::kCachedSight;
//     eye->radii = Vector2{2, 300};   // inner, outer in world units
//     eye->RefreshSight();            // the cached sight is built again at the next computation
//
// Disabling the component only deactivates its record; destroying it hands the record back. The
// record is shared with the manager's worker: every write holds the record's lock. Main thread.
#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"

namespace Game
{
using scriptrt::Ref;

class FogOfWarRevealer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FogOfWarRevealer, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Transform> cachedTransform;
    QuellinEngine::Vector2 radii; // x inner, y outer, world units
    int32_t mode;                 // the record's reveal mode
    bool revealing;
    Ref<FogOfWar::Revealer> record;

    void ctor();
    void Awake();
    void Update() { UpdateRecord(); }
    void UpdateRecord();
    void OnDisable();
    void OnDestroy();
    void RefreshSight();
};
} // namespace Game
