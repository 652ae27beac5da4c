#pragma once
// References the particle settings store to objects of other modules (meshes, renderers, lights,
// transforms, colliders, other particle systems). The settings never resolve them through their
// class here, so each is a reference to an object stored under its class's reference type name:
// the bytes and the type tree are those of a reference to that class.
//
//     ParticleMeshPPtr mesh;                         // null
//     mesh.SetInstanceID(id);
//     Object* object = mesh.Resolve();               // null when nothing is loaded under the id

#include "Runtime/BaseClasses/PPtr.h"

template<const char* kTypeName>
struct NamedPPtr : PPtr<Object>
{
    NamedPPtr() = default;
    explicit NamedPPtr(int32_t instanceID) : PPtr<Object>(instanceID) {}
    static const char* GetTypeString() { return kTypeName; }
};

inline constexpr char kPPtrMeshName[] = "PPtr<Mesh>";
inline constexpr char kPPtrMeshRendererName[] = "PPtr<MeshRenderer>";
inline constexpr char kPPtrSkinnedMeshRendererName[] = "PPtr<SkinnedMeshRenderer>";
inline constexpr char kPPtrTransformName[] = "PPtr<Transform>";
inline constexpr char kPPtrComponentName[] = "PPtr<Component>";
inline constexpr char kPPtrLightName[] = "PPtr<Light>";
inline constexpr char kPPtrParticleSystemName[] = "PPtr<ParticleSystem>";

typedef NamedPPtr<kPPtrMeshName> ParticleMeshPPtr;
typedef NamedPPtr<kPPtrMeshRendererName> ParticleMeshRendererPPtr;
typedef NamedPPtr<kPPtrSkinnedMeshRendererName> ParticleSkinnedMeshRendererPPtr;
typedef NamedPPtr<kPPtrTransformName> ParticleTransformPPtr;
typedef NamedPPtr<kPPtrComponentName> ParticleComponentPPtr;
typedef NamedPPtr<kPPtrLightName> ParticleLightPPtr;
typedef NamedPPtr<kPPtrParticleSystemName> ParticleSystemPPtr;
