#pragma once
// A behaviour for the GUI manager's tests: its GUI call runs `onGUI` on the current state (with
// the behaviour's own ID list) and records "name:type" for each call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/IMGUI/GUIState.h"

class GUITestBehaviour : public Behaviour
{
    QUELLIN_OBJECT_CLASS(GUITestBehaviour, Behaviour)
public:
    GUITestBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_GUINode(this) {}
    void AddToManager() override {}
    void RemoveFromManager() override { m_GUINode.RemoveFromList(); }

    std::string name = "gui";
    uint32_t displays = 1;
    bool usesLayout = false;
    std::function<void(GUIState&)> onGUI;
    IDList idList;
    BehaviourListNode m_GUINode;
};

std::vector<std::string>& GUITestCalls();
void RegisterGUITestClasses();
// A new test behaviour named `name`, registered with the GUI manager.
GUITestBehaviour* MakeGUITestBehaviour(const char* name);
// Hooks that call test behaviours as the engine start-up's hooks call script behaviours.
void InstallGUITestHooks();

// The GUI module started with the test hooks; behaviours made by Make are destroyed at the end.
class GUIBehaviourFixture : public ::testing::Test
{
protected:
    GUIBehaviourFixture();
    ~GUIBehaviourFixture() override;
    GUITestBehaviour* Make(const char* name);

    std::vector<GUITestBehaviour*> made;
};
