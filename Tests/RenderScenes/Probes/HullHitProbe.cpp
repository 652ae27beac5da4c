#include "Tests/RenderScenes/Probes/HullHitProbe.h"

#include "Game/BattleUnits/BattleRecords.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
void HullHitProbe::Update()
{
    if (++frames != hitFrame || hitPoints == nullptr)
        return;
    for (const QuellinEngine::Vector3& point : *hitPoints)
    {
        Game::DamagePackage hit{};
        hit.damage = damage;
        hit.hitPoint = get_transform()->TransformPoint(point);
        hit.damageObject = get_gameObject();
        get_gameObject()->SendMessage("TakeDamage"_s, scriptrt::Box(hit),
                                      QuellinEngine::SendMessageOptions::DontRequireReceiver);
    }
}
} // namespace Probes

SCRIPT_REFLECT(Probes::HullHitProbe, "Probes", SCRIPT_FIELD(hitFrame), SCRIPT_FIELD(damage), SCRIPT_FIELD(hitPoints),
               SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Update));
