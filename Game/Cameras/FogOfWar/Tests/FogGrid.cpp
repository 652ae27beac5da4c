#include "Game/Cameras/FogOfWar/Tests/FogGrid.h"

#include "Game/BattleFlow/IBattleFog.h"
#include "ScriptAPI/Object.h"

namespace FogTest
{
void ClearFogStatics()
{
    FogOfWar::Statics& s = FogOfWar::S();
    s.revealers->Clear();
    s.pendingAdd->Clear();
    s.pendingRemove->Clear();
    s.Instance = nullptr;
    s.Started = nullptr;
    s.Destroyed = nullptr;
    s.pacing = FogOfWar::kPacingAuto;
    Game::IBattleFog::S().fog = nullptr;
}

void FogGrid::SetUp()
{
    ClearFogStatics();
    // Inactive, so the manager's engine messages stay out of the way.
    object = QuellinEngine::GameObject::New("FogGrid"_s);
    object->SetActive(false);
    fog = object->AddComponent<FogOfWar>();
}

void FogGrid::TearDown()
{
    QuellinEngine::Object::DestroyImmediate(object);
    object = nullptr;
    fog = nullptr;
    ClearFogStatics();
}

void FogGrid::Make(int32_t res, int32_t world, float span)
{
    if (world == 0)
        world = res;
    fog->resolution = res;
    fog->worldSize = world;
    fog->heightRange = QuellinEngine::Vector2{0, span};
    fog->volumeSize = Vector3{float(world), span, float(world)};
    fog->origin = Vector3{0, 0, 0};
    fog->heights = scriptrt::Array2<int32_t>::New(res, res);
    fog->previousCells = FogOfWar::CellArray::New(int64_t(res) * res);
    fog->currentCells = FogOfWar::CellArray::New(int64_t(res) * res);
    fog->scratchCells = FogOfWar::CellArray::New(int64_t(res) * res);
    fog->sightTolerance = 0;
}

Ref<FogOfWar::Revealer> FogGrid::Eye(int32_t mode, Vector3 at, float inner, float outer)
{
    Ref<FogOfWar::Revealer> eye = FogOfWar::Revealer::New();
    eye->mode = mode;
    eye->position = at;
    eye->innerRadius = inner;
    eye->outerRadius = outer;
    eye->active = true;
    return eye;
}

std::string FogGrid::Picture()
{
    std::string out;
    for (int32_t z = fog->resolution - 1; z >= 0; --z)
    {
        for (int32_t x = 0; x < fog->resolution; ++x)
            out += Red(x, z) == 255 ? '#' : Red(x, z) == 0 ? '.' : '+';
        out += '\n';
    }
    return out;
}

void FogGrid::RevealOnce(const Ref<FogOfWar::Revealer>& eye)
{
    for (Color32& cell : *fog->currentCells)
        cell.r = 0;
    if (eye->mode == FogOfWar::kCircle)
        fog->RevealCircle(*eye);
    else if (eye->mode == FogOfWar::kCachedSight)
        fog->RevealCachedSight(*eye);
    else
        fog->RevealLiveSight(*eye);
}
} // namespace FogTest
