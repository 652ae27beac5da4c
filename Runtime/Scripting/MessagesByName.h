#pragma once
// Messages sent by method name from script code: every script behaviour of a game object whose
// class has a method of that name gets the call, with the one optional argument. Upwards goes on
// to each ancestor, nearest first; a broadcast goes down to every descendant, in child order.
//
//     SendMessageToGameObject(ship, "OnHit", damage);      // true when some behaviour received it
//     BroadcastMessage(fleet, "OnBattleStart", nullptr);
//
// Inactive game objects receive nothing. A receiver that destroys its game object ends the delivery
// to that object; a child destroyed by an earlier sibling's receiver is skipped. A message nobody
// receives is dropped silently. Sending while the awake queue runs logs a warning and still
// delivers. Main thread only.

#include "Runtime/Scripting/ScriptingApi.h"

class GameObject;
namespace scriptrt
{
struct DirectValue;
}

bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool SendMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool BroadcastMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);

// The same with the name as script code passes it (null is the empty name). Repeated names are
// kept converted, with the methods they found, so a busy sender pays for neither again.
bool SendMessageToGameObject(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr argument);
bool SendMessageUpwards(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr argument);
bool BroadcastMessage(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr argument);

// The same with a value instead of an object: a receiver whose method takes exactly the value's
// type gets it without a box; any other gets a box of it (the value's own, when it carries one).
bool SendMessageToGameObject(GameObject& gameObject, ScriptingStringPtr methodName, const scriptrt::DirectValue& value);
