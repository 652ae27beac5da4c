#pragma once
// Stand-ins for the engine classes the loading and resource code tests by name (meshes, sprites,
// fonts, materials ...), registered by the asset tests' start-up before the classes are numbered
// (the "Texture2D" stand-in is AssetsTestSupport.h's; textures, scripts and script behaviours are
// the engine's own classes, which the start-up registers: a stand-in of the same class ID would
// replace them).
// They carry only the named-object fields and count their after-load calls.

#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"

namespace assets_test
{
// After-load calls per instance identifier, counted for every stand-in.
void RecordAwake(Object* object);
int AwakeCount(int32_t instanceID);
// Instance identifiers in the order of their after-load calls.
std::vector<int32_t> AwakeOrder();
// At each after-load call, how many of the watched objects were in memory (in AwakeOrder's order).
void WatchAtAwake(const std::vector<int32_t>& instanceIDs);
std::vector<int> WatchedPresentAtAwake();
void ResetAwakes();

// The registered "Texture2D", "CodeScript", "Texture" and "CodeBehaviour" classes.
const RTTI* Texture2DType();
const RTTI* CodeScriptType();
const RTTI* TextureType();
const RTTI* CodeBehaviourType();

#define ASSETS_TEST_CLASS(klass, base)                                                  \
    class klass : public base                                                           \
    {                                                                                   \
        QUELLIN_OBJECT_CLASS(klass, base)                                               \
    public:                                                                             \
        klass(MemLabelIdentifier label, ObjectCreationMode mode) : base(label, mode) {} \
        void AwakeAfterLoad(int32_t mode) override                                      \
        {                                                                               \
            base::AwakeAfterLoad(mode);                                                 \
            if (GetType() == &s_TypeRecord) /* once, by the most derived class */       \
                RecordAwake(this);                                                      \
        }                                                                               \
    };

ASSETS_TEST_CLASS(Sprite, NamedObject)
ASSETS_TEST_CLASS(Mesh, NamedObject)
ASSETS_TEST_CLASS(Material, NamedObject)
ASSETS_TEST_CLASS(Shader, NamedObject)
ASSETS_TEST_CLASS(Font, NamedObject)
ASSETS_TEST_CLASS(AnimationClip, NamedObject)
#undef ASSETS_TEST_CLASS
} // namespace assets_test

void RegisterLoadingTestClasses();
