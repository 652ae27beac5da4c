#pragma once
// ParticleLightNode: the light one particle carries: a private copy of the lights module's
// template light (settings, derived values, matrices) that the module moves to the particle and
// tints by it every update. Nodes are pooled by the module and handed to cameras' light lists
// by reference, so a list may outlive the update that filled it.
//
//     ParticleLightNode* node = ParticleLightNode::Create(templateLight);   // one reference
//     node->m_Range = 4.0f;
//     node->Release(kMemParticles);                  // the last reference frees it

#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class ParticleLightNode : public SharedLightData
{
public:
    // A copy of the template with reference count 1 and an instance ID of its own.
    static ParticleLightNode* Create(const SharedLightData& templateLight);

private:
    explicit ParticleLightNode(const SharedLightData& templateLight);
    ~ParticleLightNode() override = default;
};
