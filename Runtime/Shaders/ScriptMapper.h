#pragma once
// ScriptMapper: the global manager (table index 4) that finds shaders by name. Everything that
// needs a shader by name asks it: Shader.Find, the built-in materials, blits and GUI drawing.
// A name that matches nothing is tried once more under the replacement a built-in table of old
// shader names gives for it ("Diffuse" finds "Legacy Shaders/Diffuse").
//
//     if (ScriptMapper* mapper = GetScriptMapper())
//         Shader* shader = mapper->FindShader("Hidden/BlitCopy");   // null when unknown
//
// Its maps change only when it is read (with the global managers); lookups only read them.

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Shader.h"

// Transfer option: "m_Shaders" is skipped unless the shaders are preloaded.
enum : uint32_t
{
    kTransferSkipUnpreloadedShaders = 0x2000000,
};

struct ShaderReferenceLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

class NameToObjectMap
{
public:
    DECLARE_SERIALIZE(NameToObjectMap)
    typedef std::map<PPtr<Shader>, std::string, ShaderReferenceLess> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>> NameToObject;

    // The by-name index from the by-reference map (equal names in ascending instance id).
    void RebuildNameIndex();
    void Add(Shader* shader, const std::string& name);

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
    Object* m_Owner = nullptr;
};

class ScriptMapper : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    ScriptMapper(MemLabelIdentifier label, ObjectCreationMode mode);

    // The exact name first, then its replacement name; null when neither resolves.
    Shader* FindShader(const char* name);
    // Adds a shader under a name (content building and tests; the player only reads the map).
    void AddShader(Shader* shader, const char* name);

    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    Shader* FindExact(const std::string& name);

    bool m_PreloadShaders = false;
    NameToObjectMap m_Shaders;
};

// The replacement of an old shader name, or null.
const char* FindShaderReplacementName(const char* oldName);
// The ScriptMapper of the global manager table, or null.
ScriptMapper* GetScriptMapper();

void RegisterClass_ScriptMapper();

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    if constexpr (TransferFunction::IsReading())
        RebuildNameIndex();
}
