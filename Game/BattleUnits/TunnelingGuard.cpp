#include "Game/BattleUnits/TunnelingGuard.h"

#include <algorithm>
#include <cmath>

#include "ScriptAPI/Physics.h"
#include "ScriptAPI/RaycastHit.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Collider;
using QuellinEngine::Vector3;

Ref<System::String> TunnelingGuard::TriggerMessage()
{
    return "OnTriggerEnter"_s;
}

void TunnelingGuard::ctor()
{
    layerMask = -1;
    skinWidth = 0.1f;
}

void TunnelingGuard::Start()
{
    body = GetComponent<QuellinEngine::Rigidbody>();
    ownCollider = GetComponent<Collider>();
    if (body != nullptr)
        previousPosition = body->get_position();
    const Vector3 e = ownCollider == nullptr ? Vector3{} : ownCollider->get_bounds().get_extents();
    minimumExtent = std::min(std::min(e.x, e.y), e.z);
    partialExtent = minimumExtent * (1.0f - skinWidth);
    sqrMinimumExtent = minimumExtent * minimumExtent;
}

void TunnelingGuard::FixedUpdate()
{
    if (body == nullptr)
        return;
    const Vector3 position = body->get_position();
    const Vector3 step = position - previousPosition;
    const float sqrLength = step.x * step.x + step.y * step.y + step.z * step.z;
    if (sqrLength > sqrMinimumExtent && std::isfinite(sqrLength))
    {
        const float length = std::sqrt(sqrLength);
        const Vector3 direction = step * (1.0f / length);
        QuellinEngine::RaycastHit hit;
        if (QuellinEngine::Physics::Raycast(previousPosition, direction, hit, length, layerMask))
        {
            Ref<Collider> other = hit.get_collider();
            if (other != nullptr && other != ownCollider &&
                (other->get_gameObject()->CompareTag("Unit"_s) || other->get_gameObject()->CompareTag("Obstacle"_s)))
            {
                body->set_position(hit.get_point() - direction * partialExtent);
                if (ownCollider != nullptr && ownCollider->get_isTrigger())
                    ownCollider->get_gameObject()->SendMessage(TriggerMessage(), other,
                                                               QuellinEngine::SendMessageOptions::RequireReceiver);
                return;
            }
        }
    }
    previousPosition = body->get_position();
}
} // namespace Game

SCRIPT_REFLECT(Game::TunnelingGuard, "Game", SCRIPT_FIELD(layerMask), SCRIPT_FIELD(skinWidth),
               SCRIPT_FIELD(minimumExtent), SCRIPT_FIELD(partialExtent), SCRIPT_FIELD(sqrMinimumExtent),
               SCRIPT_FIELD(previousPosition), SCRIPT_FIELD(body), SCRIPT_FIELD(ownCollider), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(FixedUpdate));
