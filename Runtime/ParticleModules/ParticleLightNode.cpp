#include "Runtime/ParticleModules/ParticleLightNode.h"

#include "Runtime/BaseClasses/Object.h"

ParticleLightNode::ParticleLightNode(const SharedLightData& templateLight)
    : SharedLightData(kMemParticles, templateLight)
{
    ownerInstanceID = Object::AllocateNextLowestInstanceID();
}

ParticleLightNode* ParticleLightNode::Create(const SharedLightData& templateLight)
{
    void* memory = LabeledNew(sizeof(ParticleLightNode), kMemParticles, kSharedLightDataAlignment, __FILE__, __LINE__);
    return new (memory) ParticleLightNode(templateLight);
}
