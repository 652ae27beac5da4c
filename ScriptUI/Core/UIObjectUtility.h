#pragma once
// QuellinEngine.UI.UIObjectUtility: how the UI library destroys the objects it made. While
// playing, game objects are first taken out of their hierarchy and everything goes at the end of
// the frame; outside play mode at once. `DestroyImmediate` is at once only in the editor, so in
// the player stencil copies stay alive until the end of the frame.
//
//     UIObjectUtility::DestroyImmediate(copy);     // none or destroyed: nothing
//     UIObjectUtility::SetHideFlags(mesh, UIObjectUtility::kHiddenAndKept);
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Object;
}

namespace QuellinEngine::UI
{
using scriptrt::Ref;

class UIObjectUtility
{
public:
    // Kept out of the hierarchy and of saved data, never unloaded as unused.
    static constexpr int32_t kHiddenAndKept = 61;

    static void Destroy(Ref<QuellinEngine::Object> obj);
    static void DestroyImmediate(Ref<QuellinEngine::Object> obj);
    static void SetHideFlags(Ref<QuellinEngine::Object> obj, int32_t flags);
    static int32_t GetHideFlags(Ref<QuellinEngine::Object> obj);
};
} // namespace QuellinEngine::UI
