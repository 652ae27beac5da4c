// The record of script classes 3D physics makes objects of: looked up once, looked up again in
// place when the assemblies load, freed with the script domain and made anew after it.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Bindings/PhysicsBindings.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
void ExpectFilled(const PhysicsScriptingClasses& record)
{
    struct ClassEntry
    {
        const char* name;
        ScriptingClassPtr PhysicsScriptingClasses::*field;
    };
    const ClassEntry classes[] = {
        {"Collision", &PhysicsScriptingClasses::collision},
        {"ContactPoint", &PhysicsScriptingClasses::contactPoint},
        {"ControllerColliderHit", &PhysicsScriptingClasses::controllerColliderHit},
        {"RaycastHit", &PhysicsScriptingClasses::raycastHit},
    };
    for (const ClassEntry& entry : classes)
    {
        EXPECT_NE(record.*entry.field, nullptr) << entry.name;
        EXPECT_EQ(record.*entry.field, FindScriptingClassByPath("QuellinEngine.dll", "QuellinEngine", entry.name))
            << entry.name;
    }
    for (const char* method : {"Raycast", "RaycastAll"})
    {
        const ScriptingMethodPtr found =
            FindScriptingMethodByPath("QuellinEngine.dll", "QuellinEngine", "Physics", method);
        EXPECT_NE(found, nullptr) << method;
        EXPECT_EQ(std::string(method) == "Raycast" ? record.physics_Raycast : record.physics_RaycastAll, found)
            << method;
    }
}
} // namespace

TEST(PhysicsScriptingClasses, FilledOnceRefilledInPlaceAndMadeAnewAfterTheDomainWent)
{
    LogRecorder log;
    const PhysicsScriptingClasses& record = GetRaycastHitBuffer();
    EXPECT_EQ(&GetRaycastHitBuffer(), &record);
    ExpectFilled(record);

    // The scripting manager loaded the assemblies again: the same record, looked up again.
    InvokeScriptingCacheCallbacks();
    EXPECT_EQ(&GetRaycastHitBuffer(), &record);
    ExpectFilled(record);

    // The domain went: the record is freed; the next use fills a new one (registered once: the
    // builders still run without a second entry of it).
    InvokeScriptingCacheClearCallbacks();
    ExpectFilled(GetRaycastHitBuffer());
    InvokeScriptingCacheCallbacks();
    ExpectFilled(GetRaycastHitBuffer());
    // Other records rebuilt by the builders may miss classes of their own; none of these is missed.
    for (const char* name :
         {"QuellinEngine.Collision", "QuellinEngine.ContactPoint", "QuellinEngine.ControllerColliderHit"})
        EXPECT_EQ(log.Count(std::string("Unable to find type [QuellinEngine.dll]") + name), 0u) << name;
}
