#pragma once
// ParticleLightNode: the light one particle carries: a private copy of the lights module's
// template light (settings, derived values, matrices) that the module moves to the particle and
// tints by it every update. Nodes are pooled by the module and handed to cameras' light lists
// by reference, so a list may outlive the update that filled it.
//
//     ParticleLightNode* node = ParticleLightNode::Create(templateLight);   // one reference
//     node->AssignIdentity(templateInstanceID);      // on the main thread, before cameras see it
//     node->Release(kMemParticles);                  // the last reference frees it
//
// Nodes are made inside the particle update, which may run on a job thread; what belongs to the
// main thread (an instance ID, the copies of the template's command buffers) comes afterwards.

#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class ParticleLightNode : public SharedLightData
{
public:
    // A copy of the template with reference count 1 and no identity yet.
    static ParticleLightNode* Create(const SharedLightData& templateLight);

    bool HasIdentity() const { return ownerInstanceID != 0; }
    // Main thread: an instance ID of its own and copies of the command buffers the template light
    // (by its instance ID) runs at its events.
    void AssignIdentity(int32_t templateInstanceID);

private:
    explicit ParticleLightNode(const SharedLightData& templateLight);
    // Drops the command buffer copies.
    ~ParticleLightNode() override;
};
