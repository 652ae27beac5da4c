#include "Runtime/Persistence/SerializedObjectRead.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace
{
SerializedScriptNameFunction* s_ScriptName = nullptr;

// The object as the serialized file reads it.
class ObjectReadTarget final : public SerializedReadTarget
{
public:
    explicit ObjectReadTarget(Object& object) : SerializedReadTarget(object.GetMemoryLabel()), m_Object(object) {}

    void GenerateTypeTree(TypeTree& tree, uint32_t flags) override { ::GenerateTypeTree(m_Object, tree, flags); }
    void SetIsPersistent(bool persistent) override { m_Object.SetIsPersistent(persistent); }
    void ResetToDefaults() override { m_Object.ResetToDefaults(); }
    void VirtualRedirectTransfer(TypeTreeReadTransfer& transfer) override
    {
        m_Object.VirtualRedirectTransfer(transfer);
    }
    void VirtualRedirectTransfer(BinaryReadTransfer<false>& transfer) override
    {
        m_Object.VirtualRedirectTransfer(transfer);
    }
    void VirtualRedirectTransfer(BinaryReadTransfer<true>& transfer) override
    {
        m_Object.VirtualRedirectTransfer(transfer);
    }
    void SetHideFlags(uint32_t flags) override { m_Object.SetHideFlags(flags); }
    const char* GetClassName() const override { return m_Object.GetType()->className; }
    bool GetScriptName(EngineString& outName) override
    {
        return s_ScriptName != nullptr && s_ScriptName(m_Object, outName);
    }

private:
    Object& m_Object;
};
} // namespace

bool ReadSerializedObject(SerializedFile& file, int64_t pathID, int32_t readMode, bool makePersistent,
                          const TypeTree** outTree, bool* outReadWithTypeTree, Object& object)
{
    ObjectReadTarget target(object);
    return file.ReadObject(pathID, readMode, makePersistent, outTree, outReadWithTypeTree, target);
}

void SetSerializedScriptNameFunction(SerializedScriptNameFunction* function)
{
    s_ScriptName = function;
}
