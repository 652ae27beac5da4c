#include "Runtime/Camera/Wind/WindZone.h"

#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(WindZone, 182, "", false, nullptr, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(WindZone)

BehaviourList& GetWindSources()
{
    // Never freed: zones may leave the list while the process shuts down.
    static BehaviourList* list =
        new (LabeledMalloc(sizeof(BehaviourList), alignof(BehaviourList), kMemPhysics, 0, __FILE__, __LINE__))
            BehaviourList();
    return *list;
}

WindZone::WindZone(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_Node(this)
    , m_Mode(kDirectional)
    , m_Radius(20.0f)
    , m_MainStrength(1.0f)
    , m_Turbulence(1.0f)
    , m_PulseMagnitude(0.5f)
    , m_PulseFrequency(0.01f)
{
}

WindZone::~WindZone()
{
    m_Node.RemoveFromList();
}

void WindZone::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Mode = kDirectional;
    m_Radius = 20.0f;
    m_MainStrength = 1.0f;
    m_Turbulence = 1.0f;
    m_PulseMagnitude = 0.5f;
    m_PulseFrequency = 0.01f;
}

void WindZone::AddToManager()
{
    GetWindSources().push_back(m_Node);
}

void WindZone::RemoveFromManager()
{
    m_Node.RemoveFromList();
}
