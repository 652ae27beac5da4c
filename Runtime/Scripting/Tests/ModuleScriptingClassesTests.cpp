// The 2D physics and audio modules' records of script classes and methods.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "scriptrt/Object.h"
#include "scriptrt/Reflect.h"

// Stand-ins for the engine's module classes, in the tests' own image: the records' lookups are
// pointed at it to see found entries, while the engine image keeps lacking them.
namespace ModuleTest
{
class Collision2D : public System::Object
{
    SCRIPT_CLASS(Collision2D, System::Object);
};
class Physics2D : public System::Object
{
    SCRIPT_CLASS(Physics2D, System::Object);

public:
    static void Raycast() {}
    static void GetRayIntersectionAll() {}
};
class RaycastHit2D : public System::Object
{
    SCRIPT_CLASS(RaycastHit2D, System::Object);
};
class AudioClip : public System::Object
{
    SCRIPT_CLASS(AudioClip, System::Object);

public:
    void InvokePCMReaderCallback_Internal() {}
    void InvokePCMSetPositionCallback_Internal() {}
};
class AudioSettings : public System::Object
{
    SCRIPT_CLASS(AudioSettings, System::Object);

public:
    static void InvokeOnAudioConfigurationChanged() {}
};
} // namespace ModuleTest

SCRIPT_REFLECT(ModuleTest::Collision2D, "QuellinEngine");
SCRIPT_REFLECT(ModuleTest::Physics2D, "QuellinEngine", SCRIPT_METHOD(Raycast), SCRIPT_METHOD(GetRayIntersectionAll));
SCRIPT_REFLECT(ModuleTest::RaycastHit2D, "QuellinEngine");
SCRIPT_REFLECT(ModuleTest::AudioClip, "QuellinEngine", SCRIPT_METHOD(InvokePCMReaderCallback_Internal),
               SCRIPT_METHOD(InvokePCMSetPositionCallback_Internal));
SCRIPT_REFLECT(ModuleTest::AudioSettings, "QuellinEngine", SCRIPT_METHOD(InvokeOnAudioConfigurationChanged));

namespace
{
const void* EntryValue(const void* record, const ModuleScriptingEntry& e)
{
    const void* value;
    __builtin_memcpy(&value, static_cast<const char*>(record) + e.offset, sizeof(value));
    return value;
}

struct RecordCase
{
    const char* name;
    const ModuleScriptingEntry* (*entries)(size_t*);
    const void* (*record)();
    const char* missingOptional; // an optional entry the stand-ins leave out, or null
};

const RecordCase kRecords[] = {
    {"2D physics", &GetPhysics2DScriptingEntries, [] { return static_cast<const void*>(&GetRaycastHit2DBuffer()); },
     "ContactPoint2D"},
    {"audio", &GetAudioScriptingEntries, [] { return static_cast<const void*>(&GetAudioScriptingClasses()); },
     "WebCamDevice"},
};
} // namespace

TEST(ModuleScriptingClasses, EachRecordIsBuiltOnceAndReturnedAgain)
{
    EXPECT_EQ(&GetRaycastHit2DBuffer(), &GetRaycastHit2DBuffer());
    EXPECT_EQ(&GetAudioScriptingClasses(), &GetAudioScriptingClasses());
}

TEST(ModuleScriptingClasses, TheEngineScriptApiFillsEveryRequiredEntrySilently)
{
    // The engine's script API has the 2D physics classes and the audio clip and settings; the web
    // camera, an optional entry, is not part of it. A rebuild by the scripting manager's builders
    // looks every entry up again.
    for (const RecordCase& c : kRecords)
        c.record();
    LogRecorder log;
    InvokeScriptingCacheCallbacks();
    for (const RecordCase& c : kRecords)
    {
        size_t count = 0;
        const ModuleScriptingEntry* entries = c.entries(&count);
        for (size_t i = 0; i < count; ++i)
        {
            if (std::string(entries[i].className) == "WebCamDevice")
                EXPECT_EQ(EntryValue(c.record(), entries[i]), nullptr) << c.name << " " << i;
            else
                EXPECT_NE(EntryValue(c.record(), entries[i]), nullptr) << c.name << " " << i;
        }
    }
    for (const char* silent : {"Collision2D", "Physics2D", "ContactPoint2D", "RaycastHit2D", "WebCamDevice",
                               "InvokePCMReaderCallback_Internal", "InvokePCMSetPositionCallback_Internal",
                               "InvokeOnAudioConfigurationChanged"})
        EXPECT_EQ(log.Count(silent), 0u) << silent;
}

TEST(ModuleScriptingClasses, EntriesFoundInTheAssemblyAreFilledWithoutALogLine)
{
    for (const RecordCase& c : kRecords)
    {
        SCOPED_TRACE(c.name);
        size_t count = 0;
        const ModuleScriptingEntry* entries = c.entries(&count);
        void* record[8] = {};
        ASSERT_LE(count, 8u);
        LogRecorder log;
        FillModuleScriptingRecord(entries, count, kTestAssembly, record);
        EXPECT_TRUE(log.lines.empty());
        for (size_t i = 0; i < count; ++i)
        {
            const ModuleScriptingEntry& e = entries[i];
            SCOPED_TRACE(e.methodName ? e.methodName : e.className);
            const bool leftOut = c.missingOptional != nullptr && std::string(e.className) == c.missingOptional;
            const void* value = EntryValue(record, e);
            EXPECT_EQ(value == nullptr, leftOut);
            if (value != nullptr && e.methodName == nullptr)
            {
                EXPECT_STREQ(ScriptingClassGetName(static_cast<ScriptingClassPtr>(value)), e.className);
            }
            if (value != nullptr && e.methodName != nullptr)
            {
                EXPECT_STREQ(ScriptingMethodGetName(static_cast<ScriptingMethodPtr>(value)), e.methodName);
            }
        }
    }
}

TEST(ModuleScriptingClasses, ModuleTablesReportOnlyTheirRequiredEntries)
{
    EXPECT_EQ(&GetAnimationScriptingClasses(), &GetAnimationScriptingClasses());
    EXPECT_EQ(&GetTerrainScriptingClasses(), &GetTerrainScriptingClasses());
    EXPECT_EQ(&GetTextRenderingScriptingClasses(), &GetTextRenderingScriptingClasses());
    LogRecorder log;
    InvokeScriptingCacheCallbacks();
    // The legacy animation classes, the humanoid's bone record, the Animator and its state and clip
    // records exist; optional classes that do not (the parameter record) stay null silently.
    EXPECT_NE(GetAnimationScriptingClasses().animationEvent, nullptr);
    EXPECT_NE(GetAnimationScriptingClasses().animationState, nullptr);
    EXPECT_NE(GetAnimationScriptingClasses().animator, nullptr);
    EXPECT_NE(GetAnimationScriptingClasses().animatorStateInfo, nullptr);
    EXPECT_NE(GetAnimationScriptingClasses().animatorClipInfo, nullptr);
    EXPECT_EQ(GetAnimationScriptingClasses().animatorControllerParameter, nullptr);
    EXPECT_EQ(log.Count("AnimatorControllerParameter"), 0u);
    EXPECT_NE(GetAnimationScriptingClasses().humanBone, nullptr);
    EXPECT_EQ(log.Count("Unable to find type [QuellinEngine.dll]QuellinEngine.HumanBone"), 0u);
    // The terrain's classes are found, the detail prototype among them.
    EXPECT_NE(GetTerrainScriptingClasses().terrain, nullptr);
    EXPECT_NE(GetTerrainScriptingClasses().terrain_CreateTerrainGameObject, nullptr);
    EXPECT_NE(GetTerrainScriptingClasses().treeInstance, nullptr);
    EXPECT_NE(GetTerrainScriptingClasses().treePrototype, nullptr);
    EXPECT_NE(GetTerrainScriptingClasses().detailPrototype, nullptr);
    EXPECT_EQ(log.Count("Terrain"), 0u);
    // The text classes are the engine's own; "CharacterInfo" has no script class.
    EXPECT_NE(GetTextRenderingScriptingClasses().uiVertex, nullptr);
    EXPECT_NE(GetTextRenderingScriptingClasses().font_InvokeTextureRebuilt_Internal, nullptr);
    EXPECT_EQ(GetTextRenderingScriptingClasses().characterInfo, nullptr);
    EXPECT_EQ(log.Count("CharacterInfo"), 0u);
}
