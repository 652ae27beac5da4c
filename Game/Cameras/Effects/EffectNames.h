#pragma once
// The fixed texts the scripted scenes and effect behaviours share with the game's data (the names
// contract): the trigger event, log texts, tags, event names, material property names and the
// marker's child names. Each is made once and kept.
#include "scriptrt/String.h"

namespace Game::EffectNames
{
using scriptrt::Ref;

// The event every battle trigger listens to; broadcast without an argument when a counter changes.
Ref<System::String> TriggerEvent();
// The fixed start of the line a trigger writes when it executes (the result key follows).
Ref<System::String> TriggerLogText();
// The name under which a delayed trigger's execution is scheduled.
Ref<System::String> TriggerExecuteMethod();
// The tag a collider needs for a hazard zone to roll for it.
Ref<System::String> HazardTag();
// The tag of surfaces that accept pointer commands.
Ref<System::String> SurfaceTag();
// The object-selection event (one ObjectSelectionPackage argument).
Ref<System::String> SelectionEvent();
// The tint colour property of the effect shaders, and the projectors' texture property.
Ref<System::String> TintProperty();
Ref<System::String> ProjectorTextureProperty();
// The line a repeating button writes on a logged release.
Ref<System::String> RepeatReleaseLogText();
// The child names of a marker's plain, spinning and particle parts.
Ref<System::String> MarkerPlainPart();
Ref<System::String> MarkerSpinningPart();
Ref<System::String> MarkerParticlePart();
// The preferences that give a scripted opening's first move (heading and power slider value).
Ref<System::String> OpeningHeadingKey();
Ref<System::String> OpeningPowerKey();
} // namespace Game::EffectNames
