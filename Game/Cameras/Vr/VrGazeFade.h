#pragma once
// The gaze fade of the VR world-space panels: how directly the viewer looks at a panel (the dot
// product of the head's forward axis and the direction from the head to the panel, both
// normalized) sets the panel's alpha: opaque above `fullDot`, at `minAlpha` at and below `lowDot`,
// a linear ramp between (never below `minAlpha`).
//
//     group->set_alpha(VrGazeFade::Alpha(VrGazeFade::Dot(head, panel), 0.6f, 0.2f, 0.1f));
#include <algorithm>

#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"

namespace Game::VrGazeFade
{
inline float Alpha(float dot, float fullDot, float lowDot, float minAlpha)
{
    if (dot > fullDot)
        return 1;
    if (dot > lowDot)
        return std::max(minAlpha, (dot - lowDot) / (fullDot - lowDot));
    return minAlpha;
}

inline float Dot(const scriptrt::Ref<QuellinEngine::Transform>& head, QuellinEngine::Vector3 panelPosition)
{
    const QuellinEngine::Vector3 toPanel = panelPosition - head->get_position();
    return QuellinEngine::Vector3::Dot(head->get_forward().get_normalized(), toPanel.get_normalized());
}
} // namespace Game::VrGazeFade
