#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"

#include <cstdint>
#include <new>
#include <set>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Serialization/ScriptCommandListBuilder.h"
#include "Runtime/Scripting/Serialization/ScriptCommandRunner.h"
#include "Runtime/Scripting/Serialization/ScriptValueTransfers.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

// ---- Extra builders ---------------------------------------------------------------------------------

namespace
{
typedef std::set<ScriptCommandListBuilder> BuilderSet; // ordered by function address

BuilderSet* s_Builders = nullptr;

void CreateBuilderRegistry(void*)
{
    if (s_Builders != nullptr)
        return;
    void* memory = LabeledMalloc(sizeof(BuilderSet), 16, kMemSerialization, 0, __FILE__, __LINE__);
    s_Builders = new (memory) BuilderSet();
}

void DestroyBuilderRegistry(void*)
{
    if (s_Builders == nullptr)
        return;
    s_Builders->~BuilderSet();
    LabeledFree(s_Builders, kMemSerialization);
    s_Builders = nullptr;
}

StaticInitCleanupRegistrar s_BuilderRegistrar(&CreateBuilderRegistry, &DestroyBuilderRegistry);

constexpr int32_t kTypeCodeArray = 29; // single-dimension array (lists are generic instances)

// Lays out the pieces of the run starting at `head` as the moves a read copies them with: each
// piece as whole 32-byte moves and one that ends with it, or, when shorter, as one or two
// overlapping moves of the largest size it holds. Leaves the count at 0 when the moves do not fit
// in the command or an offset does not fit in 16 bits.
void LayOutPlainMoves(ScriptFieldCommand& head)
{
    struct Move
    {
        int32_t to, from;
        uint32_t size;
    };
    Move laid[kScriptPlainMoveCapacity];
    uint32_t count = 0;
    auto add = [&](int32_t to, int32_t from, uint32_t size) {
        if (count < kScriptPlainMoveCapacity)
            laid[count] = Move{to, from, size};
        ++count;
    };
    for (const ScriptFieldCommand* piece = &head;; piece += piece->runNextPiece)
    {
        const int32_t bytes = piece->runPieceBytes;
        const int32_t to = piece->fieldOffset;
        const int32_t from = piece->runStreamOffset;
        if (bytes >= 32)
        {
            for (int32_t at = 0; at + 32 <= bytes; at += 32)
                add(to + at, from + at, 32);
            // The rest ends the piece with the smaller move that covers it.
            const int32_t rest = bytes % 32;
            const int32_t last = rest == 0 ? 0 : rest <= 16 ? 16 : 32;
            if (last != 0)
                add(to + bytes - last, from + bytes - last, static_cast<uint32_t>(last));
        }
        else if (bytes > 0)
        {
            uint32_t size = 16;
            while (size > static_cast<uint32_t>(bytes))
                size /= 2;
            add(to, from, size);
            if (static_cast<uint32_t>(bytes) != size)
                add(to + bytes - static_cast<int32_t>(size), from + bytes - static_cast<int32_t>(size), size);
        }
        if (piece->runNextPiece == 0)
            break;
    }
    if (count > kScriptPlainMoveCapacity)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (laid[i].to < 0 || laid[i].to > UINT16_MAX || laid[i].from < 0 || laid[i].from > UINT16_MAX)
            return;
    uint32_t next = 0;
    for (uint32_t s = 0; s < kScriptPlainMoveSizeCount; ++s)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (laid[i].size != kScriptPlainMoveSizes[s])
                continue;
            head.moves[next].to = static_cast<uint16_t>(laid[i].to);
            head.moves[next].from = static_cast<uint16_t>(laid[i].from);
            head.moves[next].size = static_cast<uint8_t>(laid[i].size);
            ++next;
            ++head.sizeCounts[s];
        }
    }
    head.moveCount = static_cast<uint8_t>(count);
}

// Marks the runs of two or more plain fields of one value in [first, end), so that a
// native-order binary read copies each run at once (one handler call instead of one per field),
// and gives plain array fields their one-call read; recurses into nested groups.
void MarkPlainRuns(ScriptFieldCommand* first, ScriptFieldCommand* end)
{
    const ScriptKindHandlers* kind = GetScriptKindHandlers(kScriptBinaryRead);
    ScriptFieldCommand* command = first;
    while (command < end)
    {
        if (command->childCount > 0)
        {
            ScriptFieldCommand* children = command + 1;
            MarkPlainRuns(children, children + command->childCount);
            command = children + command->childCount;
            continue;
        }
        bool aligned = false;
        if (command->handler == kind->array && command->typeCode == kTypeCodeArray)
        {
            if (const uint32_t size = GetScriptPlainArrayReadSize(command->elementHandler, aligned))
            {
                command->plainElementSize = static_cast<int32_t>(size);
                command->runAligned = aligned ? 1 : 0;
                command->singleHandler = command->handler;
                command->handler = GetScriptPlainArrayFieldReadHandler();
            }
            ++command;
            continue;
        }
        uint32_t size = GetScriptPlainReadSize(command->handler, aligned);
        if (size == 0)
        {
            ++command;
            continue;
        }
        // Lay the run out as the stream holds it when it starts on a multiple of 4: each value at
        // the stream offset reached so far, rounded up to 4 after 8- and 16-bit values.
        const uint32_t firstSize = size;
        const bool firstAligned = aligned;
        ScriptFieldCommand* last = command;
        ScriptFieldCommand* piece = command;
        int64_t stream = 0;
        bool anyAligned = false;
        piece->runStreamOffset = 0;
        piece->runPieceBytes = 0;
        for (;;)
        {
            if (last != piece && (last->fieldOffset != piece->fieldOffset + piece->runPieceBytes ||
                                  stream != piece->runStreamOffset + piece->runPieceBytes))
            {
                piece->runNextPiece = static_cast<int32_t>(last - piece);
                piece = last;
                piece->runStreamOffset = static_cast<int32_t>(stream);
                piece->runPieceBytes = 0;
            }
            piece->runPieceBytes += static_cast<int32_t>(size);
            stream += size;
            if (aligned)
            {
                stream = (stream + 3) & ~int64_t(3);
                anyAligned = true;
            }
            if (last + 1 >= end || last[1].childCount != 0)
                break;
            size = GetScriptPlainReadSize(last[1].handler, aligned);
            if (size == 0)
                break;
            ++last;
        }
        piece->runNextPiece = 0;
        if (last > command)
        {
            command->runAligned = anyAligned ? 1 : 0;
            command->runByteCount = static_cast<int32_t>(stream);
            command->runCommandCount = static_cast<int32_t>(last - command + 1);
            command->singleHandler = command->handler;
            command->handler = GetScriptPlainRunReadHandler();
            LayOutPlainMoves(*command);
        }
        else
        {
            // A lone field keeps its own handler; its size serves a group of steps.
            command->runPieceBytes = static_cast<int32_t>(firstSize);
            command->runAligned = firstAligned ? 1 : 0;
        }
        command = last + 1;
    }
}

// How a command marked by MarkPlainRuns reads as a step of a group; none for other commands.
ScriptReadStepKind StepKindOf(const ScriptFieldCommand& command, ScriptFieldHandler stringHandler)
{
    if (command.childCount != 0 || command.handler == nullptr)
        return kScriptStepNone;
    if (command.handler == GetScriptPlainRunReadHandler())
        return kScriptStepRun;
    if (command.handler == GetScriptPlainArrayFieldReadHandler())
        return kScriptStepArray;
    if (command.handler == stringHandler)
        return kScriptStepString;
    bool aligned = false;
    if (command.runPieceBytes > 0 && GetScriptPlainReadSize(command.handler, aligned) != 0)
        return kScriptStepValue;
    return kScriptStepNone;
}

// Joins the steps that follow one another in one value of [first, end) into groups of two or
// more, read with one call of the group's first command; recurses into nested groups.
void MarkStepGroups(ScriptFieldCommand* first, ScriptFieldCommand* end, ScriptFieldHandler stringHandler)
{
    ScriptFieldCommand* head = nullptr;
    ScriptFieldCommand* last = nullptr;
    int32_t steps = 0;
    auto close = [&]() {
        if (steps >= 2)
        {
            head->stepHandler = head->handler;
            if (head->singleHandler == nullptr)
                head->singleHandler = head->handler; // the field's own read, as for runs
            head->handler = GetScriptStepGroupReadHandler();
        }
        else if (head != nullptr)
        {
            head->stepKind = kScriptStepNone;
        }
        head = nullptr;
        last = nullptr;
        steps = 0;
    };
    ScriptFieldCommand* command = first;
    while (command < end)
    {
        if (command->childCount > 0)
        {
            close();
            ScriptFieldCommand* children = command + 1;
            MarkStepGroups(children, children + command->childCount, stringHandler);
            command = children + command->childCount;
            continue;
        }
        const ScriptReadStepKind kind = StepKindOf(*command, stringHandler);
        if (kind == kScriptStepNone)
        {
            close();
            ++command;
            continue;
        }
        if (head == nullptr)
            head = command;
        else
            last->stepNext = static_cast<int32_t>(command - last);
        command->stepKind = kind;
        last = command;
        ++steps;
        command += kind == kScriptStepRun ? command->runCommandCount : 1;
    }
    close();
}

constexpr ScriptTransferKey kBuiltInKeys[] = {
    {kScriptBinaryRead, 0},      {kScriptBinaryWrite, 0},  {kScriptTypeTreeBuild, 0},
    {kScriptRemapReferences, 1}, {kScriptTypeTreeRead, 0},
};

// The slot a cache keeps the built-in list of `key` in (a build adds them first, in the order
// above); kSlotCount for other keys.
constexpr uint32_t BuiltInSlotOf(ScriptTransferKind kind, uint8_t referencesOnly)
{
    for (uint32_t i = 0; i < sizeof(kBuiltInKeys) / sizeof(kBuiltInKeys[0]); ++i)
        if (kBuiltInKeys[i].kind == kind && kBuiltInKeys[i].referencesOnly == referencesOnly)
            return i;
    return ScriptCommandListCache::kSlotCount;
}
} // namespace

bool RegisterScriptCommandListBuilder(ScriptCommandListBuilder builder)
{
    if (builder == nullptr)
        return false;
    CreateBuilderRegistry(nullptr);
    return s_Builders->insert(builder).second;
}

bool UnregisterScriptCommandListBuilder(ScriptCommandListBuilder builder)
{
    return s_Builders != nullptr && s_Builders->erase(builder) != 0;
}

// ---- Caches -----------------------------------------------------------------------------------------

void InstallScriptCommandListCacheDestroyer()
{
    CodeScriptCache::SetCommandListCacheDestroyer(&DestroyScriptCommandListCache);
}

bool AddScriptCommandListSlot(ScriptCommandListCache& cache, ScriptTransferKey key, ScriptFieldCommandList&& list)
{
    if (cache.count >= ScriptCommandListCache::kSlotCount)
        return false;
    ScriptCommandListCache::Slot& slot = cache.slots[cache.count++];
    slot.key = key;
    slot.list.commands.swap(list.commands);
    slot.list.depthWarningReported = list.depthWarningReported;
    return true;
}

void BuildScriptCommandList(ScriptingClassPtr klass, ScriptTransferKey key, ScriptFieldCommandList& list)
{
    ScriptCommandBuildContext context;
    context.klass = klass;
    context.common = &GetCommonScriptingClasses();
    context.depth = 0;
    context.key = key;
    AppendClassCommands(context, list, true, nullptr);
    if (key.kind == kScriptBinaryRead)
    {
        ScriptFieldCommand* first = list.commands.data();
        ScriptFieldCommand* end = first + list.commands.size();
        MarkPlainRuns(first, end);
        MarkStepGroups(first, end, GetScriptPrimitiveHandlers(kScriptBinaryRead, 14).single);
    }
}

ScriptCommandListCache* BuildScriptCommandLists(ScriptingClassPtr klass, uint8_t depthWarningReported)
{
    void* memory = LabeledMalloc(sizeof(ScriptCommandListCache), 16, kMemScriptRuntime, 0, __FILE__, __LINE__);
    ScriptCommandListCache* cache = new (memory) ScriptCommandListCache();
    for (ScriptTransferKey key : kBuiltInKeys)
    {
        ScriptFieldCommandList list;
        list.depthWarningReported = depthWarningReported;
        BuildScriptCommandList(klass, key, list);
        // One build reports the depth limit once, whichever list meets it first.
        depthWarningReported = depthWarningReported || list.depthWarningReported;
        AddScriptCommandListSlot(*cache, key, std::move(list));
    }
    if (s_Builders != nullptr)
        for (ScriptCommandListBuilder builder : *s_Builders)
            builder(klass, *cache, depthWarningReported);
    return cache;
}

const ScriptFieldCommandList* FindScriptCommandList(const ScriptCommandListCache* cache, ScriptTransferKey key)
{
    if (cache == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < cache->count && i < ScriptCommandListCache::kSlotCount; ++i)
        if (cache->slots[i].key == key)
            return &cache->slots[i].list;
    return nullptr;
}

void DestroyScriptCommandListCache(ScriptCommandListCache* cache)
{
    if (cache == nullptr)
        return;
    cache->~ScriptCommandListCache();
    LabeledFree(cache, kMemScriptRuntime);
}

const ScriptFieldCommandList* GetScriptCommandList(CodeScriptCache* scriptCache, ScriptTransferKey key,
                                                   uint8_t depthWarningReported)
{
    if (scriptCache == nullptr)
        return nullptr;
    ScriptCommandListCache* lists = scriptCache->GetCommandListCache();
    while (lists == nullptr)
    {
        // Built without a lock; the first published build wins and the others are freed.
        InstallScriptCommandListCacheDestroyer();
        ScriptCommandListCache* built = BuildScriptCommandLists(scriptCache->GetClass(), depthWarningReported);
        if (!scriptCache->PublishCommandListCache(built))
            DestroyScriptCommandListCache(built);
        lists = scriptCache->GetCommandListCache();
    }
    return FindScriptCommandList(lists, key);
}

// ---- Entries ------------------------------------------------------------------------------------------

namespace
{
template<class Transfer>
void RunList(Transfer& transfer, const ScriptFieldCommandList& list, ScriptingObjectPtr instance,
             ScriptingClassPtr klass)
{
    if constexpr (std::is_same_v<Transfer, TypeTreeReadTransfer>)
    {
        // Old field names of the script's own fields are registered under its class name.
        transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
    }
    // The runner's loop over the whole list, with the run state made here rather than copied
    // from a location (one call less for every instance).
    ScriptCommandRunState state;
    state.location.pointer = instance;
    state.location.klass = klass;
    state.next = list.commands.data();
    state.end = state.next + list.commands.size();
    state.transfer = &transfer;
    while (state.next < state.end)
    {
        const ScriptFieldCommand& command = *state.next++;
        command.handler(command, state);
    }
}

// The list of `key` in a published cache: the built-in lists lie in the slots of their keys'
// order, so the slot of that order is asked first.
inline const ScriptFieldCommandList* FindPublishedList(const ScriptCommandListCache& lists, ScriptTransferKey key,
                                                       uint32_t slotHint)
{
    // The first test folds away for a key with a built-in slot and drops the look for the others.
    if (slotHint < ScriptCommandListCache::kSlotCount && slotHint < lists.count && lists.slots[slotHint].key == key)
        return &lists.slots[slotHint].list;
    return FindScriptCommandList(&lists, key);
}

// No class cache, or a kind no cache keeps: a list for this call only. Kept out of line so the
// cached path builds no list at all.
template<class Transfer>
[[gnu::noinline]] void TransferWithTemporaryList(Transfer& transfer, ScriptingObjectPtr instance,
                                                 ScriptingClassPtr klass, ScriptTransferKey key)
{
    ScriptFieldCommandList temporary;
    BuildScriptCommandList(klass, key, temporary);
    RunList(transfer, temporary, instance, klass);
}

// The key and its slot are constants of each entry: the slot's check compares with immediates.
template<class Transfer, ScriptTransferKind kKind, uint8_t kReferencesOnly>
void TransferInstance(Transfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                      CodeScriptCache* scriptCache)
{
    constexpr ScriptTransferKey key{kKind, kReferencesOnly};
    constexpr uint32_t slotHint = BuiltInSlotOf(kKind, kReferencesOnly);
    if (instance == nullptr || klass == nullptr)
        return;
    const ScriptFieldCommandList* list = nullptr;
    if (scriptCache != nullptr)
    {
        // The usual case: the class's lists were published by an earlier transfer.
        const ScriptCommandListCache* lists = scriptCache->GetCommandListCache();
        list = lists != nullptr ? FindPublishedList(*lists, key, slotHint) : GetScriptCommandList(scriptCache, key, 0);
    }
    if (list == nullptr)
    {
        TransferWithTemporaryList(transfer, instance, klass, key);
        return;
    }
    RunList(transfer, *list, instance, klass);
}
} // namespace

void TransferScriptInstance(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache)
{
    TransferInstance<std::remove_reference_t<decltype(transfer)>, kScriptBinaryWrite, 0>(transfer, instance, klass,
                                                                                         scriptCache);
}

void TransferScriptInstance(BinaryReadTransfer<false>& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache)
{
    TransferInstance<std::remove_reference_t<decltype(transfer)>, kScriptBinaryRead, 0>(transfer, instance, klass,
                                                                                        scriptCache);
}

void TransferScriptInstance(BinaryReadTransfer<true>& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache)
{
    TransferInstance<std::remove_reference_t<decltype(transfer)>, kScriptSwappedBinaryRead, 0>(transfer, instance,
                                                                                               klass, scriptCache);
}

void TransferScriptInstance(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache)
{
    TransferInstance<std::remove_reference_t<decltype(transfer)>, kScriptTypeTreeBuild, 0>(transfer, instance, klass,
                                                                                           scriptCache);
}

void TransferScriptInstance(TypeTreeReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache)
{
    TransferInstance<std::remove_reference_t<decltype(transfer)>, kScriptTypeTreeRead, 0>(transfer, instance, klass,
                                                                                          scriptCache);
}

void TransferScriptInstance(ReferenceRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache)
{
    TransferInstance<std::remove_reference_t<decltype(transfer)>, kScriptRemapReferences, 1>(transfer, instance, klass,
                                                                                             scriptCache);
}
