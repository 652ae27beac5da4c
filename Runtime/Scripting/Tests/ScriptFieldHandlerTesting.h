#pragma once
// Drives the leaf handlers of script fields directly, without command lists: one command per
// field of a test class, run over one managed instance (single fields) or over an array record
// the test owns (arrays and lists), inside a root node "Base" for the type-tree kinds. Also a
// builder of expected streams in either byte order and a persistent manager answering the
// (file id, path id) conversions from a table.
//
//     ScriptArrayRecord manifest{array, 2};
//     FieldDriver driver(instance, klass);
//     driver.AddReference("cargo");
//     driver.AddReferenceArray("manifest", elementClass, manifest);
//     dynamic_array<uint8_t> bytes = driver.Write();
//     EXPECT_EQ(ToVector(bytes), StreamBuilder(false).I32(id).I64(0).I32(2)...Data());

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/Serialization/ScriptCurveStyleTransfers.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

class GenerateIDFunctor;
class PathNamePersistentManager;
class TypeTree;

class FieldDriver
{
public:
    FieldDriver(ScriptingObjectPtr instance, ScriptingClassPtr klass) : m_Instance(instance), m_Class(klass) {}

    // A field of the instance's class, looked up by name; its declared class is the target.
    void AddReference(const char* name, TransferMetaFlags metaFlags = 0);
    void AddValue(const char* name, ScriptCurveStyleFieldType type, TransferMetaFlags metaFlags = 0);
    // An array or list field whose record the test keeps (and inspects after reads).
    void AddReferenceArray(const char* name, ScriptingClassPtr elementClass, ScriptArrayRecord& record,
                           TransferMetaFlags metaFlags = 0);
    void AddValueArray(const char* name, ScriptingClassPtr elementClass, ScriptCurveStyleFieldType type,
                       ScriptArrayRecord& record, TransferMetaFlags metaFlags = 0);

    void Run(ScriptTransferKind kind, void* transfer);

    dynamic_array<uint8_t> Write(uint32_t flags = 0);
    // Returns the end position; the data must be consumed exactly by a correct read.
    size_t Read(const std::vector<uint8_t>& data, bool swap, uint32_t flags = 0);
    void BuildTree(TypeTree& tree, uint32_t flags = 0);
    void ReadTree(const TypeTree& stored, const std::vector<uint8_t>& data, uint32_t flags = 0);
    void Remap(GenerateIDFunctor& functor, bool writeBack, uint32_t flags = 0);

private:
    struct Field
    {
        ScriptFieldCommand command;
        int type;                  // -1: reference; else a ScriptCurveStyleFieldType
        ScriptArrayRecord* record; // arrays and lists
    };
    void Add(const char* name, ScriptingClassPtr elementClass, int type, ScriptArrayRecord* record,
             TransferMetaFlags metaFlags);

    ScriptingObjectPtr m_Instance;
    ScriptingClassPtr m_Class;
    std::vector<Field> m_Fields; // plain records: no managed references live here
};

// Native-order data to the other byte order, guided by its type tree (the data must fill the tree
// exactly): every scalar wider than a byte is reversed, except the "rgba" word of a version 2
// "ColorRGBA".
std::vector<uint8_t> ToOtherByteOrder(const std::vector<uint8_t>& in, const TypeTree& tree);

// Expected stream bytes in either byte order, with the binary transfer's 4-byte alignment.
class StreamBuilder
{
public:
    explicit StreamBuilder(bool bigEndian) : m_BigEndian(bigEndian) {}
    StreamBuilder& U8(uint8_t value);
    StreamBuilder& U16(uint16_t value);
    StreamBuilder& I32(int32_t value);
    StreamBuilder& U32(uint32_t value);
    StreamBuilder& I64(int64_t value);
    StreamBuilder& F32(float value);
    // Raw bytes in the given order (byte order does not apply).
    StreamBuilder& Raw(std::initializer_list<uint8_t> bytes);
    // Length, UTF-8 bytes, alignment.
    StreamBuilder& Str(const char* text);
    StreamBuilder& Align();
    // A reference: 32-bit file id, 64-bit path id.
    StreamBuilder& Ref(int32_t fileID, int64_t pathID) { return I32(fileID).I64(pathID); }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    StreamBuilder& Put(const void* value, size_t size);
    bool m_BigEndian;
    std::vector<uint8_t> m_Data;
};

std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes);

// Installs itself as the global persistent manager while alive; answers the identifier
// conversions of reads and writes with transfer flag 0x1 from its table.
class TablePersistentManager : public PersistentManager
{
public:
    TablePersistentManager();
    ~TablePersistentManager() override;
    Object* LoadObject(int32_t instanceID) override;
    Object* LoadObjectLocked(int32_t instanceID) override { return LoadObject(instanceID); }
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID) override;
    void LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID) override;
    void ForgetObject(int32_t, int32_t) override {}
    Object* FindLoadedObjectLocked(int32_t) override { return nullptr; }
    bool InstanceIDExistsOnDisk(int32_t) override { return false; }

    struct Entry
    {
        int32_t instanceID;
        int32_t fileID;
        int64_t pathID;
    };
    std::vector<Entry> table;

private:
    PersistentManager* m_Previous;
};

// A temporary folder for serialized files, with the file system, the asynchronous reads and a
// path-name persistent manager installed over it while alive. Objects loaded through Load are
// destroyed before the manager.
class ScopedSerializedFiles
{
public:
    explicit ScopedSerializedFiles(const char* name);
    ~ScopedSerializedFiles();
    std::string PathOf(const char* file) const;
    PathNamePersistentManager& Manager() { return *m_Manager; }
    // The object of (path, local identifier), read and integrated now; null when it cannot be.
    Object* Load(const std::string& path, int64_t localIdentifier);
    // An object of the files that a load brought in on the way (null when not loaded); it is
    // destroyed with the others.
    Object* Loaded(const std::string& path, int64_t localIdentifier);

private:
    std::string m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<int32_t> m_Loaded;
};

// The native value a curve, gradient, rect offset or style wrapper points to.
template<class Native>
Native* NativeValueOfWrapper(ScriptingObjectPtr wrapper)
{
    return wrapper == nullptr
               ? nullptr
               : *reinterpret_cast<Native**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize);
}
