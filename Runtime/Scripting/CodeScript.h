#pragma once
// CodeScript: the script asset (class 115) that names a script class by assembly, namespace and
// class name. Script behaviours refer to it; when it is loaded (or made for a class at run time)
// it looks the class up and takes the shared CodeScriptCache of that class.
//
//     CodeScript* script = CreateCodeScriptForClass(klass);      // run-time script for a class
//     if (script->GetScriptType() == kScriptTypeBehaviour) ...
//     EngineString name = script->GetFullName();                  // "Game.Turret"
//
// Stored form (version 4): "m_Name", then "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName",
// "m_Namespace", "m_AssemblyName", "m_IsEditorScript". The text asset's text and path are kept in
// memory only. Data of version 1 or older name the assembly by "m_AssemblyIdentifier".

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/TextAsset.h"

class CodeScriptCache;

class CodeScript : public TextAsset
{
    QUELLIN_OBJECT_CLASS(CodeScript, TextAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    CodeScript(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CodeScript() override;

    void CleanupBeforeDestroy() override;
    // Binds the class unless the mode has bit 2 (a threaded load, bound right after its read).
    void AwakeAfterLoad(int32_t mode) override;
    void AfterDataRead() override;
    bool GetClassQueryFlag() const override { return true; }
    const EngineString& GetScriptClassName() const override { return m_ClassName; }

    // Sets the text and the names, clears the properties hash and registers the script with the
    // scripting manager's script list. Does not bind the class.
    void Init(const EngineString& text, const char* className, const char* nameSpace, const char* assemblyName,
              bool isEditorScript);
    // Looks the class up again and takes its cache (the old one is released). A class name that
    // names no class gives a cache of type -3; no class name gives -7.
    void RebindClass();

    // The cache's script type; -1 without a cache.
    int32_t GetScriptType() const;
    CodeScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // "Namespace.Class", or the class name alone when the namespace is empty.
    EngineString GetFullName() const;

    const EngineString& GetNamespace() const { return m_Namespace; }
    const EngineString& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    // The order of behaviours of this script; 0 takes the class's [DefaultExecutionOrder] at the next bind.
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    void SetPropertiesHash(const Hash128& hash) { m_PropertiesHash = hash; }

private:
    void ConvertAssemblyIdentifier(const EngineString& identifier);

    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    CodeScriptCache* m_ScriptCache; // one reference, or null
    EngineString m_ClassName;
    EngineString m_Namespace;
    EngineString m_AssemblyName;
    bool m_IsEditorScript;
};

// The class of the script's cache; null for a null script or without a cache.
ScriptingClassPtr GetCodeScriptClassOfObject(const CodeScript* script);

// A run-time script (negative identifier) for a class that no script asset names, bound to it.
// Null for a null class.
CodeScript* CreateCodeScriptForClass(ScriptingClassPtr klass);

void RegisterClass_CodeScript();
