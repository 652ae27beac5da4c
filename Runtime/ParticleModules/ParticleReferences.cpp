#include "Runtime/ParticleModules/ParticleReferences.h"

const char* const kMeshPPtrName = "PPtr<Mesh>";
const char* const kMeshRendererPPtrName = "PPtr<MeshRenderer>";
const char* const kSkinnedMeshRendererPPtrName = "PPtr<SkinnedMeshRenderer>";
const char* const kTransformPPtrName = "PPtr<Transform>";
const char* const kComponentPPtrName = "PPtr<Component>";
const char* const kParticleSystemPPtrName = "PPtr<ParticleSystem>";
