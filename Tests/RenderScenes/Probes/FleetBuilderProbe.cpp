#include "Tests/RenderScenes/Probes/FleetBuilderProbe.h"

#include "Game/BattleUnits/Fleet/FleetBuilder.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PlayerRecord.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
using scriptrt::Ref;
using System::String;
namespace QE = QuellinEngine;

void FleetBuilderProbe::ctor()
{
    budget = 1000;
    seed = 7;
}

void FleetBuilderProbe::Start()
{
    // The models' sway and the captains are drawn at random: one seed, one picture.
    QE::Random::set_seed(seed);
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    state->gameMode = 2;
    state->hintShown8 = state->hintShown9 = 1;
    state->players = System::Collections::Generic::List<Ref<Game::PlayerRecord>>::New();
    Ref<Game::PlayerRecord> player = Game::PlayerRecord::New();
    player->name = "Aldren"_s;
    player->faction = 1;
    state->players->Add(player);
    if (builderPrefab == nullptr)
    {
        QE::Debug::LogError("FleetBuilderProbe has no builder prefab"_s);
        return;
    }
    Ref<QE::GameObject> object = QE::Object::Instantiate(builderPrefab);
    object->SetActive(true);
    Ref<Game::FleetBuilder> builder = object->GetComponentInChildren<Game::FleetBuilder>();
    if (builder == nullptr)
    {
        QE::Debug::LogError("FleetBuilderProbe: the builder prefab holds no fleet builder"_s);
        return;
    }
    builder->Start();
    builder->Begin(budget, player->faction, Game::FleetBuilder::kSetupMode);
    for (int32_t i = 0; catalogShips != nullptr && i < catalogShips->get_Length(); ++i)
        builder->AddShip((*catalogShips)[i]);
    if (openDetails)
    {
        builder->OpenDetails();
        builder->SelectMount(mount);
    }
}
} // namespace Probes

SCRIPT_REFLECT(Probes::FleetBuilderProbe, "Probes", SCRIPT_FIELD(builderPrefab), SCRIPT_FIELD(budget),
               SCRIPT_FIELD(catalogShips), SCRIPT_FIELD(openDetails), SCRIPT_FIELD(mount), SCRIPT_FIELD(seed),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start));
