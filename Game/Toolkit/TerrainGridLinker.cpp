#include "Game/Toolkit/TerrainGridLinker.h"

#include <cmath>

#include "ScriptAPI/Terrain.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void TerrainGridLinker::Start()
{
    using QuellinEngine::Terrain;
    auto terrains = Terrain::get_activeTerrains();
    if (terrains == nullptr)
        return;
    const int32_t count = int32_t(terrains->get_Length());
    const auto Near = [this](float a, float b) { return std::fabs(a - b) <= tolerance; };
    for (int32_t i = 0; i < count; ++i)
    {
        scriptrt::Ref<Terrain> self = (*terrains)[i];
        if (self == nullptr || self->get_terrainData() == nullptr)
            continue;
        const QuellinEngine::Vector3 p = self->get_transform()->get_position();
        const QuellinEngine::Vector3 s = self->get_terrainData()->get_size();
        scriptrt::Ref<Terrain> sides[4]; // left, top, right, bottom
        for (int32_t j = 0; j < count; ++j)
        {
            scriptrt::Ref<Terrain> other = (*terrains)[j];
            if (j == i || other == nullptr || other->get_terrainData() == nullptr)
                continue;
            const QuellinEngine::Vector3 q = other->get_transform()->get_position();
            const QuellinEngine::Vector3 t = other->get_terrainData()->get_size();
            if (!Near(s.x, t.x) || !Near(s.z, t.z))
                continue;
            if (Near(q.z, p.z) && Near(q.x + t.x, p.x))
                sides[0] = other;
            else if (Near(q.z, p.z) && Near(p.x + s.x, q.x))
                sides[2] = other;
            else if (Near(q.x, p.x) && Near(p.z + s.z, q.z))
                sides[1] = other;
            else if (Near(q.x, p.x) && Near(q.z + t.z, p.z))
                sides[3] = other;
        }
        self->SetNeighbors(sides[0], sides[1], sides[2], sides[3]);
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::TerrainGridLinker, "Game", SCRIPT_FIELD(tolerance), SCRIPT_METHOD(Start));
