#pragma once
// Component queries from script code: the first or all components of a managed type on a game
// object, down its children or up its parents, with or without inactive objects, into a new array
// or into a list the caller owns; and the lookup by class name. The type may stand for an engine
// class (a range test per component), a script class, or an interface script classes implement.
//
//     ComponentQuery query;
//     query.gameObject = &ship;
//     query.type = turretType;                       // a managed System.Type
//     query.recursive = 1;                           // also the children
//     query.resultList = turrets;                    // filled in place; null returns a new array
//     QueryComponents(query);
//
// A null type raises ArgumentException "Type cannot be null.". Main thread only.

#include <cstdint>

#include "Runtime/Scripting/ScriptingApi.h"

class GameObject;

struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    ScriptingTypeObjectPtr type = nullptr;
    ScriptingObjectPtr resultList = nullptr; // a List`1, or null for a new array
    uint8_t recursive = 0;                   // also the children (direction 0) or the parents (1)
    uint8_t firstOnly = 0;
    uint8_t includeInactive = 0;
    int32_t direction = 0; // 0 down, 1 up
    uint8_t arrayType = 0; // a new array's element class: the searched class, else Component
};

enum
{
    kComponentQueryDown = 0,
    kComponentQueryUp = 1,
};

// First only: the component's managed object or null. Collecting: a new array, or null when a
// list was filled. A result list that is not a List`1 raises ArgumentException.
ScriptingObjectPtr QueryComponents(const ComponentQuery& query);

// The first component of the type on the game object itself: by native type directly when the type
// stands for an engine class, else as QueryComponents. Allocates nothing beyond the wrapper.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingTypeObjectPtr type);

// The string forms of GetComponent: an engine component class of exactly that name, else a script
// class of that name; null when none.
ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* className);
