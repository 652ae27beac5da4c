#pragma once
// IDCollectorFunctor: gathers the instance identifiers of every object reachable from a start
// object through owning references (meta flag kStrongPPtrMask): a game object's components, a
// transform's children, fields marked as owning. Non-owning references (a transform's parent, a
// plain field naming an asset) are not followed. Objects not in memory are loaded to be walked.
//
//     std::set<int32_t> ids;
//     CollectObjectIDs(*rootGameObject, ids);     // the game object, its components, its subtree
//
// Each object is walked once, so reference cycles end. The walk keeps its own list of objects
// still to visit instead of recursing, so a deep hierarchy cannot exhaust the stack.

#include <cstdint>
#include <set>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"

class Object;

class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    // The set is the caller's; identifiers already in it are treated as visited.
    explicit IDCollectorFunctor(std::set<int32_t>& collected);

    // Owning references: the identifier joins the set and its object's references are walked.
    // Always answers with the identifier it was given.
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override;

private:
    std::set<int32_t>& m_Collected;
    dynamic_array<Object*> m_Pending; // collected, not yet walked
    bool m_Walking;
};

// Adds the object and everything reachable from it through owning references to `collected`.
void CollectObjectIDs(Object& object, std::set<int32_t>& collected);
