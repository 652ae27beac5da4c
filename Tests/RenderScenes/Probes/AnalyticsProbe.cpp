#include "Tests/RenderScenes/Probes/AnalyticsProbe.h"

#include "ScriptAPI/Analytics/Analytics.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
using scriptrt::Ref;
using System::String;

void AnalyticsProbe::Start()
{
    Ref<QuellinEngine::Analytics::EventDictionary> values = QuellinEngine::Analytics::EventDictionary::New();
    values->Add("level"_s, scriptrt::Box(int32_t(3)));
    values->Add("ship"_s, "Kestrel"_s);
    values->Add("won"_s, scriptrt::Box(true));
    const int32_t result = QuellinEngine::Analytics::Analytics::CustomEvent(eventName, values);
    QuellinEngine::Debug::Log(String::Concat("analytics: custom event "_s, String::FromUTF8(std::to_string(result))));
    updated = scriptrt::Lambda([] {
        const int32_t speed = QuellinEngine::RemoteSettings::GetInt("speed"_s, -1);
        QuellinEngine::Debug::Log(
            String::Concat("analytics: remote settings updated, speed "_s, String::FromUTF8(std::to_string(speed))));
    });
    QuellinEngine::RemoteSettings::add_Updated(updated);
}

void AnalyticsProbe::OnDestroy()
{
    if (updated != nullptr)
        QuellinEngine::RemoteSettings::remove_Updated(updated);
    updated = nullptr;
}

void AnalyticsProbe::Update()
{
    if (++frames == loadFrame && !String::IsNullOrEmpty(nextScene))
        QuellinEngine::SceneManagement::SceneManager::LoadScene(nextScene);
}
} // namespace Probes

SCRIPT_REFLECT(Probes::AnalyticsProbe, "Probes", SCRIPT_FIELD(eventName), SCRIPT_FIELD(loadFrame),
               SCRIPT_FIELD(nextScene), SCRIPT_PRIVATE_FIELD(frames), SCRIPT_PRIVATE_FIELD(updated),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(OnDestroy));
