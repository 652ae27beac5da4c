#pragma once
// WindZone (class 182): a source of wind in the scene, directional (blowing along its object's
// forward axis everywhere) or spherical (from its object's position out to a radius), with a
// main strength, a turbulence and a pulse (gusts) of some magnitude and frequency. While enabled
// on an active object it is in the global list of wind sources (GetWindSources), which the
// particle systems' external forces read (and the trees' wind, once there are trees).
//
//     WindZone* wind = AddComponent<WindZone>(go);
//     wind->SetMode(WindZone::kSpherical);
//     wind->SetRadius(10.0f);
//     for (BehaviourListNode* n = GetWindSources().first(); n != GetWindSources().end(); n = n->next())
//         static_cast<WindZone*>(n->GetData())->GetMainStrength();
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"

class WindZone : public Behaviour
{
    QUELLIN_OBJECT_CLASS(WindZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum Mode : int32_t
    {
        kDirectional = 0,
        kSpherical = 1,
    };

    WindZone(MemLabelIdentifier label, ObjectCreationMode mode);
    ~WindZone() override;

    // Directional, radius 20, main strength 1, turbulence 1, pulse magnitude 0.5 at frequency
    // 0.01.
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetMainStrength() const { return m_MainStrength; }
    void SetMainStrength(float strength) { m_MainStrength = strength; }
    float GetTurbulence() const { return m_Turbulence; }
    void SetTurbulence(float turbulence) { m_Turbulence = turbulence; }
    float GetPulseMagnitude() const { return m_PulseMagnitude; }
    void SetPulseMagnitude(float magnitude) { m_PulseMagnitude = magnitude; }
    float GetPulseFrequency() const { return m_PulseFrequency; }
    void SetPulseFrequency(float frequency) { m_PulseFrequency = frequency; }

private:
    BehaviourListNode m_Node;
    int32_t m_Mode;
    float m_Radius;
    float m_MainStrength;
    float m_Turbulence;
    float m_PulseMagnitude;
    float m_PulseFrequency;
};

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_MainStrength, "m_MainStrength");
    transfer.Transfer(m_Turbulence, "m_Turbulence");
    transfer.Transfer(m_PulseMagnitude, "m_PulseMagnitude");
    transfer.Transfer(m_PulseFrequency, "m_PulseFrequency");
}

// The enabled wind zones of active objects, in the order they were enabled: a circular list
// with a head node whose nodes' data are the WindZones. Created on first use (memory label 35).
BehaviourList& GetWindSources();

void RegisterClass_WindZone();
