#include "Game/ScriptAssembly/TerrainCurve.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::TerrainCurve, "Game.ScriptAssembly", SCRIPT_FIELD(caption), SCRIPT_FIELD(curve),
               SCRIPT_FIELD(storedCurve), SCRIPT_FIELD(viewFlag), SCRIPT_FIELD(presetKind), SCRIPT_FIELD(viewEnabled),
               SCRIPT_FIELD(viewExpanded), SCRIPT_FIELD(viewSize), SCRIPT_FIELD(viewOffset), SCRIPT_FIELD(viewGrid),
               SCRIPT_FIELD(viewScroll), SCRIPT_FIELD(viewSteps), SCRIPT_FIELD(viewFactor), SCRIPT_FIELD(weight),
               SCRIPT_FIELD(noiseRotated), SCRIPT_FIELD(noiseAngle), SCRIPT_METHOD(ClearCurve), SCRIPT_METHOD(Invert),
               SCRIPT_METHOD(RestoreCurve), SCRIPT_METHOD(StoreCurve), SCRIPT_METHOD(SetRamp), SCRIPT_METHOD(SetZero),
               SCRIPT_METHOD(SetOne), SCRIPT_METHOD(SetValueAt), SCRIPT_METHOD(MakeLinear), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void TerrainCurve::ctor()
{
    caption = "Curve"_s;
    curve = AnimationCurve::New();
    storedCurve = AnimationCurve::New();
}

void TerrainCurve::ClearCurve()
{
    curve = AnimationCurve::Linear(0, 0, 1, 0);
}

void TerrainCurve::Invert()
{
    Ref<AnimationCurve> result = AnimationCurve::New();
    for (int32_t i = 0; i < curve->get_length(); ++i)
    {
        Keyframe key = (*curve->get_keys())[i];
        key.m_Value = 1.0f - key.m_Value;
        key.m_InTangent = -key.m_InTangent;
        key.m_OutTangent = -key.m_OutTangent;
        result->AddKey(key);
    }
    curve = AnimationCurve::New(result->get_keys());
}

void TerrainCurve::RestoreCurve()
{
    curve = AnimationCurve::New(storedCurve->get_keys());
}

void TerrainCurve::StoreCurve()
{
    storedCurve = AnimationCurve::New(curve->get_keys());
}

void TerrainCurve::SetRamp()
{
    curve = AnimationCurve::Linear(0, 0, 1, 1);
    presetKind = 0;
}

void TerrainCurve::SetZero()
{
    curve = AnimationCurve::Linear(0, 0, 1, 0);
    presetKind = 1;
}

void TerrainCurve::SetOne()
{
    curve = AnimationCurve::Linear(0, 1, 1, 1);
    presetKind = 2;
    viewSize = 256.0f;
    viewOffset = Vector2(0, 0);
    viewScroll = Vector2(0, 0);
    viewSteps = 7;
    viewFactor = 2.0f;
    viewFlag = false;
}

void TerrainCurve::SetValueAt(float time, float value)
{
    if (curve->AddKey(time, value) != -1)
        return;
    Ref<Array<Keyframe>> keys = curve->get_keys();
    for (int32_t i = 0; i < curve->get_length(); ++i)
        if ((*keys)[i].m_Time == time)
            (*keys)[i].m_Value = value;
    curve = AnimationCurve::New(keys);
}

void TerrainCurve::MakeLinear()
{
    curve = CurveUtility::Straighten(curve);
}

Ref<TerrainCurve> TerrainCurve::WithCurve(Ref<AnimationCurve> curve)
{
    Ref<TerrainCurve> record = TerrainCurve::New();
    record->curve = curve;
    record->storedCurve = AnimationCurve::New(curve->get_keys());
    return record;
}
} // namespace Game::ScriptAssembly
