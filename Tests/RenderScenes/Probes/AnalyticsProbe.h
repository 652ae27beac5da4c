#pragma once
// AnalyticsProbe: a probe for the analytics session end to end. At Start it sends the custom
// event `eventName` with three values (an integer, a text and a flag), logging
// "analytics: custom event <result code>", and listens to RemoteSettings.Updated, logging
// "analytics: remote settings updated, speed <the "speed" preference>" each time; at frame
// `loadFrame` (counted from 1; 0 never) it loads the scene `nextScene`.
//
//     Scene source: {"script": "Probes.AnalyticsProbe",
//                    "fields": {"eventName": "probe_event", "loadFrame": 3, "nextScene": "Second"}}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/RemoteSettings.h"
#include "scriptrt/String.h"

namespace Probes
{
class AnalyticsProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AnalyticsProbe, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<System::String> eventName;
    int32_t loadFrame;
    scriptrt::Ref<System::String> nextScene;

    void Start();
    void Update();
    void OnDestroy();

private:
    int32_t frames;
    scriptrt::Ref<QuellinEngine::UpdatedEventHandler> updated;
};
} // namespace Probes
