#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
int s_Destroyed = 0;

// A module object of each interface that counts its destruction.
template<class Interface>
class Counted : public Interface
{
public:
    ~Counted() override { ++s_Destroyed; }
};

struct Slot
{
    const char* name;
    std::function<void()> registerTwice; // stores one object, then a second one
    std::function<bool(int)> holds;      // 0: null, 1: the first, 2: the second
    std::function<void()> unregister;    // stores null and frees both objects
};

template<class Interface>
Slot MakeSlot(const char* name, Interface* (*get)(), void (*set)(Interface*))
{
    static Counted<Interface> first;
    static Counted<Interface> second;
    return Slot{name,
                [=] {
                    set(&first);
                    set(&second);
                },
                [=](int which) {
                    Interface* expected = which == 0 ? nullptr : which == 1 ? static_cast<Interface*>(&first) : &second;
                    return get() == expected;
                },
                [=] { set(nullptr); }};
}

std::vector<Slot> Slots()
{
    return {
        MakeSlot("TorvikAnimationInterface", &GetTorvikAnimationInterface, &SetTorvikAnimationInterface),
        MakeSlot("AnimationStateNetworkProvider", &GetAnimationStateNetworkProvider, &SetAnimationStateNetworkProvider),
        MakeSlot("AudioModuleInterface", &GetAudioModuleInterface, &SetAudioModuleInterface),
        MakeSlot("GIManagerInterface", &GetGIManagerInterface, &SetGIManagerInterface),
        MakeSlot("IMGUIModuleInterface", &GetIMGUIModuleInterface, &SetIMGUIModuleInterface),
        MakeSlot("ParticlesModuleInterface", &GetParticlesModuleInterface, &SetParticlesModuleInterface),
        MakeSlot("PhysicsModuleInterface", &GetPhysicsModuleInterface, &SetPhysicsModuleInterface),
        MakeSlot("Physics2DInterface", &GetPhysics2DInterface, &SetPhysics2DInterface),
        MakeSlot("RaycastInterface", &GetRaycastInterface, &SetRaycastInterface),
        MakeSlot("TerrainManagerInterface", &GetTerrainManagerInterface, &SetTerrainManagerInterface),
        MakeSlot("TerrainPhysicsInterface", &GetTerrainPhysicsInterface, &SetTerrainPhysicsInterface),
        MakeSlot("TextRenderingInterface", &GetTextRenderingInterface, &SetTextRenderingInterface),
        MakeSlot("VRDeviceInterface", &GetVRDeviceInterface, &SetVRDeviceInterface),
    };
}

TEST(ModuleInterfaces, SlotsAreNullUntilRegisteredAndAfterUnregistration)
{
    const std::vector<Slot> slots = Slots();
    ASSERT_EQ(slots.size(), 13u);
    for (const Slot& slot : slots)
        EXPECT_TRUE(slot.holds(0)) << slot.name << " before registration";

    s_Destroyed = 0;
    for (const Slot& slot : slots)
    {
        slot.registerTwice();
        EXPECT_TRUE(slot.holds(2)) << slot.name;
    }
    // Replacing an object leaves freeing it to its module.
    EXPECT_EQ(s_Destroyed, 0);
    for (const Slot& slot : slots)
    {
        slot.unregister();
        EXPECT_TRUE(slot.holds(0)) << slot.name << " after unregistration";
    }
    EXPECT_EQ(s_Destroyed, 0);
}

TEST(ModuleInterfaces, SlotsNoModuleFillsAreAlwaysNull)
{
    // Filling every other slot changes none of them.
    const std::vector<Slot> slots = Slots();
    for (const Slot& slot : slots)
        slot.registerTwice();
    EXPECT_EQ(GetGIInterfaceAux(), nullptr);
    EXPECT_EQ(GetPhysicsAuxInterface(), nullptr);
    EXPECT_EQ(GetFrameStartInterface(), nullptr);
    EXPECT_EQ(GetRenderingModuleInterface(), nullptr);
    EXPECT_EQ(GetPhysicsSDKInterface(), nullptr);
    for (const Slot& slot : slots)
        slot.unregister();
}
} // namespace
