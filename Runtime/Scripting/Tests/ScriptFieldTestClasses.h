#pragma once
// Script classes of the field-serialization tests (image "Assembly-CSharp.dll", namespace
// "FieldTest"), and ScriptFieldHolder, a native object that stores one script instance after its
// own field, as a script behaviour does.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/ISerializationCallbackReceiver.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

class CodeScriptCache;
class TypeTree;

namespace FieldTest
{
using scriptrt::Array;
using scriptrt::Ref;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;
template<class K, class V>
using Dictionary = System::Collections::Generic::Dictionary<K, V>;

enum class Mood : int8_t
{
    Calm = 0,
    Angry = 7,
};
SCRIPT_ENUM(Mood, "FieldTest", Calm, Angry);

enum class Rank : int32_t
{
    Cadet = 0,
    Admiral = 100000,
};
SCRIPT_ENUM(Rank, "FieldTest", Cadet, Admiral);

enum class Distance : int64_t
{
    Near = 0,
    Far = 1099511627776,
};
SCRIPT_ENUM(Distance, "FieldTest", Near, Far);

SCRIPT_DELEGATE(Signal, "FieldTest", void());

// A serializable class nested in others; its constructor sets a weight of 5.
class Crate : public System::Object
{
    SCRIPT_CLASS(Crate, System::Object);

public:
    int32_t weight;
    Ref<String> label;
    void ctor() { weight = 5; }
};

// A serializable struct nested in others.
struct Cargo
{
    SCRIPT_STRUCT(Cargo);
    int16_t count;
    QuellinEngine::Vector3 offset;
};

// A struct holding a struct (two levels of inline values).
struct Hold
{
    SCRIPT_STRUCT(Hold);
    int32_t deck;
    Cargo cargo;
};

// Not [Serializable]: never stored.
class Loose : public System::Object
{
    SCRIPT_CLASS(Loose, System::Object);

public:
    int32_t value;
};

// The main round-trip class: every kind of field a script stores.
class Manifest : public System::Object
{
    SCRIPT_CLASS(Manifest, System::Object);

public:
    struct Statics
    {
        int32_t shared;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    int32_t count;
    QuellinEngine::Vector3 position;
    QuellinEngine::Color32 tint;
    QuellinEngine::Matrix4x4 pose;
    bool ready;
    Ref<List<int32_t>> numbers;
    Ref<Array<int32_t>> values;
    Ref<Crate> crate;
    Ref<Array<Ref<Crate>>> crates;
    Mood mood;
    Rank rank;
    Cargo cargo;
    Ref<Array<Cargo>> cargoes;
    Ref<Array<Ref<String>>> names;
    Ref<List<Ref<Crate>>> crateList;
    char16_t letter;
    int64_t big;
    double ratio;
    uint8_t small;
    Ref<Array<uint8_t>> bytes;
    Ref<Array<bool>> flags;
    Ref<Array<QuellinEngine::Vector3>> points;
    QuellinEngine::Vector2 v2;
    QuellinEngine::Vector4 v4;
    QuellinEngine::Quaternion rotation;
    QuellinEngine::Rect area;
    QuellinEngine::Bounds bounds;
    QuellinEngine::Color color;
    QuellinEngine::LayerMask layers;
    Ref<Array<QuellinEngine::Color32>> palette;
    Ref<Array<QuellinEngine::Matrix4x4>> poses;
    Ref<Array<Mood>> moods;
    Ref<Loose> loose;
    Hold hold;

private:
    Ref<String> secret; // [SerializeField]
    int32_t hidden;     // private, not stored
};

// Fields that are never stored, whatever their access.
class Skipped : public System::Object
{
    SCRIPT_CLASS(Skipped, System::Object);

public:
    int32_t kept;
    int32_t readOnly;      // readonly
    int32_t notSerialized; // [NonSerialized]
    Ref<Dictionary<int32_t, int32_t>> table;
    Ref<Signal> signal;
    Ref<Array<Ref<Array<int32_t>>>> jagged;
    Ref<List<Ref<List<int32_t>>>> lists;
    Ref<Loose> loose;
    Ref<Skipped> self;
    Ref<System::Object> anything;
};

// [SerializePrivateVariables]: every private field is stored.
class Private : public System::Object
{
    SCRIPT_CLASS(Private, System::Object);

public:
    int32_t visible;

private:
    int32_t inner;
};

// A field whose enumeration is 64 bits wide (refused with an error).
class WideEnum : public System::Object
{
    SCRIPT_CLASS(WideEnum, System::Object);

public:
    int32_t before;
    Distance distance;
    int32_t after;
};

// Exact byte layouts.
class Packed : public System::Object
{
    SCRIPT_CLASS(Packed, System::Object);

public:
    bool flag;
    int16_t shortValue;
    int32_t intValue;
    QuellinEngine::Color32 tint;
    Ref<String> text;
    Ref<Array<bool>> switches;
    QuellinEngine::Matrix4x4 pose;
};

// A base class's fields come before the derived class's.
class PackedDerived : public Packed
{
    SCRIPT_CLASS(PackedDerived, Packed);

public:
    int32_t extra;
};

// Serialization callbacks; each appends "<name> before" / "<name> after" to the log.
class CallbackInner : public System::Object, public QuellinEngine::ISerializationCallbackReceiver
{
    SCRIPT_CLASS(CallbackInner, System::Object);

public:
    int32_t value;
    void OnBeforeSerialize() override;
    void OnAfterDeserialize() override;
};

class CallbackOuter : public System::Object, public QuellinEngine::ISerializationCallbackReceiver
{
    SCRIPT_CLASS(CallbackOuter, System::Object);

public:
    int32_t value;
    Ref<CallbackInner> inner;
    Ref<Array<Ref<CallbackInner>>> more;
    void OnBeforeSerialize() override;
    void OnAfterDeserialize() override;
    // What the callbacks saw, in order; cleared by the tests.
    static std::vector<std::string> s_Log;
};

// Old and new layouts of one script, for reads of older data.
class LayoutOld : public System::Object
{
    SCRIPT_CLASS(LayoutOld, System::Object);

public:
    int32_t oldName;
    int32_t removed;
    int32_t shortValue;
    Ref<Array<int32_t>> kept;
    Ref<Crate> crate;
};

class LayoutNew : public System::Object
{
    SCRIPT_CLASS(LayoutNew, System::Object);

public:
    int32_t newName;    // [FormerlySerializedAs("oldName")]
    int16_t shortValue; // stored as "int" before
    Ref<Array<int32_t>> kept;
    Ref<Array<int32_t>> added; // not in the old data: keeps its value
    Ref<Array<Ref<String>>> addedNames;
    int32_t addedValue;
    Ref<Crate> crate;
    // Values the old data does not hold, so that a read must keep them.
    void ctor();
};

// Nine levels of nested classes: Deep8's class and array fields lie at depth 8.
class Deep9 : public System::Object
{
    SCRIPT_CLASS(Deep9, System::Object);

public:
    int32_t end;
};
class Deep8 : public System::Object
{
    SCRIPT_CLASS(Deep8, System::Object);

public:
    int32_t leaf;
    Ref<Deep9> next;
    Ref<Array<int32_t>> numbers;
    Ref<String> text;
    Mood mood;
    Cargo cargo;
};
#define FIELDTEST_DEEP_LEVEL(Level, Next)    \
    class Level : public System::Object      \
    {                                        \
        SCRIPT_CLASS(Level, System::Object); \
                                             \
    public:                                  \
        int32_t leaf;                        \
        Ref<Next> next;                      \
    };
FIELDTEST_DEEP_LEVEL(Deep7, Deep8)
FIELDTEST_DEEP_LEVEL(Deep6, Deep7)
FIELDTEST_DEEP_LEVEL(Deep5, Deep6)
FIELDTEST_DEEP_LEVEL(Deep4, Deep5)
FIELDTEST_DEEP_LEVEL(Deep3, Deep4)
FIELDTEST_DEEP_LEVEL(Deep2, Deep3)
FIELDTEST_DEEP_LEVEL(Deep1, Deep2)
FIELDTEST_DEEP_LEVEL(DepthRoot, Deep1)
#undef FIELDTEST_DEEP_LEVEL

// Object references among plain fields (reference remap lists keep only what can reach them).
class Referencing : public System::Object
{
    SCRIPT_CLASS(Referencing, System::Object);

public:
    Ref<QuellinEngine::Object> target;
    Ref<Array<Ref<QuellinEngine::Object>>> targets;
    int32_t n;
    Ref<Crate> crate;
    Ref<CallbackInner> inner;
};

// Twenty mixed fields, for the benchmark.
class Mixed : public System::Object
{
    SCRIPT_CLASS(Mixed, System::Object);

public:
    int32_t i0, i1, i2, i3;
    float f0, f1, f2, f3;
    bool b0, b1;
    int16_t s0;
    double d0;
    int64_t l0;
    QuellinEngine::Vector3 v0, v1;
    QuellinEngine::Quaternion q0;
    QuellinEngine::Color32 c0;
    Ref<String> name;
    Ref<Array<int32_t>> ids;
    Cargo cargo;
};

// An int, eighteen switches (each its own piece: the stream holds fill bytes after each) and a
// float: a run of more pieces than a command keeps moves for, copied piece by piece.
class Switchboard : public System::Object
{
    SCRIPT_CLASS(Switchboard, System::Object);

public:
    int32_t first;
    bool s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15, s16, s17;
    float tail;
    Ref<String> label;
};

// A string, a lone int, an array of shorts and a lone bool one after the other: one group of
// reading steps that starts with a string and holds single plain fields.
class Tagged : public System::Object
{
    SCRIPT_CLASS(Tagged, System::Object);

public:
    Ref<String> tag;
    int32_t code;
    Ref<Array<int16_t>> marks;
    bool last;
};

// The fields of `instance` as the binary write stores them (no script cache: lists made per call).
std::vector<uint8_t> WriteFields(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                 CodeScriptCache* cache = nullptr);
// Reads fields stored in native (or, with `swapped`, the other) byte order into `instance`.
void ReadFields(const std::vector<uint8_t>& bytes, ScriptingObjectPtr instance, ScriptingClassPtr klass, bool swapped,
                CodeScriptCache* cache = nullptr);
// The type tree of the fields: root "Base" of the class's name.
void BuildFieldTree(ScriptingObjectPtr instance, ScriptingClassPtr klass, TypeTree& tree);
// Reads fields stored with the layout `tree` (built by BuildFieldTree, maybe from another class).
void ReadFieldsWithTree(const std::vector<uint8_t>& bytes, const TypeTree& tree, ScriptingObjectPtr instance,
                        ScriptingClassPtr klass, bool swapped = false);
} // namespace FieldTest

// A native object holding one script instance (by GC handle) that it stores after its own field
// "m_Tag", through TransferScriptInstance. A holder without instance (one made by a load) makes
// one of s_ClassForRead, with the constructor run, at its first transfer.
class ScriptFieldHolder : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(ScriptFieldHolder, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    ScriptFieldHolder(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ScriptFieldHolder() override;
    bool HasInstanceSpecificLayout() const override { return true; }

    // Holds `instance` of `klass`; a script cache (one reference taken) lets the lists be cached.
    void SetInstance(ScriptingObjectPtr instance, ScriptingClassPtr klass, CodeScriptCache* cache);
    ScriptingObjectPtr GetInstance() const;
    ScriptingClassPtr GetClass() const { return m_Class; }

    int32_t m_Tag = 0;
    static ScriptingClassPtr s_ClassForRead;
    static bool s_CacheForRead; // whether holders made by a read take a script cache

private:
    void MakeInstanceForRead();

    ScriptingGCHandle m_Instance;
    ScriptingClassPtr m_Class;
    CodeScriptCache* m_Cache;
};

void RegisterScriptFieldTestClasses();
