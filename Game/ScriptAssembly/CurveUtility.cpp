#include "Game/ScriptAssembly/CurveUtility.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::CurveUtility, "Game.ScriptAssembly", SCRIPT_METHOD(LinearCopy),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
Ref<AnimationCurve> CurveUtility::LinearCopy(Ref<AnimationCurve> source)
{
    return Straighten(source);
}

Ref<AnimationCurve> CurveUtility::Straighten(Ref<AnimationCurve> source)
{
    Ref<AnimationCurve> result = AnimationCurve::New();
    for (int32_t i = 0; i < source->get_length(); ++i)
    {
        const int32_t n = source->get_length();
        Keyframe key = source->get_Item(i);
        float in = 0.0f, out = 0.0f;
        if (i > 0)
        {
            Keyframe before = source->get_Item(i - 1);
            in = (key.m_Value - before.m_Value) / (key.m_Time - before.m_Time);
        }
        if (i < n - 1)
        {
            Keyframe after = source->get_Item(i + 1);
            out = (after.m_Value - key.m_Value) / (after.m_Time - key.m_Time);
        }
        key.m_InTangent = in;
        key.m_OutTangent = out;
        result->AddKey(key);
    }
    return result;
}
} // namespace Game::ScriptAssembly
