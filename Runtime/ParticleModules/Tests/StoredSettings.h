#pragma once
// Stored particle settings laid out by hand (StoredBytes) in either byte order: the layouts the
// settings tests compare the writers with and feed to the swapped reads.

#include <cstdint>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Tools/SerializedFileWriter/StoredBytes.h"

inline void StoreGradient(StoredBytes& out, const Gradient& g)
{
    for (int slot = 0; slot < Gradient::kMaxKeys; ++slot)
    {
        const ColorRGBA32& c = g.GetKey(slot);
        out.U8(c.r).U8(c.g).U8(c.b).U8(c.a); // packed colours keep their byte order
    }
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        uint16_t t = g.GetColorTime(i);
        out.Raw(&t, 2);
    }
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        uint16_t t = g.GetAlphaTime(i);
        out.Raw(&t, 2);
    }
    out.I32(g.GetMode()).U8(static_cast<uint8_t>(g.GetNumColorKeys())).U8(static_cast<uint8_t>(g.GetNumAlphaKeys()));
    out.Align();
}

inline void StoreColor(StoredBytes& out, ColorRGBA32 c)
{
    out.F32(c.r / 255.0f).F32(c.g / 255.0f).F32(c.b / 255.0f).F32(c.a / 255.0f);
}

inline void StoreAnimationCurve(StoredBytes& out, const AnimationCurve& curve)
{
    out.I32(curve.GetKeyCount());
    for (const Keyframe& k : curve.GetKeys())
        out.F32(k.time).F32(k.value).F32(k.inSlope).F32(k.outSlope);
    out.I32(curve.GetPreInfinityCode()).I32(curve.GetPostInfinityCode()).I32(curve.GetRotationOrder());
}

inline void StoreMinMaxCurve(StoredBytes& out, const MinMaxCurve& curve)
{
    out.F32(curve.scalar);
    StoreAnimationCurve(out, curve.maxCurve);
    StoreAnimationCurve(out, curve.minCurve);
    int16_t state = curve.minMaxState;
    out.Raw(&state, 2).Align();
}

inline void StoreMinMaxGradient(StoredBytes& out, const MinMaxGradient& g)
{
    StoreGradient(out, g.maxGradient);
    StoreGradient(out, g.minGradient);
    StoreColor(out, g.minColor);
    StoreColor(out, g.maxColor);
    int16_t state = g.minMaxState;
    out.Raw(&state, 2).Align();
}
