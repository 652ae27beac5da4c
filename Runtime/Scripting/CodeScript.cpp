#include "Runtime/Scripting/CodeScript.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingLoadHooks.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
// Start-up and shut-down of the class: the method cache empties itself after every unload of
// unused assets, and the loader learns which objects are scripts.
void CodeScriptStaticInitialize()
{
    GetGlobalCallbacks().didUnloadUnusedAssets.Register(&ClearScriptMethodCache);
    InstallScriptingLoadHooks();
}

void CodeScriptStaticCleanup()
{
    RemoveScriptingLoadHooks();
    GetGlobalCallbacks().didUnloadUnusedAssets.Unregister(&ClearScriptMethodCache);
    ClearScriptMethodCache();
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(CodeScript, 115, "", false, &CodeScriptStaticInitialize, nullptr, &CodeScriptStaticCleanup)

CodeScript::CodeScript(MemLabelIdentifier label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_PropertiesHash(), m_ScriptCache(nullptr), m_IsEditorScript(false)
{
}

CodeScript::~CodeScript()
{
    // Objects freed without their clean-up (never registered) still give their cache back.
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
}

void CodeScript::CleanupBeforeDestroy()
{
    if (m_ScriptCache != nullptr)
    {
        CodeScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
    TextAsset::CleanupBeforeDestroy();
}

void CodeScript::AwakeAfterLoad(int32_t mode)
{
    TextAsset::AwakeAfterLoad(mode);
    if ((mode & 2) == 0)
        RebindClass();
}

void CodeScript::AfterDataRead()
{
    TextAsset::AfterDataRead();
    RebindClass();
}

void CodeScript::Init(const EngineString& text, const char* className, const char* nameSpace, const char* assemblyName,
                      bool isEditorScript)
{
    SetScriptDontDirty(text);
    m_ClassName = className ? className : "";
    m_Namespace = nameSpace ? nameSpace : "";
    m_AssemblyName = assemblyName ? assemblyName : "";
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    if (CodeManager* manager = GetCodeManager())
        manager->AddScript(GetInstanceID());
}

void CodeScript::RebindClass()
{
    ScriptingClassPtr klass = nullptr;
    if (!m_ClassName.empty())
        klass = FindScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str());
    // The new cache is taken before the old one goes, so a cache that stays is never rebuilt.
    CodeScriptCache* cache = klass == nullptr && !m_ClassName.empty()
                                 ? CodeScriptCache::BuildClassNotFound(m_ExecutionOrder)
                                 : GetOrBuildScriptCache(klass, m_ExecutionOrder, this);
    CodeScriptCache* old = m_ScriptCache;
    m_ScriptCache = cache;
    if (old != nullptr)
        old->Release();
}

int32_t CodeScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : kScriptTypeNotInitialized;
}

EngineString CodeScript::GetFullName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    EngineString name = m_Namespace;
    name += ".";
    name += std::string_view(m_ClassName);
    return name;
}

void CodeScript::ConvertAssemblyIdentifier(const EngineString& identifier)
{
    const std::string_view id(identifier);
    if (id == "Quellin Engine Special")
    {
        m_AssemblyName = "QuellinEngine.dll";
        m_Namespace = "QuellinEngine";
    }
    else if (id == "Quellin Editor Special")
    {
        m_AssemblyName = "QuellinEditor.dll";
        m_Namespace = "QuellinEditor";
    }
    else
    {
        EngineString name("Assembly - ");
        name += id;
        name += ".dll";
        m_AssemblyName = name;
    }
}

template<class TransferFunction>
void CodeScript::Transfer(TransferFunction& transfer)
{
    // The text asset's own fields (text, path) are not part of a script's stored form.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return; // no references
    else
    {
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kNotEditableMask);
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kNotEditableMask);
        transfer.Transfer(m_ClassName, "m_ClassName", kNotEditableMask);
        transfer.Transfer(m_Namespace, "m_Namespace", kNotEditableMask);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", kNotEditableMask);
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHideInEditorMask);
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                EngineString identifier;
                transfer.Transfer(identifier, "m_AssemblyIdentifier");
                if (transfer.DidReadLastProperty())
                    ConvertAssemblyIdentifier(identifier);
            }
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(CodeScript)

ScriptingClassPtr GetCodeScriptClassOfObject(const CodeScript* script)
{
    return script != nullptr && script->GetScriptCache() != nullptr ? script->GetScriptCache()->GetClass() : nullptr;
}

CodeScript* CreateCodeScriptForClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    CodeScript* script =
        static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (script == nullptr)
        return nullptr;
    script->ResetToDefaults();
    script->Init(EngineString(), ScriptingClassGetName(klass), ScriptingClassGetNamespace(klass),
                 ScriptingImageGetName(ScriptingClassGetImage(klass)), false);
    script->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    return script;
}
