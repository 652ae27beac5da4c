#pragma once
// Small walks over the object model for the script API's searches and for messages: components
// of a class (native or script), the transform of any object, the hierarchy path used in log
// lines, a message to every active game object, and the text form of an object. The searches by
// tag and through parents and children are GameObject's statics (GameObject.h).
//
//     EngineString path = GetHierarchyPath(component);          // "Fleet/Ship/Hull"
//     LogString(DescribeScenePath(component));                  // Scene hierarchy path "Fleet/Ship/Hull"
//     Object::ToString(mesh);                                   // "Cube (QuellinEngine.Mesh)"
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/Core/Strings/EngineString.h"

class Component;
class GameObject;
class Object;
struct MessageIdentifier;
struct MessageData;

// A class other than 114: the first component of the class or a derived one. Class 114 with a
// script class: the first script behaviour whose class is that class or derives from it.
Component* GetComponentOfClassID(GameObject& gameObject, int32_t classID, ScriptClassRef scriptClass);
// A component's game object's transform, a game object's transform, else null.
Component* GetTransformOf(Object* object);
// Names from the root down to the object's game object, joined by "/"; "" for other objects.
EngineString GetHierarchyPath(Object* object);
// "" for an empty path, else: Scene hierarchy path "A/B/C".
EngineString DescribeScenePath(Object* object);
// Every registered game object active in hierarchy gets the message.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);
