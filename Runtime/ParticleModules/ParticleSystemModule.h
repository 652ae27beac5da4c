#pragma once
// ParticleSystemModule: the base of the particle system's module classes. A module is a block of
// settings with an enabled flag; the particle system knows every concrete class and calls its
// hooks directly, so nothing but the destructor is virtual.

#include "Runtime/Core/Math/Vector2.h"

class ParticleSystemModule
{
public:
    ParticleSystemModule() : enabled(false) {}
    virtual ~ParticleSystemModule() {}

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    // Serialized by each module as "enabled" with its own fields.
    bool enabled;
};

// The by-speed modules' range clamp after loading: the low speed stays at least 0.001 below the
// high one; the high speed is never changed, and a NaN comparison keeps the low speed.
inline void ClampSpeedRange(Vector2f& range)
{
    const float highest = range.y + (-0.001f);
    if (highest < range.x)
        range.x = highest;
}
