#pragma once
// ElementArgument: gives a method binding of a list row the row's element as its argument, so a
// row's button can hand its element to a view model found elsewhere (a row's own context is its
// element; the button's context finds the view model):
//
//     row (BindingContext: the element)                       <- ListBinding makes one per element
//       button (BindingContext Service "Game.MnHostMenu", MethodBinding "JoinRoomCommand",
//               ElementArgument)                               -> host->JoinRoomCommand(element)
//
// The element is read when the button is pressed (the list sets it after the row wakes); a row
// without an element leaves the argument as it was.
#include "Game/DataBinding/Bindings.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class ElementArgument : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ElementArgument, QuellinEngine::CodeBehaviour);

public:
    // The binding to call; the one on this object when unset.
    Ref<MethodBinding> Target;

    // The element of the nearest context above this object's own: the row's.
    Ref<System::Object> Element();
    // Sets the element as the binding's argument, then calls it.
    void Call();
};
} // namespace Game
