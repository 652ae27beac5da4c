#include "Game/Records/PowerUpSnapshot.h"

#include "ScriptAPI/Component.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;
using System::String;

namespace
{
[[noreturn]] void Refuse(Ref<String> message)
{
    scriptrt::Throw(System::ArgumentException::New(message, "pickup"_s));
}

int32_t IntField(const Ref<QuellinEngine::Component>& pickup, Ref<String> name)
{
    Ref<System::Reflection::FieldInfo> field = pickup->GetType()->GetField(name);
    if (field == nullptr)
        Refuse(String::Concat("PowerUpSnapshot.FromObject: the pickup component has no field "_s, name));
    Ref<System::Object> value = field->GetValue(Ref<System::Object>(pickup));
    return value == nullptr ? 0 : scriptrt::Unbox<int32_t>(value);
}
} // namespace

Ref<String> PowerUpSnapshot::PickupComponentName()
{
    return "PowerUp"_s;
}

Ref<PowerUpSnapshot> PowerUpSnapshot::FromObject(Ref<QuellinEngine::GameObject> pickup)
{
    if (pickup == nullptr)
        Refuse("PowerUpSnapshot.FromObject: the pickup object is null"_s);
    Ref<QuellinEngine::Component> component = pickup->GetComponent(PickupComponentName());
    if (component == nullptr)
        Refuse(String::Concat("PowerUpSnapshot.FromObject: the object '"_s, pickup->get_name(),
                              "' has no PowerUp component"_s));
    Ref<PowerUpSnapshot> snapshot = PowerUpSnapshot::New();
    snapshot->kind = IntField(component, "kind"_s);
    snapshot->collectedBy = IntField(component, "collectedBy"_s);
    snapshot->position = pickup->get_transform()->get_position();
    return snapshot;
}
} // namespace Game

SCRIPT_REFLECT(Game::PowerUpSnapshot, "Game", SCRIPT_FIELD(kind), SCRIPT_FIELD(position), SCRIPT_FIELD(collectedBy),
               SCRIPT_METHOD(FromObject), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::PlayerUnitIndexes, "Game", SCRIPT_FIELD(playerIndex), SCRIPT_FIELD(unitIndexes),
               SCRIPT_SERIALIZABLE);
