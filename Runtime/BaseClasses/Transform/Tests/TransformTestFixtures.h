#pragma once
// Fixtures of the transform tests: a component that records the transform messages it gets, a
// base fixture that starts the message handler and a scene manager and destroys what a test left
// behind, game-object makers, a destroy that does what destroying a game object does to its tree,
// and the invariant checker of hierarchy blocks.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"

// Records "changed <name> <flags in hex>", "parent <name>", "children <name>", "before <name>",
// "dimensions <name>" and "removed <name>" (name of its game object) into TransformEvents().
class TransformMessageRecorder : public Component
{
    QUELLIN_OBJECT_CLASS(TransformMessageRecorder, Component)
public:
    TransformMessageRecorder(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterHandlers();
};

std::vector<std::string>& TransformEvents();

class TransformTestBase : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a Transform (or RectTransform), optionally with a recorder, under
    // `parent` with its local values kept.
    Transform* Make(const char* name, Transform* parent = nullptr, bool recorder = false);
    RectTransform* MakeRect(const char* name, Transform* parent = nullptr, bool recorder = false);
    GameObject* MakeGameObject(const char* name);
    // What destroying the game object does: the subtree is marked, leaves its parent, and every
    // component and game object of it is destroyed.
    void DestroyTree(Transform* transform);

    std::vector<std::string> Events(const std::string& prefix) const;

    std::vector<int32_t> m_Made; // game objects made by the test
};

// Every rule of a hierarchy block: the used chain is the pre-order of the children arrays from
// slot 0, previous links mirror next links, subtree sizes and parent indices match the tree,
// back-pointers match, and the free chain holds exactly the other slots.
testing::AssertionResult CheckHierarchyInvariants(const TransformHierarchy& hierarchy);

bool NearlyEqual(const Vector3f& a, const Vector3f& b, float tolerance);
// Equal as rotations (q and −q are the same rotation).
bool SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance);

void RegisterTransformTestClasses();
