#include "Game/ScriptAssembly/BlendCurves.h"

#include "Game/ScriptAssembly/CurveUtility.h"
#include "Game/ScriptAssembly/TerrainCurve.h"
#include "ScriptAPI/Mathf.h"

namespace Game::ScriptAssembly
{
void BuildBlendCurves(Ref<List<Ref<TerrainCurve>>> curves, Ref<List<bool>> enabled, Ref<List<float>> widths,
                      int32_t mode, Ref<CurveUtility> utility)
{
    const int32_t n = curves->get_Count();
    int32_t count = n;
    for (int32_t i = 0; i < n; ++i)
        if (!enabled->get_Item(i))
        {
            curves->get_Item(i)->curve = AnimationCurve::Linear(0, 0, 0, 0);
            --count;
        }
    if (count == 1)
    {
        for (int32_t i = 0; i < n; ++i)
            if (enabled->get_Item(i))
                curves->get_Item(i)->curve = AnimationCurve::Linear(0, 1, 1, 1);
        return;
    }
    const float w = 1.0f / float(count);
    const float h = w / 2.0f;
    const float epsilon = 0.0000001f;
    int32_t disabled = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        if (!enabled->get_Item(i))
        {
            ++disabled;
            continue;
        }
        const int32_t e = i - disabled;
        Ref<TerrainCurve> entry = curves->get_Item(i);
        entry->curve = AnimationCurve::New();
        float a, b;
        if (mode == 1)
        {
            a = (1.0f - widths->get_Item(e == 0 ? 1 : i)) * h;
            b = (1.0f - widths->get_Item(e == count - 1 ? i : i + 1)) * h;
        }
        else
            a = b = (1.0f - widths->get_Item(0)) * h;
        Ref<Array<Keyframe>> keys;
        if (e == 0)
        {
            keys = Array<Keyframe>::New(3);
            (*keys)[0] = Keyframe(0, 1);
            (*keys)[1] = Keyframe(h + a, 1);
            (*keys)[2] = Keyframe(h + w - a + epsilon, 0);
        }
        else if (e < count - 1)
        {
            // Four places; a third key that would sit on the second stays (0, 0).
            keys = Array<Keyframe>::New(4);
            (*keys)[0] = Keyframe(h + w * float(e - 1) + a - epsilon, 0);
            (*keys)[1] = Keyframe(h + w * float(e) - a, 1);
            const float third = h + w * float(e) + b;
            if (!QuellinEngine::Mathf::Approximately(third, (*keys)[1].m_Time))
                (*keys)[2] = Keyframe(third, 1);
            (*keys)[3] = Keyframe(h + w * float(e + 1) - b + epsilon, 0);
        }
        else
        {
            keys = Array<Keyframe>::New(3);
            (*keys)[0] = Keyframe(h + w * float(e - 1) + b - epsilon, 0);
            (*keys)[1] = Keyframe(1.0f - b - h, 1);
            (*keys)[2] = Keyframe(1, 1);
        }
        entry->curve = utility->LinearCopy(AnimationCurve::New(keys));
    }
}
} // namespace Game::ScriptAssembly
