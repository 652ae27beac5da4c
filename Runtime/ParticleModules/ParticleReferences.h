#pragma once
// References the particle settings store to objects of other modules (meshes, renderers, lights,
// transforms, colliders, other particle systems). The settings never resolve them through their
// class here, so each is a reference stored under its class's reference type name: the bytes
// and the type tree are those of a reference to that class.
//
//     ParticleMeshPPtr mesh;                         // null
//     mesh.SetInstanceID(id);
//     Object* object = mesh.Resolve();               // null when nothing is loaded under the id

#include "Runtime/Camera/RenderSettings.h"

extern const char* const kMeshPPtrName;
extern const char* const kMeshRendererPPtrName;
extern const char* const kSkinnedMeshRendererPPtrName;
extern const char* const kTransformPPtrName;
extern const char* const kComponentPPtrName;
extern const char* const kParticleSystemPPtrName;

typedef NamedPPtr<&kMeshPPtrName> ParticleMeshPPtr;
typedef NamedPPtr<&kMeshRendererPPtrName> ParticleMeshRendererPPtr;
typedef NamedPPtr<&kSkinnedMeshRendererPPtrName> ParticleSkinnedMeshRendererPPtr;
typedef NamedPPtr<&kTransformPPtrName> ParticleTransformPPtr;
typedef NamedPPtr<&kComponentPPtrName> ParticleComponentPPtr;
typedef LightPPtr ParticleLightPPtr;
typedef NamedPPtr<&kParticleSystemPPtrName> ParticleSystemPPtr;
