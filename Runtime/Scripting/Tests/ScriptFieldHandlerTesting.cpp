#include "Runtime/Scripting/Tests/ScriptFieldHandlerTesting.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/Serialization/ScriptReferenceTransfers.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

void FieldDriver::Add(const char* name, ScriptingClassPtr elementClass, int type, ScriptArrayRecord* record,
                      TransferMetaFlags metaFlags)
{
    Field field{};
    ScriptingFieldPtr runtimeField = ScriptingClassGetFieldFromName(m_Class, name);
    EXPECT_NE(runtimeField, nullptr) << name;
    if (runtimeField == nullptr)
        return;
    ScriptFieldCommand& command = field.command;
    command.field = runtimeField;
    command.fieldName = ScriptingFieldGetName(runtimeField);
    command.fieldClass = ScriptingClassFromType(ScriptingFieldGetType(runtimeField));
    command.typeName = ScriptingClassGetName(command.fieldClass);
    command.typeCode = static_cast<int32_t>(ScriptingTypeGetTypeCode(ScriptingFieldGetType(runtimeField)));
    command.fieldOffset = ScriptingFieldGetOffset(runtimeField);
    command.metaFlags = metaFlags;
    command.targetClass = elementClass != nullptr ? elementClass : command.fieldClass;
    field.type = type;
    field.record = record;
    m_Fields.push_back(field);
}

void FieldDriver::AddReference(const char* name, TransferMetaFlags metaFlags)
{
    Add(name, nullptr, -1, nullptr, metaFlags);
}

void FieldDriver::AddValue(const char* name, ScriptCurveStyleFieldType type, TransferMetaFlags metaFlags)
{
    Add(name, nullptr, type, nullptr, metaFlags);
}

void FieldDriver::AddReferenceArray(const char* name, ScriptingClassPtr elementClass, ScriptArrayRecord& record,
                                    TransferMetaFlags metaFlags)
{
    Add(name, elementClass, -1, &record, metaFlags);
}

void FieldDriver::AddValueArray(const char* name, ScriptingClassPtr elementClass, ScriptCurveStyleFieldType type,
                                ScriptArrayRecord& record, TransferMetaFlags metaFlags)
{
    Add(name, elementClass, type, &record, metaFlags);
}

void FieldDriver::Run(ScriptTransferKind kind, void* transfer)
{
    for (Field& field : m_Fields)
    {
        const ScriptFieldHandlerSet handlers =
            field.type < 0 ? GetScriptReferenceHandlers(kind)
                           : GetScriptCurveStyleHandlers(kind, static_cast<ScriptCurveStyleFieldType>(field.type));
        ScriptFieldHandler handler = field.record != nullptr ? handlers.array : handlers.single;
        ASSERT_NE(handler, nullptr);
        ScriptCommandRunState state;
        state.location.isObject = 1;
        state.location.pointer = m_Instance;
        state.location.klass = m_Class;
        state.location.offset = -1;
        state.transfer = transfer;
        state.array = field.record;
        handler(field.command, state);
    }
}

dynamic_array<uint8_t> FieldDriver::Write(uint32_t flags)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, flags, kTargetPlatformInMemory);
    Run(kScriptBinaryWrite, &transfer);
    transfer.CompleteWriting();
    return bytes;
}

size_t FieldDriver::Read(const std::vector<uint8_t>& data, bool swap, uint32_t flags)
{
    MemoryCacheReader source(data.data(), data.size());
    if (swap)
    {
        BinaryReadTransfer<true> transfer;
        transfer.SetupRead(source, 0, data.size(), flags | kSwapEndianess, kMemTempAlloc);
        Run(kScriptSwappedBinaryRead, &transfer);
        return transfer.End();
    }
    BinaryReadTransfer<false> transfer;
    transfer.SetupRead(source, 0, data.size(), flags, kMemTempAlloc);
    Run(kScriptBinaryRead, &transfer);
    return transfer.End();
}

void FieldDriver::BuildTree(TypeTree& tree, uint32_t flags)
{
    TypeTreeBuildTransfer transfer(tree, flags);
    transfer.BeginTransfer("Base", "Driven", nullptr, kNoTransferFlags);
    Run(kScriptTypeTreeBuild, &transfer);
    transfer.EndTransfer();
}

void FieldDriver::ReadTree(const TypeTree& stored, const std::vector<uint8_t>& data, uint32_t flags)
{
    MemoryCacheReader source(data.data(), data.size());
    TypeTreeReadTransfer transfer;
    ASSERT_TRUE(transfer.SetupRead(source, stored.Root(), 0, data.size(), flags, kMemTempAlloc));
    ConversionFunction* converter = nullptr;
    ASSERT_NE(transfer.BeginTransfer("Base", "Driven", &converter, 1), 0);
    Run(kScriptTypeTreeRead, &transfer);
    transfer.EndTransfer();
    EXPECT_FALSE(transfer.IsOutOfBounds());
}

void FieldDriver::Remap(GenerateIDFunctor& functor, bool writeBack, uint32_t flags)
{
    ReferenceRemapTransfer transfer(flags, writeBack);
    transfer.SetGenerateIDFunctor(&functor);
    Run(kScriptRemapReferences, &transfer);
}

// ---- StreamBuilder -----------------------------------------------------------------------------

StreamBuilder& StreamBuilder::Put(const void* value, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    for (size_t i = 0; i < size; ++i)
        m_Data.push_back(bytes[m_BigEndian ? size - 1 - i : i]);
    return *this;
}

StreamBuilder& StreamBuilder::U8(uint8_t value)
{
    return Put(&value, 1);
}
StreamBuilder& StreamBuilder::U16(uint16_t value)
{
    return Put(&value, 2);
}
StreamBuilder& StreamBuilder::I32(int32_t value)
{
    return Put(&value, 4);
}
StreamBuilder& StreamBuilder::U32(uint32_t value)
{
    return Put(&value, 4);
}
StreamBuilder& StreamBuilder::I64(int64_t value)
{
    return Put(&value, 8);
}
StreamBuilder& StreamBuilder::F32(float value)
{
    return Put(&value, 4);
}

StreamBuilder& StreamBuilder::Raw(std::initializer_list<uint8_t> bytes)
{
    m_Data.insert(m_Data.end(), bytes.begin(), bytes.end());
    return *this;
}

StreamBuilder& StreamBuilder::Str(const char* text)
{
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    I32(length);
    m_Data.insert(m_Data.end(), text, text + length);
    return Align();
}

StreamBuilder& StreamBuilder::Align()
{
    while (m_Data.size() % 4 != 0)
        m_Data.push_back(0);
    return *this;
}

std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// ---- TablePersistentManager --------------------------------------------------------------------

TablePersistentManager::TablePersistentManager() : m_Previous(GetPersistentManagerPtr())
{
    SetPersistentManager(this);
}

TablePersistentManager::~TablePersistentManager()
{
    SetPersistentManager(m_Previous);
}

Object* TablePersistentManager::LoadObject(int32_t instanceID)
{
    return Object::IDToPointer(instanceID);
}

void TablePersistentManager::InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID)
{
    outFileID = 0;
    outPathID = 0;
    for (const Entry& entry : table)
        if (entry.instanceID == instanceID)
        {
            outFileID = entry.fileID;
            outPathID = entry.pathID;
        }
}

void TablePersistentManager::LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID)
{
    outInstanceID = 0;
    for (const Entry& entry : table)
        if (entry.fileID == fileID && entry.pathID == pathID)
            outInstanceID = entry.instanceID;
}

// ---- ScopedSerializedFiles ---------------------------------------------------------------------

ScopedSerializedFiles::ScopedSerializedFiles(const char* name)
{
    CreateFileSystem();
    CreateAsyncReadManager();
    m_Folder = (std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(m_Folder);
    m_Manager = std::make_unique<PathNamePersistentManager>();
    SetPersistentManager(m_Manager.get());
}

ScopedSerializedFiles::~ScopedSerializedFiles()
{
    for (int32_t id : m_Loaded)
        if (Object* object = Object::IDToPointer(id))
            Object::Destroy(object);
    SetPersistentManager(nullptr);
    m_Manager.reset();
    DestroyAsyncReadManager();
    DestroyFileSystem();
    std::filesystem::remove_all(m_Folder);
}

std::string ScopedSerializedFiles::PathOf(const char* file) const
{
    return (std::filesystem::path(m_Folder) / file).string();
}

Object* ScopedSerializedFiles::Load(const std::string& path, int64_t localIdentifier)
{
    const int32_t id = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), localIdentifier);
    m_Loaded.push_back(id);
    return m_Manager->LoadObject(id);
}

Object* ScopedSerializedFiles::Loaded(const std::string& path, int64_t localIdentifier)
{
    const int32_t id = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), localIdentifier);
    m_Loaded.push_back(id);
    return Object::IDToPointer(id);
}

// Native-order data to the other byte order, guided by its type tree: every scalar wider than
// a byte is reversed, except the "rgba" word of a version 2 "ColorRGBA", whose bytes stay r, g,
// b, a in both orders.
namespace
{
size_t SwapNode(const TypeTreeIterator& node, const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                size_t position, bool keepBytes)
{
    const TypeTreeNode& info = node.GetNode();
    if (info.m_IsArray)
    {
        int32_t count = 0;
        std::memcpy(&count, &in[position], 4);
        std::reverse_copy(&in[position], &in[position] + 4, &out[position]);
        position += 4;
        const TypeTreeIterator element = node.Children().Next();
        for (int32_t i = 0; i < count; ++i)
            position = SwapNode(element, in, out, position, false);
    }
    else if (node.Children().IsNull())
    {
        const size_t size = static_cast<size_t>(info.m_ByteSize);
        if (!keepBytes && size > 1)
            std::reverse_copy(&in[position], &in[position] + size, &out[position]);
        position += size;
    }
    else
    {
        const bool colour32 = std::strcmp(node.TypeName(), "ColorRGBA") == 0 && info.m_Version == 2;
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            position = SwapNode(child, in, out, position, colour32);
    }
    if (info.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~size_t(3);
    return position;
}

} // namespace

std::vector<uint8_t> ToOtherByteOrder(const std::vector<uint8_t>& in, const TypeTree& tree)
{
    std::vector<uint8_t> out = in;
    EXPECT_EQ(SwapNode(tree.Root(), in, out, 0, false), in.size());
    return out;
}
