#pragma once
// TerrainCurve: the shaping curve the generator's filters, masks, colour ranges and outputs share:
// the working curve, a stored copy, the preset applied last and the settings of the curve's panel.
// The editing operations always build a new curve from a key copy (a curve is never edited in
// place but through AddKey).
//
//     Ref<TerrainCurve> c = TerrainCurve::New();   // two empty curves
//     c->SetRamp();                                 // (0, 0) - (1, 1)
//     c->SetValueAt(0.5f, 0.3f);                    // a third key
//     c->MakeLinear();                              // straight segments
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainCurve : public System::Object
{
    SCRIPT_CLASS(TerrainCurve, System::Object);

public:
    Text caption;
    Ref<AnimationCurve> curve;
    Ref<AnimationCurve> storedCurve;
    bool viewFlag = false;
    int32_t presetKind = 0;
    bool viewEnabled = true;
    bool viewExpanded = true;
    float viewSize = 256.0f;
    Vector2 viewOffset = Vector2(0, 0);
    Vector2 viewGrid = Vector2(5, 5);
    Vector2 viewScroll = Vector2(0, 0);
    int32_t viewSteps = 1;
    float viewFactor = 2.0f;
    float weight = 1.0f;
    bool noiseRotated;
    float noiseAngle;

    void ctor();
    virtual void ClearCurve();
    virtual void Invert();
    virtual void RestoreCurve();
    virtual void StoreCurve();
    virtual void SetRamp();
    virtual void SetZero();
    virtual void SetOne();
    // Adds a key, or sets the value of the key that already sits at `time` (tangents kept).
    virtual void SetValueAt(float time, float value);
    virtual void MakeLinear();
    // A record whose curve is `curve` and whose stored curve is a copy of it.
    static Ref<TerrainCurve> WithCurve(Ref<AnimationCurve> curve);
};
} // namespace Game::ScriptAssembly
