#include "Tests/RenderScenes/Probes/SceneStepProbes.h"

#include <cstdio>

#include "Game/BattleUnits/Aircraft.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/ICall.h"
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

Ref<QE::GameObject> DemoCollisionProbe::Copy(Ref<QE::GameObject> original, QE::Vector3 at)
{
    if (original == nullptr)
        return nullptr;
    Ref<QE::GameObject> copy = scriptrt::Cast<QE::GameObject>(
        QE::Object::Instantiate(original, at, original->get_transform()->get_rotation()));
    if (copy != nullptr)
        copy->SetActive(true);
    return copy;
}

void DemoCollisionProbe::Update()
{
    ++frames;
    if (frames == spawnFrame)
    {
        QE::Random::set_seed(seed);
        falling = Copy(debrisTemplate, fallingAt);
        struck = Copy(debrisTemplate, struckAt);
        shot = Copy(shotTemplate, shotAt);
    }
    if (frames < spawnFrame || logEvery <= 0 || (frames - spawnFrame) % logEvery != 0)
        return;
    auto state = [](const Ref<QE::GameObject>& object) { return object == nullptr ? "gone" : "here"; };
    char line[200];
    std::snprintf(line, sizeof line, "listing: frame %d ship %s falling %s struck %s shot %s", int(frames),
                  ship != nullptr && ship->get_activeSelf() ? "on" : "off", state(falling), state(struck), state(shot));
    QE::Debug::Log(System::String::FromUTF8(line));
}

void QualityProbe::Update()
{
    ++frames;
    if (frames != switchFrame)
        return;
    QE::QualitySettings::SetQualityLevel(level, true);
    char line[120];
    std::snprintf(line, sizeof line, "listing: frame %d quality %d anti-aliasing %d", int(frames),
                  int(QE::QualitySettings::GetQualityLevel()), int(QE::QualitySettings::get_antiAliasing()));
    QE::Debug::Log(System::String::FromUTF8(line));
}

void ResolutionProbe::Update()
{
    ++frames;
    if (frames == requestFrame)
        QE::Screen::SetResolution(width, height, true);
    if (frames == requestFrame + 1)
    {
        char line[120];
        std::snprintf(line, sizeof line, "listing: frame %d screen %d x %d", int(frames), int(QE::Screen::get_width()),
                      int(QE::Screen::get_height()));
        QE::Debug::Log(System::String::FromUTF8(line));
    }
    if (captureFrame > 0 && frames == captureFrame && fileName != nullptr)
    {
        Ref<System::String> path =
            System::String::Concat(QE::Application::get_persistentDataPath(), System::String::FromUTF8("/"), fileName);
        SCRIPT_ICALL("QuellinEngine.Application::CaptureScreenshot(System.String,System.Int32)",
                     void(System::String*, int32_t))
        (path.get(), 1);
    }
}
} // namespace Probes

SCRIPT_REFLECT(Probes::ResolutionProbe, "Probes", SCRIPT_FIELD(width), SCRIPT_FIELD(height), SCRIPT_FIELD(requestFrame),
               SCRIPT_FIELD(captureFrame), SCRIPT_FIELD(fileName), SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Probes::QualityProbe, "Probes", SCRIPT_FIELD(level), SCRIPT_FIELD(switchFrame),
               SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Probes::MoverProbe, "Probes", SCRIPT_FIELD(velocity), SCRIPT_FIELD(startFrame), SCRIPT_FIELD(stopFrame),
               SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Probes::AircraftStopProbe, "Probes", SCRIPT_FIELD(stopFrame), SCRIPT_FIELD(logEvery),
               SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Probes::DemoCollisionProbe, "Probes", SCRIPT_FIELD(seed), SCRIPT_FIELD(spawnFrame),
               SCRIPT_FIELD(logEvery), SCRIPT_FIELD(ship), SCRIPT_FIELD(debrisTemplate), SCRIPT_FIELD(shotTemplate),
               SCRIPT_FIELD(fallingAt), SCRIPT_FIELD(struckAt), SCRIPT_FIELD(shotAt), SCRIPT_PRIVATE_FIELD(frames),
               SCRIPT_PRIVATE_FIELD(falling), SCRIPT_PRIVATE_FIELD(struck), SCRIPT_PRIVATE_FIELD(shot),
               SCRIPT_METHOD(Update));
