#pragma once
// ParticleSystemModule: the base of the particle system's module classes. A module is a block of
// settings with an enabled flag; the particle system knows every concrete class and calls its
// hooks directly, so nothing but the destructor is virtual.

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
