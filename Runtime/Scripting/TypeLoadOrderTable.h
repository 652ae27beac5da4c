#pragma once
// The per-type load-order table: one {group override, awake order} pair per registered native
// type, indexed by runtime type index, that the loader consults when it files and awakes objects
// that arrived together (LoadedObjectLists). Every pair starts as {14, 0}: a group override of 14
// means the type keeps the kind its class gives it.
//
//     CreateTypeLoadOrderTable();                       // at start-up, after the types are numbered
//     int32_t kind = GetTypeLoadGroupOverride(type);    // 14: none
//     int32_t order = GetObjectAwakeOrder(id, type);    // a behaviour's script order, else the type's
//     DestroyTypeLoadOrderTable();                      // at shut-down
//
// Main thread (and the loading thread while the table is not being created or destroyed).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
struct RTTI;

struct TypeLoadOrder
{
    int32_t groupOverride; // 14: none
    int32_t awakeOrder;
};

constexpr int32_t kNoLoadGroupOverride = 14;

// Sized to the type manager's runtime types (label kMemBaseObject); creating it again resets it.
void CreateTypeLoadOrderTable();
void DestroyTypeLoadOrderTable();
// The table, or null before it is created.
dynamic_array<TypeLoadOrder>* GetTypeLoadOrderTable();

// 14 for a null or unnumbered type and without a table.
int32_t GetTypeLoadGroupOverride(const RTTI* type);
// A script behaviour (the identifier resolves, loading when needed, to an object of class 114 or a
// subclass): its script cache's execution order, 0 without cache. Anything else: the type's awake
// order (0 without a table).
int32_t GetObjectAwakeOrder(int32_t instanceID, const RTTI* type);
// The same answer for an object in hand (null: the type's awake order).
int32_t GetAwakeOrderOf(Object* object, const RTTI* type);
