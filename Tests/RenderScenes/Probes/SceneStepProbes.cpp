#include "Tests/RenderScenes/Probes/SceneStepProbes.h"

#include <cstdio>

#include "Game/BattleUnits/Aircraft.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
using scriptrt::Ref;
namespace QE = QuellinEngine;

void MoverProbe::Update()
{
    ++frames;
    if (frames < startFrame || frames >= stopFrame)
        return;
    Ref<QE::Transform> own = get_transform();
    own->set_position(own->get_position() + velocity * QE::Time::get_deltaTime());
}

void AircraftStopProbe::Update()
{
    ++frames;
    Ref<Game::Aircraft> aircraft = GetComponent<Game::Aircraft>();
    if (aircraft == nullptr)
        return;
    if (frames == stopFrame)
        aircraft->Stop(false);
    if (logEvery > 0 && frames % logEvery == 0 && aircraft->get_Model() != nullptr)
    {
        char line[160];
        std::snprintf(line, sizeof line, "listing: %s frame %d height %.1f",
                      get_gameObject()->get_name()->ToUTF8().c_str(), int(frames),
                      double(aircraft->get_Model()->get_position().y));
        QE::Debug::Log(System::String::FromUTF8(line));
    }
}
} // namespace Probes

SCRIPT_REFLECT(Probes::MoverProbe, "Probes", SCRIPT_FIELD(velocity), SCRIPT_FIELD(startFrame), SCRIPT_FIELD(stopFrame),
               SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Probes::AircraftStopProbe, "Probes", SCRIPT_FIELD(stopFrame), SCRIPT_FIELD(logEvery),
               SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Update));
