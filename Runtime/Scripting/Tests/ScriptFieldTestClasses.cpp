#include "Runtime/Scripting/Tests/ScriptFieldTestClasses.h"

#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/SerializePrivateVariables.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "scriptrt/Reflect.h"

namespace FieldTest
{
std::vector<std::string> CallbackOuter::s_Log;

void CallbackInner::OnBeforeSerialize()
{
    CallbackOuter::s_Log.push_back("inner before " + std::to_string(value));
}
void CallbackInner::OnAfterDeserialize()
{
    CallbackOuter::s_Log.push_back("inner after " + std::to_string(value));
}
void CallbackOuter::OnBeforeSerialize()
{
    s_Log.push_back("outer before " + std::to_string(value));
}
void CallbackOuter::OnAfterDeserialize()
{
    s_Log.push_back("outer after " + std::to_string(value));
}

void LayoutNew::ctor()
{
    added = Array<int32_t>::New(3);
    (*added)[0] = 7;
    (*added)[1] = 8;
    (*added)[2] = 9;
    addedNames = Array<Ref<String>>::New(1);
    (*addedNames)[0] = "kept"_s;
    addedValue = 42;
}

std::vector<uint8_t> WriteFields(ScriptingObjectPtr instance, ScriptingClassPtr klass, CodeScriptCache* cache)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter sink(buffer);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    TransferScriptInstance(transfer, instance, klass, cache);
    transfer.CompleteWriting();
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

template<bool kSwap>
void ReadFieldsIn(const std::vector<uint8_t>& bytes, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                  CodeScriptCache* cache)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer<kSwap> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, kMemTempAlloc);
    TransferScriptInstance(transfer, instance, klass, cache);
    transfer.End();
}

void ReadFields(const std::vector<uint8_t>& bytes, ScriptingObjectPtr instance, ScriptingClassPtr klass, bool swapped,
                CodeScriptCache* cache)
{
    if (swapped)
        ReadFieldsIn<true>(bytes, instance, klass, cache);
    else
        ReadFieldsIn<false>(bytes, instance, klass, cache);
}

void BuildFieldTree(ScriptingObjectPtr instance, ScriptingClassPtr klass, TypeTree& tree)
{
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.BeginTransfer("Base", ScriptingClassGetName(klass), nullptr, 0);
    TransferScriptInstance(transfer, instance, klass, nullptr);
    transfer.EndTransfer();
}

void ReadFieldsWithTree(const std::vector<uint8_t>& bytes, const TypeTree& tree, ScriptingObjectPtr instance,
                        ScriptingClassPtr klass, bool swapped)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer;
    if (!transfer.SetupRead(source, tree.Root(), 0, bytes.size(), swapped ? static_cast<uint32_t>(kSwapEndianess) : 0u,
                            kMemTempAlloc))
        return;
    if (transfer.BeginTransfer("Base", ScriptingClassGetName(klass), nullptr, 1) > 0)
    {
        TransferScriptInstance(transfer, instance, klass, nullptr);
        transfer.EndTransfer();
    }
    transfer.End();
}
} // namespace FieldTest

SCRIPT_REFLECT(FieldTest::Crate, "FieldTest", SCRIPT_FIELD(weight), SCRIPT_FIELD(label), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Cargo, "FieldTest", SCRIPT_FIELD(count), SCRIPT_FIELD(offset), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Hold, "FieldTest", SCRIPT_FIELD(deck), SCRIPT_FIELD(cargo), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Loose, "FieldTest", SCRIPT_FIELD(value));
SCRIPT_REFLECT(FieldTest::Manifest, "FieldTest", SCRIPT_STATIC_FIELD(shared), SCRIPT_FIELD(count),
               SCRIPT_FIELD(position), SCRIPT_FIELD(tint), SCRIPT_FIELD(pose), SCRIPT_FIELD(ready),
               SCRIPT_FIELD(numbers), SCRIPT_FIELD(values), SCRIPT_FIELD(crate), SCRIPT_FIELD(crates),
               SCRIPT_FIELD(mood), SCRIPT_FIELD(rank), SCRIPT_FIELD(cargo), SCRIPT_FIELD(cargoes), SCRIPT_FIELD(names),
               SCRIPT_FIELD(crateList), SCRIPT_FIELD(letter), SCRIPT_FIELD(big), SCRIPT_FIELD(ratio),
               SCRIPT_FIELD(small), SCRIPT_FIELD(bytes), SCRIPT_FIELD(flags), SCRIPT_FIELD(points), SCRIPT_FIELD(v2),
               SCRIPT_FIELD(v4), SCRIPT_FIELD(rotation), SCRIPT_FIELD(area), SCRIPT_FIELD(bounds), SCRIPT_FIELD(color),
               SCRIPT_FIELD(layers), SCRIPT_FIELD(palette), SCRIPT_FIELD(poses), SCRIPT_FIELD(moods),
               SCRIPT_FIELD(loose), SCRIPT_FIELD(hold),
               SCRIPT_PRIVATE_FIELD(secret, SCRIPT_ATTR(QuellinEngine::SerializeField)), SCRIPT_PRIVATE_FIELD(hidden));
SCRIPT_REFLECT(FieldTest::Skipped, "FieldTest", SCRIPT_FIELD(kept), SCRIPT_FIELD(readOnly, SCRIPT_READONLY),
               SCRIPT_FIELD(notSerialized, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(table), SCRIPT_FIELD(signal),
               SCRIPT_FIELD(jagged), SCRIPT_FIELD(lists), SCRIPT_FIELD(loose), SCRIPT_FIELD(self),
               SCRIPT_FIELD(anything), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Private, "FieldTest", SCRIPT_FIELD(visible), SCRIPT_PRIVATE_FIELD(inner),
               SCRIPT_ATTR(QuellinEngine::SerializePrivateVariables));
SCRIPT_REFLECT(FieldTest::WideEnum, "FieldTest", SCRIPT_FIELD(before), SCRIPT_FIELD(distance), SCRIPT_FIELD(after));
SCRIPT_REFLECT(FieldTest::Packed, "FieldTest", SCRIPT_FIELD(flag), SCRIPT_FIELD(shortValue), SCRIPT_FIELD(intValue),
               SCRIPT_FIELD(tint), SCRIPT_FIELD(text), SCRIPT_FIELD(switches), SCRIPT_FIELD(pose));
SCRIPT_REFLECT(FieldTest::PackedDerived, "FieldTest", SCRIPT_FIELD(extra));
SCRIPT_REFLECT(FieldTest::CallbackInner, "FieldTest", SCRIPT_FIELD(value),
               SCRIPT_IMPLEMENTS(QuellinEngine::ISerializationCallbackReceiver), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::CallbackOuter, "FieldTest", SCRIPT_FIELD(value), SCRIPT_FIELD(inner), SCRIPT_FIELD(more),
               SCRIPT_IMPLEMENTS(QuellinEngine::ISerializationCallbackReceiver));
SCRIPT_REFLECT(FieldTest::LayoutOld, "FieldTest", SCRIPT_FIELD(oldName), SCRIPT_FIELD(removed),
               SCRIPT_FIELD(shortValue), SCRIPT_FIELD(kept), SCRIPT_FIELD(crate));
SCRIPT_REFLECT(FieldTest::LayoutNew, "FieldTest",
               SCRIPT_FIELD(newName,
                            SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "oldName"_s)),
               SCRIPT_FIELD(shortValue), SCRIPT_FIELD(kept), SCRIPT_FIELD(added), SCRIPT_FIELD(addedNames),
               SCRIPT_FIELD(addedValue), SCRIPT_FIELD(crate));
SCRIPT_REFLECT(FieldTest::Deep9, "FieldTest", SCRIPT_FIELD(end), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Deep8, "FieldTest", SCRIPT_FIELD(leaf), SCRIPT_FIELD(next), SCRIPT_FIELD(numbers),
               SCRIPT_FIELD(text), SCRIPT_FIELD(mood), SCRIPT_FIELD(cargo), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Deep7, "FieldTest", SCRIPT_FIELD(leaf), SCRIPT_FIELD(next), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Deep6, "FieldTest", SCRIPT_FIELD(leaf), SCRIPT_FIELD(next), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Deep5, "FieldTest", SCRIPT_FIELD(leaf), SCRIPT_FIELD(next), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Deep4, "FieldTest", SCRIPT_FIELD(leaf), SCRIPT_FIELD(next), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Deep3, "FieldTest", SCRIPT_FIELD(leaf), SCRIPT_FIELD(next), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Deep2, "FieldTest", SCRIPT_FIELD(leaf), SCRIPT_FIELD(next), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::Deep1, "FieldTest", SCRIPT_FIELD(leaf), SCRIPT_FIELD(next), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(FieldTest::DepthRoot, "FieldTest", SCRIPT_FIELD(leaf), SCRIPT_FIELD(next));
SCRIPT_REFLECT(FieldTest::Referencing, "FieldTest", SCRIPT_FIELD(target), SCRIPT_FIELD(targets), SCRIPT_FIELD(n),
               SCRIPT_FIELD(crate), SCRIPT_FIELD(inner));
SCRIPT_REFLECT(FieldTest::Mixed, "FieldTest", SCRIPT_FIELD(i0), SCRIPT_FIELD(i1), SCRIPT_FIELD(i2), SCRIPT_FIELD(i3),
               SCRIPT_FIELD(f0), SCRIPT_FIELD(f1), SCRIPT_FIELD(f2), SCRIPT_FIELD(f3), SCRIPT_FIELD(b0),
               SCRIPT_FIELD(b1), SCRIPT_FIELD(s0), SCRIPT_FIELD(d0), SCRIPT_FIELD(l0), SCRIPT_FIELD(v0),
               SCRIPT_FIELD(v1), SCRIPT_FIELD(q0), SCRIPT_FIELD(c0), SCRIPT_FIELD(name), SCRIPT_FIELD(ids),
               SCRIPT_FIELD(cargo));
SCRIPT_REFLECT(FieldTest::Tagged, "FieldTest", SCRIPT_FIELD(tag), SCRIPT_FIELD(code), SCRIPT_FIELD(marks),
               SCRIPT_FIELD(last));
SCRIPT_REFLECT(FieldTest::Switchboard, "FieldTest", SCRIPT_FIELD(first), SCRIPT_FIELD(s0), SCRIPT_FIELD(s1),
               SCRIPT_FIELD(s2), SCRIPT_FIELD(s3), SCRIPT_FIELD(s4), SCRIPT_FIELD(s5), SCRIPT_FIELD(s6),
               SCRIPT_FIELD(s7), SCRIPT_FIELD(s8), SCRIPT_FIELD(s9), SCRIPT_FIELD(s10), SCRIPT_FIELD(s11),
               SCRIPT_FIELD(s12), SCRIPT_FIELD(s13), SCRIPT_FIELD(s14), SCRIPT_FIELD(s15), SCRIPT_FIELD(s16),
               SCRIPT_FIELD(s17), SCRIPT_FIELD(tail), SCRIPT_FIELD(label));

// ---- ScriptFieldHolder ------------------------------------------------------------------------------

IMPLEMENT_OBJECT_CLASS(ScriptFieldHolder, 90040, "")

ScriptingClassPtr ScriptFieldHolder::s_ClassForRead = nullptr;
bool ScriptFieldHolder::s_CacheForRead = false;

ScriptFieldHolder::ScriptFieldHolder(MemLabelIdentifier label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Instance(kScriptingNoGCHandle), m_Class(nullptr), m_Cache(nullptr)
{
}

ScriptFieldHolder::~ScriptFieldHolder()
{
    SetInstance(nullptr, nullptr, nullptr);
}

void ScriptFieldHolder::SetInstance(ScriptingObjectPtr instance, ScriptingClassPtr klass, CodeScriptCache* cache)
{
    ScriptingGCHandleFree(m_Instance);
    m_Instance = instance != nullptr ? ScriptingGCHandleNew(instance) : kScriptingNoGCHandle;
    m_Class = klass;
    if (cache != nullptr)
        cache->Retain();
    if (m_Cache != nullptr)
        m_Cache->Release();
    m_Cache = cache;
}

ScriptingObjectPtr ScriptFieldHolder::GetInstance() const
{
    return m_Instance != kScriptingNoGCHandle ? ScriptingGCHandleGetTarget(m_Instance) : nullptr;
}

void ScriptFieldHolder::MakeInstanceForRead()
{
    if (m_Instance != kScriptingNoGCHandle || s_ClassForRead == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr instance = ScriptingObjectNewAndConstruct(s_ClassForRead, &exception);
    CodeScriptCache* cache = s_CacheForRead ? GetOrBuildScriptCache(s_ClassForRead, 0, nullptr) : nullptr;
    SetInstance(instance, s_ClassForRead, cache);
    if (cache != nullptr)
        cache->Release();
}

template<class TransferFunction>
void ScriptFieldHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Tag, "m_Tag");
    MakeInstanceForRead();
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptInstance(transfer, instance, m_Class, m_Cache);
}

IMPLEMENT_OBJECT_SERIALIZE(ScriptFieldHolder)

void RegisterScriptFieldTestClasses()
{
    RegisterClass_ScriptFieldHolder();
}
