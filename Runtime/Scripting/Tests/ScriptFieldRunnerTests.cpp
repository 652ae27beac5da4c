// Running command lists: where nested values live, arrays and lists (created, resized, reused),
// instances made for null references, and the order of the serialization callbacks.
#include "Runtime/Scripting/Serialization/ScriptCommandRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Scripting/Serialization/ScriptCollectionAccessor.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Scripting/Serialization/ScriptValueTransfers.h"
#include "Runtime/Scripting/Tests/ScriptFieldTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeIterator.h"

namespace
{
using namespace FieldTest;

const ScriptFieldCommand* FindCommand(const ScriptFieldCommandList& list, const char* name)
{
    for (const ScriptFieldCommand& command : list.commands)
        if (command.fieldName != nullptr && std::string(command.fieldName) == name)
            return &command;
    return nullptr;
}

// The handler a command reads with when it is not the first of a group of steps.
ScriptFieldHandler OwnHandler(const ScriptFieldCommand& command)
{
    return command.stepHandler != nullptr ? command.stepHandler : command.handler;
}

template<class T>
std::vector<T> Elements(const Ref<Array<T>>& array)
{
    return array ? std::vector<T>(array->begin(), array->end()) : std::vector<T>();
}

ScriptInstanceLocation ObjectLocation(const Ref<System::Object>& object, ScriptingClassPtr klass)
{
    ScriptInstanceLocation location;
    location.pointer = Managed(object);
    location.klass = klass;
    return location;
}

// Writes `source` and reads the bytes into `target` (both of `klass`).
void Copy(const Ref<System::Object>& source, const Ref<System::Object>& target, ScriptingClassPtr klass)
{
    ReadFields(WriteFields(Managed(source), klass), Managed(target), klass, false);
}
} // namespace

TEST(ScriptCommandRunner, InlineStructsAreFoundThroughTheirOwnersOffsets)
{
    Ref<Manifest> m = Manifest::New();
    ScriptFieldCommandList list;
    BuildScriptCommandList(Manifest::Class(), {kScriptBinaryWrite, 0}, list);
    const ScriptFieldCommand* hold = FindCommand(list, "hold");
    ASSERT_NE(hold, nullptr);
    // The group after "hold": deck, cargo (a group: count, offset).
    const ScriptFieldCommand* cargo = hold + 2;
    ASSERT_STREQ(cargo->fieldName, "cargo");
    const ScriptFieldCommand* count = cargo + 1;
    ASSERT_STREQ(count->fieldName, "count");

    const ScriptInstanceLocation owner = ObjectLocation(m, Manifest::Class());
    const ScriptInstanceLocation holdLocation = GetNestedInstanceLocation(*hold, owner);
    EXPECT_EQ(holdLocation.isObject, 0);
    EXPECT_EQ(holdLocation.pointer, Managed(m));
    EXPECT_EQ(holdLocation.offset, hold->fieldOffset);
    const ScriptInstanceLocation cargoLocation = GetNestedInstanceLocation(*cargo, holdLocation);
    EXPECT_EQ(cargoLocation.offset, hold->fieldOffset + cargo->fieldOffset - 16);
    // object + outer offset + inner offset - 16 + field offset - 16
    EXPECT_EQ(ScriptFieldStorage(cargoLocation, count->fieldOffset), static_cast<void*>(&m->hold.cargo.count));

    // Element 1 of an array of structs lies one element size past element 0, 32 bytes in.
    m->cargoes = Array<Cargo>::New(3);
    const ScriptInstanceLocation element = GetArrayElementLocation(Managed(m->cargoes), Cargo::Class(), 1);
    EXPECT_EQ(ScriptFieldStorage(element, count->fieldOffset), static_cast<void*>(&(*m->cargoes)[1].count));
}

TEST(ScriptCommandRunner, NullReferencesBecomeConstructedInstancesExceptCollectionsBeingWritten)
{
    Ref<Manifest> source = Manifest::New();
    source->crates = Array<Ref<Crate>>::New(2);
    (*source->crates)[1] = Crate::New();
    (*source->crates)[1]->weight = 9;
    Ref<Manifest> target = Manifest::New();
    Copy(source, target, Manifest::Class());

    // Writing made the null nested class and the null element: constructed (weight 5), stored.
    ASSERT_TRUE(source->crate);
    EXPECT_EQ(source->crate->weight, 5);
    ASSERT_TRUE((*source->crates)[0]);
    EXPECT_EQ((*source->crates)[0]->weight, 5);
    EXPECT_EQ((*source->crates)[1]->weight, 9);
    // Null arrays and lists are written empty and stay null in the writer.
    EXPECT_FALSE(source->values);
    EXPECT_FALSE(source->numbers);
    EXPECT_FALSE(source->crateList);
    // The reader got the default values and empty collections.
    ASSERT_TRUE(target->crate);
    EXPECT_EQ(target->crate->weight, 5);
    EXPECT_TRUE(target->crate->label); // a null string is read back as an empty one
    ASSERT_TRUE(target->values);
    EXPECT_EQ(target->values->get_Length(), 0);
    ASSERT_TRUE(target->numbers);
    EXPECT_EQ(target->numbers->get_Count(), 0);
    ASSERT_TRUE(target->crates);
    EXPECT_EQ((*target->crates)[1]->weight, 9);
}

TEST(ScriptCommandRunner, ReadArraysAreReusedOnlyWhenTheirCountIsUnchanged)
{
    Ref<Manifest> source = Manifest::New();
    source->values = Array<int32_t>::New(3);
    (*source->values)[2] = 33;
    source->crates = Array<Ref<Crate>>::New(2);
    source->points = Array<QuellinEngine::Vector3>::New(2);
    struct Case
    {
        int32_t targetLength;
        bool same;
    };
    for (const Case& c : {Case{3, true}, Case{2, false}, Case{5, false}})
    {
        Ref<Manifest> target = Manifest::New();
        target->values = Array<int32_t>::New(c.targetLength);
        target->crates = Array<Ref<Crate>>::New(c.same ? 2 : 4);
        Ref<Array<int32_t>> values = target->values;
        Ref<Array<Ref<Crate>>> crates = target->crates;
        Copy(source, target, Manifest::Class());
        EXPECT_EQ(target->values.object() == values.object(), c.same) << c.targetLength;
        EXPECT_EQ(Elements(target->values), (std::vector<int32_t>{0, 0, 33})) << c.targetLength;
        EXPECT_EQ(target->crates.object() == crates.object(), c.same) << c.targetLength;
        EXPECT_EQ(target->crates->get_Length(), 2) << c.targetLength;
        EXPECT_EQ(target->points->get_Length(), 2) << c.targetLength;
    }
}

TEST(ScriptCommandRunner, ListsTakeTheReadCountAndItemStore)
{
    Ref<Manifest> source = Manifest::New();
    source->numbers = List<int32_t>::New();
    for (int32_t value : {4, 5, 6})
        source->numbers->Add(value);
    source->crateList = List<Ref<Crate>>::New();
    source->crateList->Add(Crate::New());
    source->crateList->Add(Ref<Crate>()); // a null element becomes a new instance

    struct Case
    {
        const char* label;
        int32_t existing; // -1: the field holds no list
    };
    for (const Case& c : {Case{"null list", -1}, Case{"longer list", 7}, Case{"same count", 3}})
    {
        Ref<Manifest> target = Manifest::New();
        if (c.existing >= 0)
        {
            target->numbers = List<int32_t>::New();
            for (int32_t i = 0; i < c.existing; ++i)
                target->numbers->Add(100 + i);
        }
        Ref<List<int32_t>> before = target->numbers;
        Copy(source, target, Manifest::Class());
        ASSERT_TRUE(target->numbers) << c.label;
        if (c.existing >= 0)
        {
            EXPECT_EQ(target->numbers.object(), before.object()) << c.label; // the same list object
        }
        EXPECT_EQ(target->numbers->get_Count(), 3) << c.label;
        std::vector<int32_t> read;
        for (int32_t i = 0; i < target->numbers->get_Count(); ++i)
            read.push_back((*target->numbers)[i]);
        EXPECT_EQ(read, (std::vector<int32_t>{4, 5, 6})) << c.label;
        // The item store: a new one of the read count, or the old one filled in place when the
        // count matched (its spare capacity kept).
        ScriptCollectionAccessor accessor(ScriptingClassGetFieldFromName(Manifest::Class(), "numbers"),
                                          ObjectLocation(target, Manifest::Class()));
        ScriptArrayRecord record = accessor.GetCollectionArray();
        EXPECT_EQ(record.count, 3) << c.label;
        EXPECT_EQ(ScriptingArrayLength(record.array), c.existing == 3 ? 4 : 3) << c.label;
        ASSERT_TRUE(target->crateList) << c.label;
        ASSERT_EQ(target->crateList->get_Count(), 2) << c.label;
        EXPECT_TRUE((*target->crateList)[1]) << c.label;
    }
    EXPECT_TRUE((*source->crateList)[1]) << "the writer's null element was replaced";
}

TEST(ScriptCommandRunner, TypeTreeDescribesOneElementOfClassArraysEvenWhenEmpty)
{
    for (bool empty : {false, true})
    {
        Ref<Manifest> m = Manifest::New();
        if (!empty)
        {
            m->crates = Array<Ref<Crate>>::New(4);
            m->crateList = List<Ref<Crate>>::New();
        }
        TypeTree tree;
        BuildFieldTree(Managed(m), Manifest::Class(), tree);
        for (const char* path : {"crates", "crateList"})
        {
            const TypeTreeIterator field = tree.Root().FindByPath(path);
            ASSERT_FALSE(field.IsNull()) << path;
            EXPECT_STREQ(field.TypeName(), "Crate") << path;
            const TypeTreeIterator array = field.Children();
            ASSERT_FALSE(array.IsNull()) << path;
            EXPECT_STREQ(array.Name(), "Array") << path;
            EXPECT_TRUE(array.GetNode().m_IsArray) << path;
            std::string children;
            for (TypeTreeIterator child = array.Children(); !child.IsNull(); child = child.Next())
                children += std::string(child.Name()) + ":" + child.TypeName() + " ";
            EXPECT_EQ(children, "size:int data:Crate ") << path;
            EXPECT_FALSE(tree.Root().FindByPath((std::string(path) + ".Array.data.label").c_str()).IsNull()) << path;
        }
        // Describing the elements stores nothing into the arrays.
        if (empty)
            EXPECT_FALSE(m->crates);
        else
            EXPECT_FALSE((*m->crates)[0]);
    }
}

TEST(ScriptCommandRunner, CallbacksRunOuterFirstWhenWritingAndNestedFirstWhenReading)
{
    Ref<CallbackOuter> outer = CallbackOuter::New();
    outer->value = 1;
    outer->inner = CallbackInner::New();
    outer->inner->value = 2;
    outer->more = Array<Ref<CallbackInner>>::New(1);
    (*outer->more)[0] = CallbackInner::New();
    (*outer->more)[0]->value = 3;
    std::vector<std::string>& log = CallbackOuter::s_Log;

    log.clear();
    const std::vector<uint8_t> bytes = WriteFields(Managed(outer), CallbackOuter::Class());
    EXPECT_EQ(log, (std::vector<std::string>{"outer before 1", "inner before 2", "inner before 3"}));

    log.clear();
    Ref<CallbackOuter> read = CallbackOuter::New();
    ReadFields(bytes, Managed(read), CallbackOuter::Class(), false);
    // Each after-deserialize sees its own fields already read.
    EXPECT_EQ(log, (std::vector<std::string>{"inner after 2", "inner after 3", "outer after 1"}));

    log.clear();
    TypeTree tree;
    BuildFieldTree(Managed(outer), CallbackOuter::Class(), tree);
    EXPECT_TRUE(log.empty()) << "a type-tree build calls neither";

    // Reference remapping calls before-serialize, and after-deserialize only when it writes back.
    for (bool writeBack : {false, true})
    {
        log.clear();
        ReferenceRemapTransfer remap(0, writeBack);
        TransferScriptInstance(remap, Managed(outer), CallbackOuter::Class(), nullptr);
        const std::vector<std::string> expected =
            writeBack ? std::vector<std::string>{"outer before 1", "inner before 2", "inner after 2",
                                                 "inner before 3", "inner after 3",  "outer after 1"}
                      : std::vector<std::string>{"outer before 1", "inner before 2", "inner before 3"};
        EXPECT_EQ(log, expected) << writeBack;
    }
}

TEST(ScriptCommandRunner, CorruptedCountsOfClassArraysAreRefused)
{
    Ref<Manifest> source = Manifest::New();
    source->crates = Array<Ref<Crate>>::New(1);
    std::vector<uint8_t> bytes = WriteFields(Managed(source), Manifest::Class());
    // Find the stored count 1 of "crates" (after the fields before it) by writing a second time
    // with two elements and comparing.
    source->crates = Array<Ref<Crate>>::New(2);
    const std::vector<uint8_t> two = WriteFields(Managed(source), Manifest::Class());
    size_t at = 0;
    while (at + 4 <= bytes.size() && bytes[at] == two[at])
        ++at;
    ASSERT_LT(at + 4, bytes.size());
    bytes[at] = 0xFF;
    bytes[at + 1] = 0xFF;
    bytes[at + 2] = 0xFF;
    bytes[at + 3] = 0x7F; // two billion elements
    LogRecorder log;
    Ref<Manifest> target = Manifest::New();
    ReadFields(bytes, Managed(target), Manifest::Class(), false);
    ASSERT_TRUE(target->crates);
    EXPECT_EQ(target->crates->get_Length(), 0);
    EXPECT_FALSE(log.lines.empty());
}

// Native-order binary reads copy each run of plain fields with one command, fill bytes after
// 8- and 16-bit values included; the other kinds keep one command per field.
TEST(ScriptCommandRunner, BinaryReadListsMarkRunsOfPlainFields)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const char* name;
        int32_t commands;
        int32_t bytes;
        bool aligned;     // the run holds fill bytes
        int32_t typeCode; // of the first field, for its own handler
    };
    const Case cases[] = {
        // four ints, four floats; two bools and a short (4 bytes each); double, long, two
        // vectors, a quaternion, a colour
        {Mixed::Class(), "i0", 17, 104, true, 8},
        {Mixed::Class(), "i1", 0, 0, false, 0}, // inside a run
        {Mixed::Class(), "b0", 0, 0, false, 0},
        {Mixed::Class(), "d0", 0, 0, false, 0},
        {Mixed::Class(), "count", 2, 16, true, 6},     // the nested struct's short and vector
        {Manifest::Class(), "count", 3, 20, false, 8}, // int, vector, colour; the matrix is stored transposed
        {Manifest::Class(), "pose", 0, 0, false, 0},
        {Manifest::Class(), "ready", 0, 0, false, 0},  // alone between the matrix and a list
        {Manifest::Class(), "letter", 4, 24, true, 3}, // char, long, double, byte
        {Manifest::Class(), "big", 0, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        ScriptFieldCommandList list;
        BuildScriptCommandList(c.klass, {kScriptBinaryRead, 0}, list);
        const ScriptFieldCommand* command = FindCommand(list, c.name);
        ASSERT_NE(command, nullptr) << c.name;
        EXPECT_EQ(command->runCommandCount, c.commands) << c.name;
        EXPECT_EQ(command->runByteCount, c.bytes) << c.name;
        if (c.commands > 0)
        {
            EXPECT_EQ(command->runAligned != 0, c.aligned) << c.name;
            EXPECT_EQ(OwnHandler(*command), GetScriptPlainRunReadHandler()) << c.name;
            EXPECT_EQ(command->singleHandler, GetScriptPrimitiveHandlers(kScriptBinaryRead, c.typeCode).single)
                << c.name;
        }
    }
    for (ScriptTransferKind kind : {kScriptSwappedBinaryRead, kScriptBinaryWrite, kScriptTypeTreeRead})
    {
        ScriptFieldCommandList list;
        BuildScriptCommandList(Mixed::Class(), {kind, 0}, list);
        for (const ScriptFieldCommand& command : list.commands)
        {
            EXPECT_EQ(command.runCommandCount, 0) << kind << " " << command.fieldName;
            EXPECT_EQ(command.plainElementSize, 0) << kind << " " << command.fieldName;
            EXPECT_EQ(command.stepKind, kScriptStepNone) << kind << " " << command.fieldName;
        }
    }
}

// A run is copied in pieces that lie back to back both in memory and in the stream: fill bytes
// and gaps in memory start a new piece.
TEST(ScriptCommandRunner, RunPiecesFollowMemoryAndStreamOffsets)
{
    ScriptFieldCommandList list;
    BuildScriptCommandList(Mixed::Class(), {kScriptBinaryRead, 0}, list);
    const ScriptFieldCommand* head = FindCommand(list, "i0");
    ASSERT_NE(head, nullptr);
    struct Piece
    {
        std::string first;
        int32_t streamOffset;
        int32_t bytes;
    };
    std::vector<Piece> pieces;
    for (const ScriptFieldCommand* piece = head;; piece += piece->runNextPiece)
    {
        pieces.push_back({piece->fieldName, piece->runStreamOffset, piece->runPieceBytes});
        if (piece->runNextPiece == 0 || pieces.size() > 20)
            break;
    }
    // b0 follows f3 in both; b1 follows b0 in memory only.
    const std::vector<Piece> expected = {{"i0", 0, 33}, {"b1", 36, 1}, {"s0", 40, 2}, {"d0", 44, 60}};
    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(pieces[i].first, expected[i].first) << i;
        EXPECT_EQ(pieces[i].streamOffset, expected[i].streamOffset) << i;
        EXPECT_EQ(pieces[i].bytes, expected[i].bytes) << i;
    }
}

// A run's pieces are copied with fixed-size moves laid out when the list is built: every byte of
// every piece is written from its own stored byte, and nothing else is.
TEST(ScriptCommandRunner, RunMovesCoverEachPieceAndNothingElse)
{
    ScriptFieldCommandList mixed;
    BuildScriptCommandList(Mixed::Class(), {kScriptBinaryRead, 0}, mixed);
    const ScriptFieldCommand* head = FindCommand(mixed, "i0");
    ASSERT_NE(head, nullptr);
    // Pieces of 33, 1, 2 and 60 bytes: 32 + 16 (overlapping), 1, 2, 32 + 32 (overlapping); kept
    // by size.
    std::vector<uint32_t> sizes;
    for (uint32_t m = 0; m < head->moveCount; ++m)
        sizes.push_back(head->moves[m].size);
    EXPECT_EQ(sizes, std::vector<uint32_t>({32, 32, 32, 16, 2, 1}));

    for (ScriptingClassPtr klass : {Mixed::Class(), Manifest::Class(), Tagged::Class(), Switchboard::Class()})
    {
        ScriptFieldCommandList list;
        BuildScriptCommandList(klass, {kScriptBinaryRead, 0}, list);
        int32_t laidOut = 0;
        int32_t leftToPieces = 0;
        for (const ScriptFieldCommand& command : list.commands)
        {
            if (command.runCommandCount == 0)
            {
                EXPECT_EQ(command.moveCount, 0) << command.fieldName;
                continue;
            }
            // Where each byte of the value comes from, by the pieces and by the moves.
            std::vector<int32_t> byPieces(512, -1);
            std::vector<int32_t> byMoves(512, -1);
            for (const ScriptFieldCommand* piece = &command;; piece += piece->runNextPiece)
            {
                for (int32_t i = 0; i < piece->runPieceBytes; ++i)
                    byPieces[piece->fieldOffset + i] = piece->runStreamOffset + i;
                if (piece->runNextPiece == 0)
                    break;
            }
            if (command.moveCount == 0)
            {
                ++leftToPieces;
                continue;
            }
            ++laidOut;
            ASSERT_LE(command.moveCount, kScriptPlainMoveCapacity) << command.fieldName;
            // The read takes the sizes from the counts: they must agree with the moves.
            uint32_t counted = 0;
            for (uint32_t s = 0; s < kScriptPlainMoveSizeCount; ++s)
                for (uint32_t k = 0; k < command.sizeCounts[s]; ++k, ++counted)
                    EXPECT_EQ(command.moves[counted].size, kScriptPlainMoveSizes[s]) << command.fieldName;
            EXPECT_EQ(counted, command.moveCount) << command.fieldName;
            for (uint32_t m = 0; m < command.moveCount; ++m)
            {
                const ScriptPlainMove& move = command.moves[m];
                for (uint32_t i = 0; i < move.size; ++i)
                {
                    ASSERT_LT(move.to + i, byMoves.size()) << command.fieldName;
                    byMoves[move.to + i] = move.from + static_cast<int32_t>(i);
                }
            }
            EXPECT_EQ(byMoves, byPieces) << command.fieldName;
        }
        // Only a run of more pieces than the moves a command keeps is left to its pieces.
        const bool board = klass == Switchboard::Class();
        EXPECT_EQ(leftToPieces, board ? 1 : 0) << ScriptingClassGetName(klass);
        if (board)
        {
            EXPECT_EQ(laidOut, 0);
        }
    }
}

// Plain array fields (not lists, not strings or classes) read straight into the managed array
// with one command; byte-sized elements align the stream after the array.
TEST(ScriptCommandRunner, BinaryReadListsMarkPlainArrayFields)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const char* name;
        int32_t elementSize; // 0: not marked
        bool aligned;
    };
    const Case cases[] = {
        {Mixed::Class(), "ids", 4, false},        {Manifest::Class(), "values", 4, false},
        {Manifest::Class(), "bytes", 1, true},    {Manifest::Class(), "flags", 1, true},
        {Manifest::Class(), "points", 12, false}, {Manifest::Class(), "numbers", 0, false}, // a list
        {Manifest::Class(), "names", 0, false},   {Manifest::Class(), "cargoes", 0, false},
        {Manifest::Class(), "crates", 0, false},
    };
    for (const Case& c : cases)
    {
        ScriptFieldCommandList list;
        BuildScriptCommandList(c.klass, {kScriptBinaryRead, 0}, list);
        const ScriptFieldCommand* command = FindCommand(list, c.name);
        ASSERT_NE(command, nullptr) << c.name;
        EXPECT_EQ(command->plainElementSize, c.elementSize) << c.name;
        EXPECT_EQ(OwnHandler(*command) == GetScriptPlainArrayFieldReadHandler(), c.elementSize != 0) << c.name;
        if (c.elementSize != 0)
        {
            EXPECT_EQ(command->runAligned != 0, c.aligned) << c.name;
        }
    }
}

// Runs, lone plain fields, strings and plain array fields that follow one another in one value
// form a group read by its first command; nested values, references, lists and other fields end
// a group, and a group needs two steps.
TEST(ScriptCommandRunner, BinaryReadListsJoinNeighbouringStepsIntoGroups)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const char* head;
        std::vector<std::pair<std::string, ScriptReadStepKind>> steps; // empty: no group starts there
    };
    const Case cases[] = {
        {Mixed::Class(), "i0", {{"i0", kScriptStepRun}, {"name", kScriptStepString}, {"ids", kScriptStepArray}}},
        {Mixed::Class(), "count", {}}, // the nested struct's one run
        {Tagged::Class(),
         "tag",
         {{"tag", kScriptStepString},
          {"code", kScriptStepValue},
          {"marks", kScriptStepArray},
          {"last", kScriptStepValue}}},
        {Manifest::Class(),
         "letter",
         {{"letter", kScriptStepRun},
          {"bytes", kScriptStepArray},
          {"flags", kScriptStepArray},
          {"points", kScriptStepArray},
          {"v2", kScriptStepRun}}},
        {Manifest::Class(), "count", {}},  // the matrix after the run is stored transposed
        {Manifest::Class(), "values", {}}, // alone between a list and a reference
        {Manifest::Class(), "secret", {}},
    };
    for (const Case& c : cases)
    {
        ScriptFieldCommandList list;
        BuildScriptCommandList(c.klass, {kScriptBinaryRead, 0}, list);
        const ScriptFieldCommand* head = FindCommand(list, c.head);
        ASSERT_NE(head, nullptr) << c.head;
        if (c.steps.empty())
        {
            EXPECT_NE(head->handler, GetScriptStepGroupReadHandler()) << c.head;
            EXPECT_EQ(head->stepKind, kScriptStepNone) << c.head;
            EXPECT_EQ(head->stepHandler, nullptr) << c.head;
            continue;
        }
        EXPECT_EQ(head->handler, GetScriptStepGroupReadHandler()) << c.head;
        EXPECT_NE(head->stepHandler, nullptr) << c.head;
        EXPECT_NE(head->singleHandler, nullptr) << c.head;
        std::vector<std::pair<std::string, ScriptReadStepKind>> steps;
        for (const ScriptFieldCommand* step = head;; step += step->stepNext)
        {
            steps.emplace_back(step->fieldName, static_cast<ScriptReadStepKind>(step->stepKind));
            if (step != head)
            {
                EXPECT_NE(step->handler, GetScriptStepGroupReadHandler()) << step->fieldName;
            }
            if (step->stepNext == 0 || steps.size() > 20)
                break;
        }
        EXPECT_EQ(steps, c.steps) << c.head;
    }
}

namespace
{
// The list with every run and plain array command turned back into its field-by-field handler.
ScriptFieldCommandList FieldByFieldList(const ScriptFieldCommandList& marked)
{
    ScriptFieldCommandList list;
    for (ScriptFieldCommand command : marked.commands)
    {
        if (command.singleHandler != nullptr)
            command.handler = command.singleHandler;
        list.commands.push_back(command);
    }
    return list;
}

// Reads `bytes` with `list` into `instance`, after `lead` bytes that belong to something else.
// Returns the number of log lines.
size_t ReadWithList(const ScriptFieldCommandList& list, const std::vector<uint8_t>& bytes, size_t lead,
                    ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    LogRecorder log;
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer<false> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, kMemTempAlloc);
    for (size_t i = 0; i < lead; ++i)
    {
        uint8_t skipped = 0;
        transfer.Transfer(skipped, "lead");
    }
    ScriptInstanceLocation location;
    location.pointer = instance;
    location.klass = klass;
    RunScriptCommands(list, &transfer, location);
    transfer.End();
    return log.lines.size();
}
} // namespace

// The one-command reads give exactly what the field-by-field reads give: for whole records, for
// records cut at every length, and for records that start off a multiple of 4 (where the fill
// bytes lie elsewhere, so runs holding them read field by field). Classes: runs broken by strings,
// references and arrays, nested structs, arrays of structs, byte and bool arrays, lists.
TEST(ScriptCommandRunner, OneCommandReadsMatchFieldByFieldReads)
{
    Ref<Mixed> mixed = Mixed::New();
    mixed->i0 = 1;
    mixed->f3 = 2.5f;
    mixed->b0 = true;
    mixed->s0 = -3;
    mixed->d0 = 0.125;
    mixed->v1 = {7, 8, 9};
    mixed->c0 = {1, 2, 3, 4};
    mixed->name = String::FromUTF8("Corvette");
    mixed->ids = Array<int32_t>::New(3);
    (*mixed->ids)[1] = 12;
    mixed->cargo.count = 9;
    mixed->cargo.offset = {1, 2, 3};

    Ref<Manifest> manifest = Manifest::New();
    manifest->count = 4;
    manifest->position = {1, 2, 3};
    manifest->ready = true;
    manifest->values = Array<int32_t>::New(2);
    (*manifest->values)[0] = -5;
    manifest->cargo.count = 2;
    manifest->cargoes = Array<Cargo>::New(2);
    (*manifest->cargoes)[1].count = 7;
    (*manifest->cargoes)[1].offset = {4, 5, 6};
    manifest->letter = u'Q';
    manifest->big = int64_t(1) << 50;
    manifest->ratio = 0.75;
    manifest->small = 200;
    manifest->bytes = Array<uint8_t>::New(3);
    (*manifest->bytes)[2] = 9;
    manifest->flags = Array<bool>::New(5);
    (*manifest->flags)[4] = true;
    manifest->points = Array<QuellinEngine::Vector3>::New(1);
    (*manifest->points)[0] = {3, 2, 1};

    struct Case
    {
        const char* name;
        Ref<System::Object> source;
        ScriptingClassPtr klass;
        Ref<System::Object> (*make)();
    };
    Ref<Tagged> tagged = Tagged::New();
    tagged->tag = String::FromUTF8("Sloop");
    tagged->code = -77;
    tagged->marks = Array<int16_t>::New(3);
    (*tagged->marks)[2] = 300;
    tagged->last = true;

    Ref<Switchboard> board = Switchboard::New();
    board->first = 11;
    board->s2 = true;
    board->s17 = true;
    board->tail = 0.5f;
    board->label = String::FromUTF8("Bridge");

    const Case cases[] = {
        {"Mixed", mixed, Mixed::Class(), [] { return Ref<System::Object>(Mixed::New()); }},
        {"Manifest", manifest, Manifest::Class(), [] { return Ref<System::Object>(Manifest::New()); }},
        {"Tagged", tagged, Tagged::Class(), [] { return Ref<System::Object>(Tagged::New()); }},
        {"Switchboard", board, Switchboard::Class(), [] { return Ref<System::Object>(Switchboard::New()); }},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = WriteFields(Managed(c.source), c.klass);
        ScriptFieldCommandList marked;
        BuildScriptCommandList(c.klass, {kScriptBinaryRead, 0}, marked);
        const ScriptFieldCommandList plain = FieldByFieldList(marked);
        for (size_t lead : {size_t(0), size_t(1), size_t(2)})
        {
            std::vector<uint8_t> stored(lead, uint8_t(0xA5));
            stored.insert(stored.end(), bytes.begin(), bytes.end());
            for (size_t length = lead; length <= stored.size(); ++length)
            {
                const std::vector<uint8_t> cut(stored.begin(), stored.begin() + length);
                Ref<System::Object> fast = c.make();
                Ref<System::Object> slow = c.make();
                const size_t fastLines = ReadWithList(marked, cut, lead, Managed(fast), c.klass);
                const size_t slowLines = ReadWithList(plain, cut, lead, Managed(slow), c.klass);
                ASSERT_EQ(WriteFields(Managed(fast), c.klass), WriteFields(Managed(slow), c.klass))
                    << c.name << " lead " << lead << " length " << length;
                ASSERT_EQ(fastLines, slowLines) << c.name << " lead " << lead << " length " << length;
            }
        }
        // And the whole record reads back as written.
        Ref<System::Object> whole = c.make();
        ReadWithList(marked, bytes, 0, Managed(whole), c.klass);
        EXPECT_EQ(WriteFields(Managed(whole), c.klass), bytes) << c.name;
    }
}

// Strings and plain arrays read the same through both lists wherever they lie against the
// reader's 256-byte blocks: the record is moved across a block end one byte at a time, so the
// string's count, its bytes and the array's elements each start and end on both sides of it.
// Records starting on a multiple of 4 (as written) also read back exactly. Texts: ASCII (short
// and past the short-text path), non-ASCII, and empty.
TEST(ScriptCommandRunner, StringsAndArraysReadAlikeAcrossBlockEnds)
{
    const char* const texts[] = {"Frigate", "", "Zerst\xc3\xb6rer", "\xe2\x82\xac",
                                 "a name longer than the sixteen bytes of short text"};
    for (const char* text : texts)
    {
        Ref<Mixed> source = Mixed::New();
        source->i0 = 3;
        source->name = String::FromUTF8(text);
        source->ids = Array<int32_t>::New(5);
        for (int32_t i = 0; i < 5; ++i)
            (*source->ids)[i] = 100 + i;
        const std::vector<uint8_t> bytes = WriteFields(Managed(source), Mixed::Class());
        ScriptFieldCommandList marked;
        BuildScriptCommandList(Mixed::Class(), {kScriptBinaryRead, 0}, marked);
        const ScriptFieldCommandList plain = FieldByFieldList(marked);
        for (size_t lead = 248 - bytes.size(); lead <= 260; ++lead)
        {
            std::vector<uint8_t> stored(lead, uint8_t(0x5A));
            stored.insert(stored.end(), bytes.begin(), bytes.end());
            Ref<Mixed> fast = Mixed::New();
            Ref<Mixed> slow = Mixed::New();
            const size_t fastLines = ReadWithList(marked, stored, lead, Managed(fast), Mixed::Class());
            const size_t slowLines = ReadWithList(plain, stored, lead, Managed(slow), Mixed::Class());
            const std::vector<uint8_t> fastBytes = WriteFields(Managed(fast), Mixed::Class());
            ASSERT_EQ(fastBytes, WriteFields(Managed(slow), Mixed::Class())) << text << " lead " << lead;
            ASSERT_EQ(fastLines, slowLines) << text << " lead " << lead;
            if (lead % 4 != 0)
                continue; // the fill bytes lie elsewhere: compared with the field-by-field read only
            ASSERT_EQ(fastLines, 0u) << text << " lead " << lead;
            ASSERT_EQ(fastBytes, bytes) << text << " lead " << lead;
            ASSERT_TRUE(fast->name);
            EXPECT_EQ(fast->name->ToUTF8(), text) << lead;
            EXPECT_NE(fast->name.get(), source->name.get());
            EXPECT_EQ((*fast->ids)[4], 104) << text << " " << lead;
        }
    }
}

// A run read with one copy gives what field-by-field reads give, also when the record ends
// inside the run: the fields it holds keep their values, the rest read as zeros, and only the
// first read past the end reports.
TEST(ScriptCommandRunner, PlainRunsReadLikeSingleFieldsAlsoWhenCutShort)
{
    Ref<Mixed> source = Mixed::New();
    source->i0 = 1;
    source->i3 = 4;
    source->f3 = 2.5f;
    source->b1 = true;
    source->s0 = -3;
    source->d0 = 0.125;
    source->l0 = int64_t(1) << 40;
    source->v1 = {7, 8, 9};
    source->q0 = {0, 0, 1, 0};
    source->c0 = {1, 2, 3, 4};
    const std::vector<uint8_t> bytes = WriteFields(Managed(source), Mixed::Class());

    Ref<Mixed> whole = Mixed::New();
    ReadFields(bytes, Managed(whole), Mixed::Class(), false);
    EXPECT_EQ(WriteFields(Managed(whole), Mixed::Class()), bytes);
    EXPECT_EQ(whole->l0, int64_t(1) << 40);
    EXPECT_EQ(whole->c0.a, 4);

    // 32 bytes of ints and floats, b0, b1 and s0 (4 each), d0 at 44: cut half-way through l0.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 56);
    Ref<Mixed> target = Mixed::New();
    target->l0 = 5;
    target->v1 = {1, 1, 1};
    LogRecorder log;
    ReadFields(cut, Managed(target), Mixed::Class(), false);
    EXPECT_EQ(target->i0, 1);
    EXPECT_EQ(target->f3, 2.5f);
    EXPECT_EQ(target->s0, -3);
    EXPECT_EQ(target->d0, 0.125);
    EXPECT_EQ(target->l0, 0);
    EXPECT_EQ(target->v1.y, 0.0f);
    EXPECT_EQ(target->c0.r, 0);
    // The first read past the end fails both the data's end and the range's end; later reads are silent.
    EXPECT_EQ(log.lines.size(), 2u);
}
