#include "Game/BattleUnits/UnitBehaviours.h"

#include "Game/BattleUnits/EffectSequence.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using System::String;

void SpecialBattleUnit::Init()
{
    if (data != nullptr && (data->kind == 3 || data->kind == 5))
        innerRevealRadius = kWideRevealRadius;
    BattleUnit::Init();
}

void SpecialBattleUnit::Select(bool select)
{
    if (selection.orderKinds == nullptr)
        selection.orderKinds = System::Collections::Generic::List<int32_t>::New();
    selection.orderKinds->Clear();
    Ref<BattleManager> manager = Manager();
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    if (manager != nullptr && manager->order.kind != OrderPackage::kPowerUp && state == kNormal &&
        (central == nullptr || !central->turnsByUnit ||
         (manager->selectedObject != nullptr && manager->selectedObject == get_gameObject())))
    {
        bool ready = WeaponCount() == 0;
        for (int32_t i = 0; !ready && i < WeaponCount(); ++i)
        {
            Ref<Turret> weapon = (*weapons)[i];
            ready = weapon != nullptr && weapon->IsIntact() && !weapon->outOfAmmunition;
        }
        if (ready)
            selection.orderKinds->Add(OrderPackage::kTurretAim);
    }
    BattleUnit::Select(select);
}

void SpecialBattleUnit::Remove()
{
    // The effect is nobody's once the unit is gone: it goes when it has played.
    if (removalEffect != nullptr)
        ParticleAutoDestroy::DestroyAfterPlay(QuellinEngine::Object::Instantiate<GameObject>(
            removalEffect, get_transform()->get_position(), get_transform()->get_rotation()));
    BattleUnit::Remove();
}

void CollisionTagRelay::OnTriggerEnter(Ref<QuellinEngine::Collider> other)
{
    if (other == nullptr)
        return;
    Ref<GameObject> object = other->get_gameObject();
    if (object->CompareTag("Unit"_s) || object->CompareTag("Obstacle"_s))
        SendMessageUpwards("OnRelayedTrigger"_s, other, QuellinEngine::SendMessageOptions::DontRequireReceiver);
}

void GroundLoopMover::Start()
{
    Ref<QuellinEngine::Transform> self = get_transform();
    const Vector3 p = self->get_position();
    loop = Tweening::Tweens::Move(self, Vector3{p.x, 0.0f, p.z}, 1.0f)->SetLoops(-1, Tweening::LoopType::Restart);
}

void DebugPause::BreakOn(Ref<QuellinEngine::Object> target)
{
    QuellinEngine::Debug::LogWarning(
        String::Concat("Paused on "_s, target == nullptr ? "nothing"_s : target->get_name()));
    QuellinEngine::Debug::Break();
}

void DebugPause::BreakOnCollision(Ref<QuellinEngine::Collision> collision)
{
    Ref<QuellinEngine::Collider> hit = collision == nullptr ? nullptr : collision->get_collider();
    QuellinEngine::Debug::LogWarning(String::Concat("Paused on a collision with "_s,
                                                    hit == nullptr ? "nothing"_s : hit->get_gameObject()->get_name()));
    QuellinEngine::Debug::Break();
}
} // namespace Game

SCRIPT_REFLECT(Game::SpecialBattleUnit, "Game", SCRIPT_FIELD(removalEffect), SCRIPT_METHOD(Init), SCRIPT_METHOD(Select),
               SCRIPT_METHOD(Remove));
SCRIPT_REFLECT(Game::CollisionTagRelay, "Game", SCRIPT_METHOD(OnTriggerEnter));
SCRIPT_REFLECT(Game::GroundLoopMover, "Game", SCRIPT_FIELD(loop), SCRIPT_METHOD(Start));
SCRIPT_REFLECT(Game::DebugPause, "Game", SCRIPT_METHOD(BreakOn), SCRIPT_METHOD(BreakOnCollision));
