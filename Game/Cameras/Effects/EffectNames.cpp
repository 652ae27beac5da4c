#include "Game/Cameras/Effects/EffectNames.h"

#include "Generated/GameNames.h"

namespace Game::EffectNames
{
namespace Names = GameNames::State::Effects;

// Static storage is scanned by the collector, so a kept text stays alive.
#define EFFECT_NAME(function, text)                                              \
    Ref<System::String> function()                                               \
    {                                                                            \
        static const Ref<System::String> kept = System::String::FromUTF16(text); \
        return kept;                                                             \
    }

EFFECT_NAME(TriggerEvent, Names::TriggerEvent)
EFFECT_NAME(TriggerLogText, Names::TriggerLogText)
EFFECT_NAME(TriggerExecuteMethod, Names::TriggerExecuteMethod)
EFFECT_NAME(HazardTag, Names::HazardTag)
EFFECT_NAME(SurfaceTag, Names::SurfaceTag)
EFFECT_NAME(SelectionEvent, Names::SelectionEvent)
EFFECT_NAME(TintProperty, Names::TintProperty)
EFFECT_NAME(ProjectorTextureProperty, Names::ProjectorTextureProperty)
EFFECT_NAME(RepeatReleaseLogText, Names::RepeatReleaseLogText)
EFFECT_NAME(MarkerPlainPart, Names::MarkerParts::Plain)
EFFECT_NAME(MarkerSpinningPart, Names::MarkerParts::Spinning)
EFFECT_NAME(MarkerParticlePart, Names::MarkerParts::Particles)
EFFECT_NAME(OpeningHeadingKey, Names::OpeningHeadingKey)
EFFECT_NAME(OpeningPowerKey, Names::OpeningPowerKey)
#undef EFFECT_NAME
} // namespace Game::EffectNames
