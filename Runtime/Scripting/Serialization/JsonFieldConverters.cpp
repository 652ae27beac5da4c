#include "Runtime/Scripting/Serialization/JsonFieldConverters.h"

#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Serialization/JsonGUIStyleTraits.h"
#include "Runtime/Scripting/Serialization/ScriptCommandRunner.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

// An engine object reference in the reference form, {"m_FileID": id, "m_PathID": 0}.
struct JsonScriptReference
{
    int32_t instanceID = 0;
};

template<>
struct JsonSerializeTraits<JsonScriptReference>
{
    static const char* GetTypeString() { return "PPtr<$>"; }

    template<class TransferFunction>
    static void Transfer(JsonScriptReference& reference, TransferFunction& transfer)
    {
        TransferJsonObjectReference(reference.instanceID, transfer);
    }
};

namespace
{
// The managed value types share the native layouts, so their fields are transferred as these.
static_assert(sizeof(Vector3f) == 12 && sizeof(Vector2f) == 8 && sizeof(Vector4f) == 16);
static_assert(sizeof(Rectf) == 16 && sizeof(Quaternionf) == 16 && sizeof(Matrix4x4f) == 64);
static_assert(sizeof(AABB) == 24 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4 && sizeof(BitField) == 4);

JsonWriteTransfer& Writer(ScriptCommandRunState& state)
{
    return state.GetTransfer<JsonWriteTransfer>();
}

JsonReadTransfer& Reader(ScriptCommandRunState& state)
{
    return state.GetTransfer<JsonReadTransfer>();
}

ScriptingObjectPtr* ReferenceSlot(void* storage)
{
    return static_cast<ScriptingObjectPtr*>(storage);
}

// The native record behind a script object of a class that owns one (its first field).
template<class Native>
Native* NativeRecordOf(ScriptingObjectPtr object)
{
    return static_cast<Native*>(ScriptingObjectGetRecordPtr(object));
}

// ---- Values in place: numbers, booleans, chars, enums, math value types ---------------------------

template<class T>
void WriteValue(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    void* storage = ScriptFieldStorage(state.location, command.fieldOffset);
    if (storage == nullptr)
        return;
    T value;
    std::memcpy(&value, storage, sizeof(T));
    Writer(state).Transfer(value, command.fieldName, command.metaFlags);
}

template<class T>
void ReadValue(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    void* storage = ScriptFieldStorage(state.location, command.fieldOffset);
    if (storage == nullptr)
        return;
    // Starts as the field's value: components missing from the JSON keep theirs.
    T value;
    std::memcpy(&value, storage, sizeof(T));
    JsonReadTransfer& transfer = Reader(state);
    transfer.Transfer(value, command.fieldName, command.metaFlags);
    if (transfer.MemberWasRead())
        std::memcpy(storage, &value, sizeof(T));
}

// Element storage of a managed array, which starts 32 bytes into the array object.
template<class T>
T* ArrayElements(ScriptingArrayPtr array)
{
    return static_cast<T*>(ScriptingArrayElementPtr(array, 0, sizeof(T)));
}

// The record holds `count` elements afterwards: a new array of the element class replaces it when
// its count differs (the old elements are not kept).
void ResizeArrayRecord(ScriptArrayRecord& record, ScriptingClassPtr elementClass, size_t count)
{
    if (record.count >= 0 && static_cast<size_t>(record.count) == count && record.array != nullptr)
        return;
    record.array =
        ScriptingArrayNew(elementClass, ScriptingClassArrayElementSize(elementClass), static_cast<int64_t>(count));
    record.count = record.array != nullptr ? static_cast<int32_t>(count) : -1;
}

// A JSON array longer than a managed array can hold is not read.
bool FitsManagedArray(size_t count)
{
    if (count <= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return true;
    LogErrorMessage("JSON array is too long for a script array.");
    return false;
}

template<class T>
void WriteValueArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptArrayRecord& record = *state.array;
    // Written straight from the managed array's memory.
    dynamic_array<T> view(kMemTempAlloc);
    if (record.array != nullptr && record.count > 0)
    {
        T* elements = ArrayElements<T>(record.array);
        view.assign_external(elements, elements + record.count);
    }
    Writer(state).TransferArray(view, command.fieldName, command.metaFlags);
}

template<class T>
void ReadValueArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    dynamic_array<T> values(kMemTempAlloc);
    JsonReadTransfer& transfer = Reader(state);
    transfer.TransferArray(values, command.fieldName, command.metaFlags);
    if (!transfer.MemberWasRead() || !FitsManagedArray(values.size()))
        return;
    ScriptArrayRecord& record = *state.array;
    ResizeArrayRecord(record, command.targetClass, values.size());
    if (record.array != nullptr && !values.empty())
        std::memcpy(static_cast<void*>(ArrayElements<T>(record.array)), values.data(), values.size() * sizeof(T));
}

// Boolean fields are read as bytes under the integer-as-boolean rule (true is 1, numbers are cut
// to 8 bits); the stored byte is then 0 or 1, never another value a script boolean cannot hold.
void ReadBoolean(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    ReadValue<uint8_t>(command, state);
    if (uint8_t* storage = static_cast<uint8_t*>(ScriptFieldStorage(state.location, command.fieldOffset)))
        *storage = *storage != 0;
}

void ReadBooleanArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    ReadValueArray<uint8_t>(command, state);
    const ScriptArrayRecord& record = *state.array;
    if (record.array == nullptr)
        return;
    uint8_t* elements = ArrayElements<uint8_t>(record.array);
    for (int32_t i = 0; i < record.count; ++i)
        elements[i] = elements[i] != 0;
}

// ---- Strings -----------------------------------------------------------------------------------

void WriteString(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    void* storage = ScriptFieldStorage(state.location, command.fieldOffset);
    if (storage == nullptr)
        return;
    EngineString text = ScriptingStringToEngineString(ScriptingSlotLoad(ReferenceSlot(storage)));
    Writer(state).Transfer(text, command.fieldName, command.metaFlags);
}

void ReadString(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    void* storage = ScriptFieldStorage(state.location, command.fieldOffset);
    if (storage == nullptr)
        return;
    EngineString text;
    JsonReadTransfer& transfer = Reader(state);
    transfer.Transfer(text, command.fieldName, command.metaFlags);
    if (transfer.MemberWasRead())
        ScriptingSlotStore(ReferenceSlot(storage), ScriptingStringNewLength(text.data(), text.size()));
}

void WriteStringArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptArrayRecord& record = *state.array;
    std::vector<EngineString> texts;
    texts.reserve(record.count > 0 ? static_cast<size_t>(record.count) : 0);
    for (int32_t i = 0; i < record.count; ++i)
        texts.push_back(ScriptingStringToEngineString(ScriptingArrayLoadReference(record.array, i)));
    Writer(state).TransferArray(texts, command.fieldName, command.metaFlags);
}

void ReadStringArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    std::vector<EngineString> texts;
    JsonReadTransfer& transfer = Reader(state);
    transfer.TransferArray(texts, command.fieldName, command.metaFlags);
    if (!transfer.MemberWasRead() || !FitsManagedArray(texts.size()))
        return;
    ScriptArrayRecord& record = *state.array;
    ResizeArrayRecord(record, command.targetClass, texts.size());
    for (size_t i = 0; i < texts.size() && record.array != nullptr; ++i)
        ScriptingArrayStoreReference(record.array, static_cast<int64_t>(i),
                                     ScriptingStringNewLength(texts[i].data(), texts[i].size()));
}

// ---- Script classes that own a native record: curves, gradients, rect offsets, styles -----------

// The value a null field or element stands for when writing, and where reading starts: a new
// curve, gradient or style, a zeroed rect offset.
template<class Native>
Native DefaultNative()
{
    return Native();
}

// Styles let their script object know that its record was replaced.
template<class Native>
void AfterNativeRead(ScriptingObjectPtr object)
{
    if constexpr (std::is_same_v<Native, GUIStyle>)
    {
        if (object == nullptr)
            return;
        ScriptingMethodPtr method =
            ScriptingClassFindMethodInHierarchy(ScriptingObjectGetClass(object), "InternalOnAfterDeserialize", 0);
        if (method == nullptr)
            return;
        ScriptingCall call(object, method);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception, false);
    }
}

template<class Native>
void WriteNative(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    if (state.location.pointer == nullptr)
        return;
    // A null field gets its new object here, as the other script-field writers do for nested objects.
    const ScriptInstanceLocation object = GetReferenceFieldLocation(command.field, state.location, true);
    Native value = DefaultNative<Native>();
    if (const Native* native = NativeRecordOf<Native>(object.pointer))
        value = *native;
    Writer(state).Transfer(value, command.fieldName, command.metaFlags);
}

template<class Native>
void ReadNative(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    if (state.location.pointer == nullptr)
        return;
    Native value = DefaultNative<Native>();
    JsonReadTransfer& transfer = Reader(state);
    transfer.Transfer(value, command.fieldName, command.metaFlags);
    if (!transfer.MemberWasRead())
        return;
    const ScriptInstanceLocation object = GetReferenceFieldLocation(command.field, state.location, true);
    if (Native* native = NativeRecordOf<Native>(object.pointer))
        *native = std::move(value);
    AfterNativeRead<Native>(object.pointer);
}

template<class Native>
void WriteNativeArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptArrayRecord& record = *state.array;
    std::vector<Native> values;
    values.reserve(record.count > 0 ? static_cast<size_t>(record.count) : 0);
    for (int32_t i = 0; i < record.count; ++i)
    {
        const Native* native = NativeRecordOf<Native>(ScriptingArrayLoadReference(record.array, i));
        values.push_back(native != nullptr ? *native : DefaultNative<Native>());
    }
    Writer(state).TransferArray(values, command.fieldName, command.metaFlags);
}

template<class Native>
void ReadNativeArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    std::vector<Native> values;
    JsonReadTransfer& transfer = Reader(state);
    transfer.TransferArray(values, command.fieldName, command.metaFlags);
    if (!transfer.MemberWasRead() || !FitsManagedArray(values.size()))
        return;
    ScriptArrayRecord& record = *state.array;
    ResizeArrayRecord(record, command.targetClass, values.size());
    if (record.array == nullptr)
        return;
    for (size_t i = 0; i < values.size(); ++i)
    {
        ScriptingObjectPtr element = ScriptingArrayLoadReference(record.array, static_cast<int64_t>(i));
        if (element == nullptr)
        {
            element = ScriptingObjectNewLogged(command.targetClass);
            ScriptingArrayStoreReference(record.array, static_cast<int64_t>(i), element);
        }
        if (Native* native = NativeRecordOf<Native>(element))
            *native = std::move(values[i]);
    }
    for (size_t i = 0; i < values.size(); ++i)
        AfterNativeRead<Native>(ScriptingArrayLoadReference(record.array, static_cast<int64_t>(i)));
}

// ---- Engine object references ------------------------------------------------------------------

// The object of an identifier read from JSON, when it may be stored where `expected` is declared.
ScriptingObjectPtr ReferencedObject(int32_t instanceID, ScriptingClassPtr expected, uint32_t transferFlags)
{
    if (instanceID == 0)
        return nullptr;
    ScriptingObjectPtr object = InstanceIDToScriptingObject(instanceID, transferFlags);
    if (object == nullptr || expected == nullptr ||
        !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), expected))
        return nullptr;
    return object;
}

void WriteReference(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    void* storage = ScriptFieldStorage(state.location, command.fieldOffset);
    if (storage == nullptr)
        return;
    JsonScriptReference reference;
    reference.instanceID = ScriptingObjectToInstanceID(ScriptingSlotLoad(ReferenceSlot(storage)));
    Writer(state).Transfer(reference, command.fieldName, command.metaFlags);
}

void ReadReference(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    void* storage = ScriptFieldStorage(state.location, command.fieldOffset);
    if (storage == nullptr)
        return;
    JsonScriptReference reference;
    reference.instanceID = ScriptingObjectToInstanceID(ScriptingSlotLoad(ReferenceSlot(storage)));
    JsonReadTransfer& transfer = Reader(state);
    transfer.Transfer(reference, command.fieldName, command.metaFlags);
    if (transfer.MemberWasRead())
        ScriptingSlotStore(ReferenceSlot(storage),
                           ReferencedObject(reference.instanceID, command.targetClass, transfer.GetFlags()));
}

void WriteReferenceArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptArrayRecord& record = *state.array;
    std::vector<JsonScriptReference> references(record.count > 0 ? static_cast<size_t>(record.count) : 0);
    for (size_t i = 0; i < references.size(); ++i)
        references[i].instanceID =
            ScriptingObjectToInstanceID(ScriptingArrayLoadReference(record.array, static_cast<int64_t>(i)));
    Writer(state).TransferArray(references, command.fieldName, command.metaFlags);
}

void ReadReferenceArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    std::vector<JsonScriptReference> references;
    JsonReadTransfer& transfer = Reader(state);
    transfer.TransferArray(references, command.fieldName, command.metaFlags);
    if (!transfer.MemberWasRead() || !FitsManagedArray(references.size()))
        return;
    ScriptArrayRecord& record = *state.array;
    ResizeArrayRecord(record, command.targetClass, references.size());
    for (size_t i = 0; i < references.size() && record.array != nullptr; ++i)
        ScriptingArrayStoreReference(
            record.array, static_cast<int64_t>(i),
            ReferencedObject(references[i].instanceID, command.targetClass, transfer.GetFlags()));
}

// ---- Tables ------------------------------------------------------------------------------------

struct ConverterPair
{
    ScriptFieldHandlerSet write;
    ScriptFieldHandlerSet read;
};

template<class T>
constexpr ConverterPair ValueConverters()
{
    return {{&WriteValue<T>, &WriteValueArray<T>}, {&ReadValue<T>, &ReadValueArray<T>}};
}

template<class Native>
constexpr ConverterPair NativeConverters()
{
    return {{&WriteNative<Native>, &WriteNativeArray<Native>}, {&ReadNative<Native>, &ReadNativeArray<Native>}};
}

const ConverterPair kConverters[kJsonFieldTypeCount] = {
    {{&WriteValue<uint8_t>, &WriteValueArray<uint8_t>}, {&ReadBoolean, &ReadBooleanArray}}, // meta flag 0x100
    ValueConverters<uint16_t>(), // char, with meta flag 0x2000000
    ValueConverters<int8_t>(),
    ValueConverters<uint8_t>(),
    ValueConverters<int16_t>(),
    ValueConverters<uint16_t>(),
    ValueConverters<int32_t>(),
    ValueConverters<uint32_t>(),
    ValueConverters<int64_t>(),
    ValueConverters<uint64_t>(),
    ValueConverters<float>(),
    ValueConverters<double>(),
    {{&WriteString, &WriteStringArray}, {&ReadString, &ReadStringArray}},
    ValueConverters<Vector3f>(),
    ValueConverters<Vector2f>(),
    ValueConverters<Vector4f>(),
    ValueConverters<Rectf>(),
    ValueConverters<Quaternionf>(),
    ValueConverters<Matrix4x4f>(),
    ValueConverters<AABB>(),
    ValueConverters<ColorRGBAf>(),
    ValueConverters<ColorRGBA32>(),
    ValueConverters<BitField>(),
    NativeConverters<AnimationCurve>(),
    NativeConverters<Gradient>(),
    NativeConverters<RectOffset>(),
    NativeConverters<GUIStyle>(),
    {{&WriteReference, &WriteReferenceArray}, {&ReadReference, &ReadReferenceArray}},
};
} // namespace

ScriptFieldHandlerSet GetJsonFieldConverters(ScriptTransferKind kind, JsonFieldType type)
{
    if (type >= kJsonFieldTypeCount)
        return ScriptFieldHandlerSet{};
    if (kind == kScriptJsonWrite)
        return kConverters[type].write;
    if (kind == kScriptJsonRead)
        return kConverters[type].read;
    return ScriptFieldHandlerSet{};
}

bool JsonFieldTypeFromTypeCode(int32_t typeCode, JsonFieldType& type)
{
    if (typeCode < 2 || typeCode > 14)
        return false;
    type = static_cast<JsonFieldType>(kJsonFieldBoolean + (typeCode - 2));
    return true;
}
