// Which script fields are stored, how their commands nest, the per-class list caches and the
// extra-builder registry.
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/ScriptCommandListBuilder.h"
#include "Runtime/Scripting/Tests/ScriptFieldTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"

namespace
{
using namespace FieldTest;

// The commands [first, end) as text: leaf fields by name, nested groups in braces, arrays of
// classes as name[Class]{...}, callbacks as <before> / <after>.
std::string Describe(const ScriptFieldCommand* first, const ScriptFieldCommand* end)
{
    std::string text;
    while (first < end)
    {
        const ScriptFieldCommand& command = *first++;
        if (!text.empty())
            text += ' ';
        if (command.callbackMethod != nullptr)
        {
            text += command.beforeSerialize ? "<before>" : "<after>";
            continue;
        }
        text += command.fieldName;
        if (command.elementClassName != nullptr)
            text += std::string("[") + command.elementClassName + "]";
        if (command.childCount > 0 || command.elementClassName != nullptr ||
            command.handler == GetScriptKindHandlers(kScriptBinaryWrite)->nestedClass)
        {
            text += "{" + Describe(first, first + command.childCount) + "}";
            first += command.childCount;
        }
    }
    return text;
}

std::string Describe(const ScriptFieldCommandList& list)
{
    return Describe(list.commands.data(), list.commands.data() + list.commands.size());
}

ScriptFieldCommandList BuildList(ScriptingClassPtr klass, ScriptTransferKey key)
{
    ScriptFieldCommandList list;
    BuildScriptCommandList(klass, key, list);
    return list;
}

const ScriptFieldCommand* FindCommand(const ScriptFieldCommandList& list, const char* name)
{
    for (const ScriptFieldCommand& command : list.commands)
        if (command.fieldName != nullptr && std::string(command.fieldName) == name)
            return &command;
    return nullptr;
}
} // namespace

TEST(ScriptFieldCommandList, StoresFieldsByAccessAttributesAndType)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const char* expected;
    };
    const Case cases[] = {
        // Statics, private fields without [SerializeField] and classes without [Serializable]
        // (loose) are left out; structs and serializable classes nest; lists and arrays of them too.
        {Manifest::Class(),
         "count position tint pose ready numbers values crate{weight label} crates[Crate]{weight label} mood rank "
         "cargo{count offset} cargoes[Cargo]{count offset} names crateList[Crate]{weight label} letter big ratio small "
         "bytes flags points v2 v4 rotation area bounds color layers palette poses moods hold{deck cargo{count "
         "offset}} "
         "secret"},
        // Readonly, non-serialized, dictionaries, delegates, arrays of arrays, lists of lists, plain
        // objects and a field of the declaring class's own type are never stored.
        {Skipped::Class(), "kept"},
        {Private::Class(), "visible inner"},
        // The base class's fields come first.
        {PackedDerived::Class(), "flag shortValue intValue tint text switches pose extra"},
        // Every serializable class implementing the callback interface gets its own pair.
        {CallbackOuter::Class(),
         "<before> value inner{<before> value <after>} more[CallbackInner]{<before> value <after>} <after>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(BuildList(c.klass, {kScriptBinaryWrite, 0})), c.expected) << ScriptingClassGetName(c.klass);
}

TEST(ScriptFieldCommandList, CommandsCarryTheirFieldOffsetTypeAndFlags)
{
    ScriptFieldCommandList list = BuildList(Manifest::Class(), {kScriptBinaryRead, 0});
    Ref<Manifest> m = Manifest::New();
    auto offset = [&](const void* member) {
        return static_cast<const char*>(member) - reinterpret_cast<const char*>(m.get());
    };
    struct Case
    {
        const char* name;
        ptrdiff_t offset;
        int32_t typeCode;
        uint32_t metaFlags;
        ScriptingClassPtr targetClass;
    };
    const Case cases[] = {
        {"count", offset(&m->count), 8, 0, scriptrt::Core().int32},
        {"ready", offset(&m->ready), 2, 0x100, scriptrt::Core().boolean},
        {"letter", offset(&m->letter), 3, 0x2000000, scriptrt::Core().charClass},
        {"flags", offset(&m->flags), 29, 0x100, scriptrt::Core().boolean}, // element flag
        {"numbers", offset(&m->numbers), 21, 0, scriptrt::Core().int32},   // the element class
        {"position", offset(&m->position), 17, 0, QuellinEngine::Vector3::Class()},
        {"mood", offset(&m->mood), 17, 0, scriptrt::ClassOf<Mood>()},
        {"crate", offset(&m->crate), 18, 0, Crate::Class()},
    };
    for (const Case& c : cases)
    {
        const ScriptFieldCommand* command = FindCommand(list, c.name);
        ASSERT_NE(command, nullptr) << c.name;
        EXPECT_EQ(command->fieldOffset, static_cast<int32_t>(c.offset)) << c.name; // offsets count the header
        EXPECT_EQ(command->typeCode, c.typeCode) << c.name;
        EXPECT_EQ(command->metaFlags, c.metaFlags) << c.name;
        EXPECT_EQ(command->targetClass, c.targetClass) << c.name;
    }
    EXPECT_STREQ(FindCommand(list, "crate")->typeName, "Crate");
    EXPECT_STREQ(FindCommand(list, "crates")->elementClassName, "Crate");
    EXPECT_EQ(FindCommand(list, "crates")->elementHandler, GetScriptKindHandlers(kScriptBinaryRead)->arrayOfClass);
}

TEST(ScriptFieldCommandList, ReferencesOnlyListsKeepReferencePathsAndCallbacks)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const char* expected;
    };
    const Case cases[] = {
        // No field reaches a reference: nothing to visit.
        {Manifest::Class(), ""},
        // References and their arrays stay; a nested class holding only callbacks keeps its group.
        {Referencing::Class(), "target targets inner{<before> <after>}"},
        {CallbackOuter::Class(), "<before> inner{<before> <after>} more[CallbackInner]{<before> <after>} <after>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(BuildList(c.klass, {kScriptRemapReferences, 1})), c.expected)
            << ScriptingClassGetName(c.klass);
    // The same class in full, for comparison.
    EXPECT_EQ(Describe(BuildList(Referencing::Class(), {kScriptBinaryWrite, 0})),
              "target targets n crate{weight label} inner{<before> value <after>}");
}

TEST(ScriptFieldCommandList, SixtyFourBitEnumerationsAreRefusedWithAnError)
{
    LogRecorder log;
    EXPECT_EQ(Describe(BuildList(WideEnum::Class(), {kScriptBinaryWrite, 0})), "before after");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].message, "Unsupported enum type 'Int64' used for field 'distance' in class 'WideEnum'");
    EXPECT_EQ(log.lines[0].type, kLogTypeError);
}

TEST(ScriptFieldCommandList, DepthLimitSkipsDeepReferencesAndWarnsOncePerBuild)
{
    const char* expectedWarning =
        "Serialization depth limit 7 exceeded at 'FieldTest::Deep8.next'. There may be an object composition cycle in "
        "one or more of your serialized classes.\n\nSerialization hierarchy:\n"
        "8: FieldTest::Deep8.next\n7: FieldTest::Deep7.next\n6: FieldTest::Deep6.next\n5: FieldTest::Deep5.next\n"
        "4: FieldTest::Deep4.next\n3: FieldTest::Deep3.next\n2: FieldTest::Deep2.next\n1: FieldTest::Deep1.next\n"
        "0: FieldTest::DepthRoot.next\n";
    {
        // One cache build (five lists): one warning.
        LogRecorder log;
        CodeScriptCache* cache = CodeScriptCache::Build(DepthRoot::Class(), nullptr, 0);
        const ScriptFieldCommandList* list = GetScriptCommandList(cache, {kScriptBinaryWrite, 0}, 0);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].message, expectedWarning);
        EXPECT_EQ(log.lines[0].type, kLogTypeWarning);
        EXPECT_TRUE(list->depthWarningReported);
        // At depth 8 class and array fields are left out; plain, string, enumeration and struct
        // fields are still stored.
        EXPECT_EQ(Describe(*list), "leaf next{leaf next{leaf next{leaf next{leaf next{leaf next{leaf next{leaf "
                                   "next{leaf text mood cargo{count offset}}}}}}}}}");
        cache->Release();
    }
    {
        // Lists made per call start afresh: one warning per call.
        LogRecorder log;
        Ref<DepthRoot> root = DepthRoot::New();
        WriteFields(Managed(root), DepthRoot::Class());
        WriteFields(Managed(root), DepthRoot::Class());
        EXPECT_EQ(log.Count("Serialization depth limit 7 exceeded"), 2u);
    }
}

TEST(ScriptFieldCommandList, CachesHoldTheFiveBuiltInListsUnderTheirKeys)
{
    ScriptCommandListCache* cache = BuildScriptCommandLists(Packed::Class(), 0);
    ASSERT_EQ(cache->count, 5u);
    const uint16_t keys[] = {1, 3, 6, 0x107, 5};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(cache->slots[i].key.AsValue(), keys[i]) << i;
    // Both key bytes must match.
    EXPECT_NE(FindScriptCommandList(cache, {kScriptRemapReferences, 1}), nullptr);
    EXPECT_EQ(FindScriptCommandList(cache, {kScriptRemapReferences, 0}), nullptr);
    EXPECT_EQ(FindScriptCommandList(cache, {kScriptBinaryRead, 1}), nullptr);
    EXPECT_EQ(FindScriptCommandList(cache, {kScriptSwappedBinaryRead, 0}), nullptr);
    EXPECT_EQ(Describe(*FindScriptCommandList(cache, {kScriptTypeTreeRead, 0})),
              "flag shortValue intValue tint text switches pose");
    EXPECT_EQ(FindScriptCommandList(nullptr, {kScriptBinaryRead, 0}), nullptr);
    DestroyScriptCommandListCache(cache);
    EXPECT_EQ(GetScriptCommandList(nullptr, {kScriptBinaryRead, 0}, 0), nullptr);
}

namespace
{
std::atomic<int> s_ExtraBuilds{0};

void AddJsonLikeLists(ScriptingClassPtr klass, ScriptCommandListCache& cache, uint8_t depthWarningReported)
{
    ++s_ExtraBuilds;
    for (ScriptTransferKind kind : {kScriptJsonRead, kScriptJsonWrite})
    {
        ScriptFieldCommandList list;
        list.depthWarningReported = depthWarningReported;
        BuildScriptCommandList(klass, {kScriptBinaryWrite, 0}, list);
        AddScriptCommandListSlot(cache, {kind, 0}, std::move(list));
    }
}
} // namespace

TEST(ScriptFieldCommandList, ExtraBuildersReachCachesBuiltAfterTheirRegistration)
{
    ScriptCommandListCache* before = BuildScriptCommandLists(Packed::Class(), 0);
    EXPECT_TRUE(RegisterScriptCommandListBuilder(&AddJsonLikeLists));
    EXPECT_FALSE(RegisterScriptCommandListBuilder(&AddJsonLikeLists));
    ScriptCommandListCache* after = BuildScriptCommandLists(Packed::Class(), 0);
    EXPECT_TRUE(UnregisterScriptCommandListBuilder(&AddJsonLikeLists));
    EXPECT_FALSE(UnregisterScriptCommandListBuilder(&AddJsonLikeLists));

    EXPECT_EQ(before->count, 5u);
    EXPECT_EQ(FindScriptCommandList(before, {kScriptJsonRead, 0}), nullptr);
    EXPECT_EQ(after->count, 7u);
    ASSERT_NE(FindScriptCommandList(after, {kScriptJsonWrite, 0}), nullptr);
    EXPECT_EQ(Describe(*FindScriptCommandList(after, {kScriptJsonWrite, 0})),
              "flag shortValue intValue tint text switches pose");
    // A full cache takes no more slots.
    ScriptFieldCommandList extra;
    EXPECT_TRUE(AddScriptCommandListSlot(*after, {kScriptJsonRead, 1}, std::move(extra)));
    EXPECT_TRUE(AddScriptCommandListSlot(*after, {kScriptJsonWrite, 1}, ScriptFieldCommandList()));
    EXPECT_FALSE(AddScriptCommandListSlot(*after, {kScriptJsonRead, 1}, ScriptFieldCommandList()));
    EXPECT_EQ(after->count, 9u);
    DestroyScriptCommandListCache(before);
    DestroyScriptCommandListCache(after);
}

TEST(ScriptFieldCommandList, FirstTransfersOnTwoThreadsEndWithOneCache)
{
    // Bounded: a few rounds, each with a fresh script cache and two threads released together.
    for (int round = 0; round < 8; ++round)
    {
        CodeScriptCache* cache = CodeScriptCache::Build(Manifest::Class(), nullptr, 0);
        const ScriptFieldCommandList* seen[2] = {nullptr, nullptr};
        std::latch start(2);
        auto transfer = [&](int index) {
            ScriptingThreadAttachScope attach;
            start.arrive_and_wait();
            seen[index] = GetScriptCommandList(cache, {kScriptBinaryRead, 0}, 0);
        };
        std::thread a(transfer, 0);
        std::thread b(transfer, 1);
        a.join();
        b.join();
        ASSERT_NE(seen[0], nullptr) << round;
        EXPECT_EQ(seen[0], seen[1]) << round;
        EXPECT_EQ(seen[0], FindScriptCommandList(cache->GetCommandListCache(), {kScriptBinaryRead, 0})) << round;
        // Later transfers find the published cache.
        EXPECT_EQ(GetScriptCommandList(cache, {kScriptBinaryRead, 0}, 0), seen[0]) << round;
        cache->Release();
    }
}
