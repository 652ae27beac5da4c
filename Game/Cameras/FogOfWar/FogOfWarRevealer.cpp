#include "Game/Cameras/FogOfWar/FogOfWarRevealer.h"

#include <mutex>

#include "scriptrt/Reflect.h"

namespace Game
{
void FogOfWarRevealer::ctor()
{
    radii = QuellinEngine::Vector2{2, 30};
    mode = FogOfWar::kCircle;
    revealing = true;
}

void FogOfWarRevealer::Awake()
{
    cachedTransform = get_transform();
    record = FogOfWar::CreateRevealer();
}

void FogOfWarRevealer::UpdateRecord()
{
    if (record == nullptr)
        return;
    FogOfWar::Revealer& r = *record;
    FogOfWar::Revealer::Hold hold(&r);
    if (revealing)
    {
        // A cached sight keeps its mask while the object moves, until RefreshSight.
        if (mode != FogOfWar::kCachedSight)
            r.sightValid = false;
        r.position = cachedTransform->get_position();
        r.innerRadius = radii.x;
        r.outerRadius = radii.y;
        r.mode = mode;
        r.active = true;
    }
    else if (r.active)
    {
        r.sightValid = false;
        r.active = false;
    }
}

void FogOfWarRevealer::OnDisable()
{
    if (record == nullptr)
        return;
    FogOfWar::Revealer::Hold hold(record);
    record->active = false;
}

void FogOfWarRevealer::OnDestroy()
{
    if (record == nullptr)
        return;
    FogOfWar::DeleteRevealer(record);
    record = nullptr;
}

void FogOfWarRevealer::RefreshSight()
{
    if (record == nullptr)
        return;
    FogOfWar::Revealer::Hold hold(record);
    record->sightValid = false;
}
} // namespace Game

SCRIPT_REFLECT(Game::FogOfWarRevealer, "Game", SCRIPT_FIELD(cachedTransform), SCRIPT_FIELD(radii), SCRIPT_FIELD(mode),
               SCRIPT_FIELD(revealing), SCRIPT_FIELD(record), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(Update), SCRIPT_METHOD(UpdateRecord), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnDestroy),
               SCRIPT_METHOD(RefreshSight));
