#pragma once
// A fixture for script OnGUI tests: the GUI module and its hooks started, one game object, script
// behaviours added to it by class name, and input events sent through the GUI manager (each
// followed by the display's repaint, as a frame would).
//
//     class ScrollViewTest : public OnGUITestFixture
//     {
//         void SetUp() override { view = AddBehaviour<Scrolled>("IMGUIScrollTest", "Scrolled"); }
//     };
//     Send(InputEvent::kMouseDown, 10, 30);
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/IMGUIHooks.h"
#include "Runtime/Scripting/ScriptingManager.h"

class OnGUITestFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeIMGUIModule();
        InstallIMGUIHooks();
        object = &MakeGameObject("Bridge");
    }
    void TearDown() override
    {
        DestroyObjectChecked(object, true);
        CleanupIMGUIModule();
    }
    // A behaviour of the script class `nameSpace.name` on the object (null when unknown).
    template<class T>
    T* AddBehaviour(const char* nameSpace, const char* name)
    {
        ScriptingClassPtr klass = FindScriptingClass("Assembly-CSharp.dll", nameSpace, name);
        if (klass == nullptr)
            return nullptr;
        return reinterpret_cast<T*>(AddComponentFromScript(*object, ScriptingClassGetTypeObject(klass)));
    }
    // One input event through the manager at (x, y), then the repaint; whether it ended used.
    bool Send(int32_t type, float x, float y, Vector2f delta = Vector2f(0, 0))
    {
        InputEvent event(0);
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.delta = delta;
        GetGUIManager().SetCurrentEvent(0, event);
        GetGUIManager().Dispatch(event);
        GetGUIManager().Repaint(0);
        return event.type == InputEvent::kUsed;
    }
    void Click(float x, float y)
    {
        Send(InputEvent::kMouseDown, x, y);
        Send(InputEvent::kMouseUp, x, y);
    }

    GameObject* object = nullptr;
};
