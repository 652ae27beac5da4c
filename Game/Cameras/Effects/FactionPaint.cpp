#include "Game/Cameras/Effects/FactionPaint.h"

#include "Game/BattleUnits/BattleUnit.h"
#include "Game/Records/PlayerRecord.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void FactionPaint::ctor()
{
    slot = 0;
    paintedFaction = -1;
}

void FactionPaint::Update()
{
    const int32_t faction = OwnerFaction();
    if (faction != paintedFaction)
        Apply(faction);
}

int32_t FactionPaint::OwnerFaction()
{
    if (unit == nullptr)
        unit = GetComponent<BattleUnit>();
    Ref<PlayerRecord> owner = unit != nullptr ? unit->Owner() : nullptr;
    return owner != nullptr ? owner->faction : -1;
}

void FactionPaint::Apply(int32_t faction)
{
    paintedFaction = faction;
    if (paints == nullptr || hulls == nullptr || faction < 0 || faction >= paints->get_Length())
        return;
    Ref<QuellinEngine::Material> paint = (*paints)[faction];
    if (paint == nullptr)
        return;
    for (const Ref<QuellinEngine::Renderer>& hull : *hulls)
    {
        if (hull == nullptr)
            continue;
        Ref<scriptrt::Array<Ref<QuellinEngine::Material>>> materials = hull->get_sharedMaterials();
        if (materials == nullptr || slot < 0 || slot >= materials->get_Length())
            continue;
        (*materials)[slot] = paint;
        hull->set_sharedMaterials(materials);
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::FactionPaint, "Game", SCRIPT_FIELD(paints), SCRIPT_FIELD(hulls), SCRIPT_FIELD(slot),
               SCRIPT_FIELD(paintedFaction), SCRIPT_FIELD(unit), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(OwnerFaction), SCRIPT_METHOD(Apply));
