#pragma once
// CodeManager: the scripting manager as the global manager of slot 5 (class 116). Its data
// names the scripts of the build and the script assemblies; after load it opens the assemblies,
// registers the engine's exception catcher, fills the common scripting classes and the core
// classes, builds the native-type tables and installs the script stack-trace provider.

#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingManager.h"

// A stored reference to a script asset, written as "PPtr<CodeScript>".
struct CodeScriptReference
{
    PPtr<Object> script;

    static const char* GetTypeString() { return "PPtr<CodeScript>"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 12; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        script.Transfer(transfer);
    }
    bool operator<(const CodeScriptReference& other) const
    {
        return script.GetInstanceID() < other.script.GetInstanceID();
    }
};

class CodeManager : public ScriptingManager
{
    QUELLIN_OBJECT_CLASS(CodeManager, GlobalGameManager)
    // Version 2: "m_Scripts" (set of script references), then "m_AssemblyNames" (vector of string).
    DECLARE_OBJECT_SERIALIZE()
public:
    CodeManager(MemLabelIdentifier label, ObjectCreationMode mode) : ScriptingManager(label, mode) {}

    void AwakeAfterLoad(int32_t mode) override;

    const std::set<CodeScriptReference>& GetScripts() const { return m_Scripts; }

private:
    std::set<CodeScriptReference> m_Scripts;
};

void RegisterClass_CodeManager();
