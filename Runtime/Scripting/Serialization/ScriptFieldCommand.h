#pragma once
// The records of script field serialization: a script class becomes, once per transfer kind, a
// flat list of commands; each command knows one managed field and carries the handler that moves
// that field between the managed object and the transfer object of its kind.
//
//     // A handler of one kind: the transfer object behind the run state is that kind's.
//     void WriteInt(const ScriptFieldCommand& command, ScriptCommandRunState& state)
//     {
//         BinaryWriteTransfer& transfer = state.GetTransfer<BinaryWriteTransfer>();
//         int32_t* value = static_cast<int32_t*>(ScriptFieldStorage(state.location, command.fieldOffset));
//         transfer.Transfer(*value, command.fieldName);
//     }
//
// Commands are flat: a nested-class or array-of-class command is followed by its `childCount`
// commands, which describe one value of the nested class (and may hold nested groups
// themselves). Array handlers receive the array record in `state.array`.

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/TransferBase.h"

// The transfer object a command list is made for.
enum ScriptTransferKind : uint8_t
{
    kScriptTransferNone = 0,
    kScriptBinaryRead = 1,        // BinaryReadTransfer<false>
    kScriptSwappedBinaryRead = 2, // BinaryReadTransfer<true>
    kScriptBinaryWrite = 3,       // BinaryWriteTransfer
    kScriptTypeTreeRead = 5,      // TypeTreeReadTransfer
    kScriptTypeTreeBuild = 6,     // TypeTreeBuildTransfer
    kScriptRemapReferences = 7,   // ReferenceRemapTransfer (lists keep only what can reach a reference)
    kScriptJsonWrite = 8,         // lists of the JSON module's extra builders
    kScriptJsonRead = 9,
};

// A list's key: the kind, then the references-only flag. Read as 16 bits (kind in the low
// byte), the key of the reference remap list is 0x107.
struct ScriptTransferKey
{
    ScriptTransferKind kind = kScriptTransferNone;
    uint8_t referencesOnly = 0;

    uint16_t AsValue() const { return static_cast<uint16_t>(kind | (referencesOnly << 8)); }
    bool operator==(const ScriptTransferKey& other) const
    {
        return kind == other.kind && referencesOnly == other.referencesOnly;
    }
};
static_assert(sizeof(ScriptTransferKey) == 2);

struct ScriptFieldCommand;
struct ScriptCommandRunState;

// One fixed-size copy from the stored bytes of a run into the value: `to` counts from the value's
// field base (as field offsets do), `from` from the run's first stored byte, `size` is one of
// kScriptPlainMoveSizes (largest first: a command keeps its moves in that order).
struct ScriptPlainMove
{
    uint16_t to = 0;
    uint16_t from = 0;
    uint8_t size = 0;
};
constexpr uint32_t kScriptPlainMoveSizes[] = {32, 16, 8, 4, 2, 1};
constexpr uint32_t kScriptPlainMoveSizeCount = 6;
// At most this many moves are kept in a command; a run that needs more is copied piece by piece.
constexpr uint32_t kScriptPlainMoveCapacity = 12;

// Moves one field (or one array or list field, or one nested group) for one transfer kind.
// Handlers never fail: one that finds nothing to do returns.
typedef void (*ScriptFieldHandler)(const ScriptFieldCommand& command, ScriptCommandRunState& state);

// The handlers of one leaf type for one kind: for a single field and for a whole array or list
// (the latter is the element handler of an array command). Null members: the kind has none.
struct ScriptFieldHandlerSet
{
    ScriptFieldHandler single = nullptr;
    ScriptFieldHandler array = nullptr;
};

// The field a command is about.
struct ScriptFieldDescriptor
{
    ScriptingFieldPtr field = nullptr;
    const char* fieldName = nullptr; // the runtime's text, lives as long as the class
    const char* typeName = nullptr;  // class name of the declared type, no namespace
    ScriptingClassPtr fieldClass = nullptr;
    int32_t typeCode = 0;    // ECMA-335 element type code of the field's type
    int32_t fieldOffset = 0; // from the start of a boxed object, 16-byte header included
};

// One command. Zero-filled before it is made; stored by value in its list.
struct ScriptFieldCommand : ScriptFieldDescriptor
{
    ScriptFieldHandler handler = nullptr;
    TransferMetaFlags metaFlags = 0;         // 0x100 boolean, 0x2000000 character (field or element)
    ScriptingClassPtr targetClass = nullptr; // the field class; for arrays and lists the element class
    int32_t targetTypeCode = 0;
    const char* elementClassName = nullptr;      // array-of-class commands
    ScriptFieldHandler elementHandler = nullptr; // array commands: the whole-array leaf handler;
                                                 // array-of-class commands: the kind's element runner
    int32_t childCount = 0;                      // nested-class and array-of-class commands
    ScriptingMethodPtr callbackMethod = nullptr; // callback commands
    uint8_t beforeSerialize = 0;
    uint8_t afterDeserialize = 0;
    // Native-order binary-read lists. The first field of a run of plain fields (values stored
    // exactly as they lie in memory, with the fill bytes after 8- and 16-bit ones at fixed places)
    // reads the whole run at once: `runByteCount` stream bytes for `runCommandCount` commands
    // (itself and the ones after it, which keep their own handlers). The run is copied in pieces,
    // each a stretch that lies back to back both in memory and in the stream: a piece starts at
    // a command of the run, holds `runPieceBytes` bytes from `runStreamOffset` bytes into the
    // run, and the next piece starts `runNextPiece` commands further (0: the last piece).
    // `runAligned`: the run holds fill bytes, whose places assume that it starts on a multiple
    // of 4. `singleHandler` is the first field's own handler, used when the run leaves the
    // locked block or starts elsewhere.
    // A plain array field (not a list) whose elements are stored as they lie in memory reads
    // straight into the managed array: `plainElementSize` bytes each, the stream aligned after
    // it when `runAligned` is set; `singleHandler` is the kind's array handler.
    // A plain field alone between other commands keeps its own handler; `runPieceBytes` is its
    // size and `runAligned` says the stream is aligned after it.
    // Steps: the runs, lone plain fields, strings and plain array fields that follow one another
    // in one value form a group that the group's first command reads with one call, one step
    // after the other. `stepKind` is how a step reads, `stepNext` how many commands further the
    // next step lies (0: the last step). The first command of a group keeps in `stepHandler` the
    // handler that reads its own step, and in `singleHandler` its field's own handler; a step
    // that does not lie in the locked block is read by its own handler and the rest of the group
    // by theirs.
    // A run's pieces as `moveCount` fixed-size moves, laid out once when the list is built so
    // that a read copies without measuring each piece; a piece longer than a move ends with one
    // that overlaps the one before it. The moves are kept by size, largest first, `sizeCounts[i]`
    // of kScriptPlainMoveSizes[i] bytes. Count 0: the pieces are copied one by one (too many
    // moves, or an offset beyond 16 bits).
    uint8_t runAligned = 0;
    uint8_t stepKind = 0;
    uint8_t moveCount = 0;
    uint8_t sizeCounts[kScriptPlainMoveSizeCount] = {};
    ScriptPlainMove moves[kScriptPlainMoveCapacity] = {};
    int32_t runByteCount = 0;
    int32_t runCommandCount = 0;
    int32_t runStreamOffset = 0;
    int32_t runPieceBytes = 0;
    int32_t runNextPiece = 0;
    int32_t plainElementSize = 0;
    int32_t stepNext = 0;
    ScriptFieldHandler singleHandler = nullptr;
    ScriptFieldHandler stepHandler = nullptr;
};

// How one step of a group of a native-order binary-read list reads (ScriptFieldCommand::stepKind).
enum ScriptReadStepKind : uint8_t
{
    kScriptStepNone = 0,
    kScriptStepRun = 1,    // a run of plain fields (runByteCount stream bytes, copied in pieces)
    kScriptStepValue = 2,  // one plain field: runPieceBytes bytes, aligned after when runAligned
    kScriptStepString = 3, // a string field
    kScriptStepArray = 4,  // a plain array field (plainElementSize)
};

// Where the fields of one value live.
//  - object (isObject 1): `pointer` is the managed object holding the fields, `offset` -1;
//  - inline (isObject 0): the value lies inside `pointer` (an object or an array) at `offset`
//    bytes from its start: a struct field, or an element of an array of structs.
// `pointer` may be null (type-tree builds describe classes without instances).
struct ScriptInstanceLocation
{
    uint8_t isObject = 1;
    ScriptingObjectPtr pointer = nullptr;
    ScriptingClassPtr klass = nullptr;
    int32_t offset = -1;
};

// The storage of a field of the value at `location`, given the field's runtime offset (which
// counts the 16-byte object header); null when the location has no instance.
inline void* ScriptFieldStorage(const ScriptInstanceLocation& location, int32_t fieldOffset)
{
    if (location.pointer == nullptr)
        return nullptr;
    char* base = reinterpret_cast<char*>(location.pointer);
    if (location.isObject)
        return base + fieldOffset;
    return base + location.offset + fieldOffset - static_cast<int32_t>(kScriptingObjectHeaderSize);
}

// What array handlers receive: the managed array and its element count (for a list, its item
// array and size). Count -1: the field holds no array. Read handlers may replace both members;
// the runner stores the record back into the field.
struct ScriptArrayRecord
{
    ScriptingArrayPtr array = nullptr;
    int32_t count = -1;
};

// What a handler receives besides its command.
struct ScriptCommandRunState
{
    ScriptInstanceLocation location;          // the value holding the command's field
    const ScriptFieldCommand* next = nullptr; // cursor over the commands being run
    const ScriptFieldCommand* end = nullptr;
    void* transfer = nullptr;           // the transfer object of the list's kind
    ScriptArrayRecord* array = nullptr; // array handlers only

    template<class Transfer>
    Transfer& GetTransfer() const
    {
        return *static_cast<Transfer*>(transfer);
    }
};
