#include "Runtime/ParticleModules/ParticleLightNode.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"

ParticleLightNode::ParticleLightNode(const SharedLightData& templateLight)
    : SharedLightData(kMemParticles, templateLight)
{
    ownerInstanceID = 0;
}

ParticleLightNode::~ParticleLightNode()
{
    if (ownerInstanceID != 0 && FindLightEvents(ownerInstanceID) != nullptr)
        ForgetLightEvents(ownerInstanceID);
}

ParticleLightNode* ParticleLightNode::Create(const SharedLightData& templateLight)
{
    void* memory = LabeledNew(sizeof(ParticleLightNode), kMemParticles, kSharedLightDataAlignment, __FILE__, __LINE__);
    return new (memory) ParticleLightNode(templateLight);
}

void ParticleLightNode::AssignIdentity(int32_t templateInstanceID)
{
    if (ownerInstanceID != 0)
        return;
    ownerInstanceID = Object::AllocateNextLowestInstanceID();
    const RenderingCommandBufferEvents* source = FindLightEvents(templateInstanceID);
    if (source == nullptr)
        return;
    RenderingCommandBufferEvents& own = GetOrCreateLightEvents(ownerInstanceID);
    for (int32_t event = 0; event < source->GetEventCount(); ++event)
        for (RenderingCommandBuffer* buffer : source->GetBuffers(event))
        {
            // Each node runs copies of its own; the events hold them, the creation's reference goes.
            RenderingCommandBuffer* copy = RenderingCommandBuffer::CreateCopy(*buffer);
            own.Add(event, copy);
            copy->Release(kMemRenderer);
        }
}
