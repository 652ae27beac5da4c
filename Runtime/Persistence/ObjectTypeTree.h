#pragma once
// Type trees of engine objects: the running layout of an object (its class's transfer function
// run by TypeTreeBuildTransfer) and the read of an object through a stored layout.
//
//     TypeTree tree;
//     GenerateTypeTree(*ship, tree, 0);                            // root "Base" of type "Ship"
//     ReadObjectWithTypeTree(*copy, storedTree, bytes, size, 0);   // fields found by name

#include <cstddef>
#include <cstdint>

class Object;
class TypeTree;

// Resets `tree` to one root and describes the object's layout with its class's transfer function
// (root "Base" of the class name; a class without one gives just the root). A script behaviour
// passes its script instance's memory, whose fields are recorded with offsets carrying bit 31.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags, const void* scriptInstance = nullptr,
                      int32_t scriptInstanceSize = 0);

// Reads `object` from bytes in memory through a stored layout ([0, size) is the object).
// False when the data was out of bounds or the read ended past it.
bool ReadObjectWithTypeTree(Object& object, const TypeTree& storedTree, const void* data, size_t size, uint32_t flags);
