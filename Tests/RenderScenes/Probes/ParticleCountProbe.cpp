#include "Tests/RenderScenes/Probes/ParticleCountProbe.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/ParticleSystem.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
using scriptrt::Ref;
namespace QE = QuellinEngine;

void ParticleCountProbe::Update()
{
    ++frames;
    Ref<QE::ParticleSystem> system = GetComponent<QE::ParticleSystem>();
    if (system == nullptr)
        return;
    if (frames == pauseFrame)
        system->Pause(pauseChildren);
    if (logFrames == nullptr)
        return;
    for (int32_t i = 0; i < logFrames->get_Length(); ++i)
    {
        if ((*logFrames)[i] != frames)
            continue;
        QE::Debug::Log(System::String::Format("listing: {0} frame {1}: {2} particles"_s, get_name(), frames,
                                              system->get_particleCount()));
    }
}
} // namespace Probes

SCRIPT_REFLECT(Probes::ParticleCountProbe, "Probes", SCRIPT_FIELD(logFrames), SCRIPT_FIELD(pauseFrame),
               SCRIPT_FIELD(pauseChildren), SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Update));
