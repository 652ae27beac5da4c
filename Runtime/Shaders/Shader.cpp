#include "Runtime/Shaders/Shader.h"

#include <algorithm>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBlob.h"
#include "Runtime/Shaders/ShaderBuilder.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
Shader* s_DefaultShader = nullptr;
Velmar::Shader* s_DefaultRuntimeShader = nullptr;
std::vector<int32_t> s_ResetList;
std::vector<int32_t> s_RecheckList;

int32_t CurrentRenderer()
{
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : int32_t(kGfxRendererNull);
}

Velmar::Pass* FindFirstShadowCasterPass(const Velmar::Shader* runtime, int32_t& index)
{
    index = 0;
    if (runtime == nullptr)
        return nullptr;
    for (const Velmar::SubShader* subShader : runtime->subShaders)
    {
        const int32_t found = subShader->FindShadowCasterPass();
        if (found >= 0)
        {
            index = found;
            return subShader->passes[size_t(found)];
        }
    }
    return nullptr;
}

Shader* ResolveShader(int32_t instanceID)
{
    return PPtr<Shader>(instanceID).Resolve();
}
} // namespace

IMPLEMENT_OBJECT_CLASS(Shader, 48, "")
IMPLEMENT_OBJECT_SERIALIZE(Shader)

Shader::Shader(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_RuntimeShader(s_DefaultRuntimeShader), m_ParsedForm(new SerializedShader())
{
    if (s_DefaultRuntimeShader == nullptr)
        Velmar::InitGlobalMaximumLOD();
    if (mode != kCreateObjectFromNonMainThread)
        UpdateActiveSubShader();
}

Shader::~Shader()
{
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
    ReleaseRuntimeShader();
    delete m_ParsedForm;
}

template<class TransferFunction>
void Shader::TransferPlatformData(TransferFunction& transfer)
{
    ShaderPlatformData data;
    if constexpr (!TransferFunction::IsReading())
    {
        if (m_PlatformDataForWrite != nullptr && SerializedShaderDetail::IsBinaryWrite<TransferFunction>())
            data = *m_PlatformDataForWrite;
    }
    transfer.Transfer(data.platforms, "platforms");
    transfer.Transfer(data.offsets, "offsets");
    transfer.Transfer(data.compressedLengths, "compressedLengths");
    transfer.Transfer(data.decompressedLengths, "decompressedLengths");
    transfer.Transfer(data.compressedBlob, "compressedBlob");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if (data.platforms.empty())
            return;
        const uint32_t index = FindPlatformBlobIndex(data.platforms, CurrentRenderer());
        if (index < data.offsets.size() && index < data.compressedLengths.size() &&
            index < data.decompressedLengths.size())
            DecompressPlatformBlob(data.compressedBlob, m_BlobBuffer, data.decompressedLengths[index],
                                   data.compressedLengths[index], data.offsets[index]);
    }
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (m_ParsedForm == nullptr)
    {
        // Built shaders have released their stored form; an empty one keeps the stream readable,
        // and a reload reads into a fresh one.
        m_ParsedForm = new SerializedShader();
    }
    transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
    TransferPlatformData(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    if constexpr (SerializedShaderDetail::IsBinaryWrite<TransferFunction>())
    {
        bool baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
    }
    else
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

const char* Shader::GetMessageName() const
{
    const char* objectName = Super::GetName();
    return objectName != nullptr && objectName[0] != 0 ? objectName : m_ScriptName.c_str();
}

void Shader::ReleaseRuntimeShader()
{
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader)
        delete m_RuntimeShader;
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::CleanupBeforeDestroy()
{
    // Materials drawing with this shader draw with the default one from now on.
    Material::ReplaceShaderInAllMaterials(this);
    ReleaseRuntimeShader();
    delete m_ParsedForm;
    m_ParsedForm = nullptr;
    Super::CleanupBeforeDestroy();
}

void Shader::AfterDataRead()
{
    if (m_RuntimeShader == s_DefaultRuntimeShader)
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_NeedsBuild = true;
    }
}

void Shader::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (!m_NeedsBuild && m_RuntimeShader != nullptr)
        return;
    BuildRuntimeShader();
    UpdateActiveSubShader();
}

void Shader::BuildRuntimeShader()
{
    m_NeedsBuild = false;
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader)
        delete m_RuntimeShader;
    m_RuntimeShader = nullptr;
    Velmar::Shader* result = nullptr;
    if (m_ParsedForm != nullptr)
    {
        if (!m_ParsedForm->m_Name.empty())
            m_ScriptName = m_ParsedForm->m_Name;
        ShaderBuildContext context;
        context.blob = &m_BlobBuffer;
        context.shaderName = GetMessageName();
        context.instanceID = GetInstanceID();
        context.lookup = [this](const std::string& name, Velmar::Shader*& runtime) {
            Shader* found = FindShaderForDependency(name, m_Dependencies, m_ShaderIsBaked);
            runtime = found != nullptr ? found->m_RuntimeShader : nullptr;
            return found != nullptr;
        };
        if (!m_ShaderIsBaked)
            m_Dependencies.clear();
        result = BuildVelmarShader(*m_ParsedForm, context);
        if (result->subShaders.empty())
        {
            if (!m_ParsedForm->m_DisableNoSubshadersMessage)
            {
                PrintConsole("ERROR: Shader ");
                PrintConsole("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
            }
            delete result;
            result = nullptr;
        }
    }
    delete m_ParsedForm;
    m_ParsedForm = nullptr;
    m_BlobBuffer.clear();
    m_BlobBuffer.shrink_to_fit();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (result == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Setting to default shader.\n", m_ScriptName.c_str());
        m_RuntimeShader = s_DefaultRuntimeShader;
    }
    else
        m_RuntimeShader = result;
}

void Shader::UpdateActiveSubShader()
{
    if (m_RuntimeShader == nullptr)
    {
        m_ShadowCasterPassIndex = 0;
        m_ShadowCasterPass = nullptr;
        return;
    }
    if (!m_RuntimeShader->subShaders.empty())
        m_RuntimeShader->ChooseActiveSubShader(GetMessageName(), GetInstanceID());
    m_ShadowCasterPass = FindFirstShadowCasterPass(m_RuntimeShader, m_ShadowCasterPassIndex);
}

bool Shader::IsSupported() const
{
    return m_RuntimeShader != s_DefaultRuntimeShader;
}

void Shader::SetMaximumLOD(int32_t lod)
{
    if (m_RuntimeShader != nullptr && lod != m_RuntimeShader->lod)
        m_RuntimeShader->SetLOD(lod);
}

int32_t Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->activeSubShader : 0;
}

Velmar::Pass* Shader::GetShadowCasterPassForSubShader(int32_t subShaderIndex, int32_t& passIndex) const
{
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 ||
        size_t(subShaderIndex) >= m_RuntimeShader->subShaders.size())
        return nullptr;
    const Velmar::SubShader& subShader = *m_RuntimeShader->subShaders[size_t(subShaderIndex)];
    if (!subShader.castShadows)
        return nullptr;
    if (subShader.shadowCasterPass >= 0)
    {
        passIndex = subShader.shadowCasterPass;
        return subShader.passes[size_t(subShader.shadowCasterPass)];
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

int32_t Shader::FindSubShaderWithTag(int32_t tag, int32_t value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (size_t i = 0; i < m_RuntimeShader->subShaders.size(); ++i)
    {
        const auto& tags = m_RuntimeShader->subShaders[i]->tags;
        auto found = tags.find(tag);
        if (found != tags.end() && found->second == value)
            return int32_t(i);
    }
    return -1;
}

Shader* Shader::GetDependency(const std::string& name)
{
    if (m_RuntimeShader == nullptr)
        return nullptr;
    const std::string* target = m_RuntimeShader->FindDependency(name);
    if (target == nullptr || target->empty())
        return nullptr;
    return FindShaderForDependency(*target, m_Dependencies, m_ShaderIsBaked);
}

Shader* FindShaderForDependency(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked)
{
    Shader* found = nullptr;
    if (baked)
    {
        for (const PPtr<Shader>& reference : dependencies)
        {
            Shader* candidate = reference.Resolve();
            if (candidate == nullptr)
                continue;
            if (candidate->GetNeedsBuild())
                candidate->AwakeAfterLoad(0);
            if (candidate->GetScriptName() == name)
            {
                found = candidate;
                break;
            }
        }
        return found;
    }
    // Loaded shaders stand in for the name map of shaders.
    dynamic_array<Object*> shaders;
    FindObjectsOfType(TypeOf<Shader>(), shaders, true);
    for (Object* object : shaders)
    {
        Shader* candidate = static_cast<Shader*>(object);
        const std::string declared =
            candidate->GetParsedForm() != nullptr && !candidate->GetParsedForm()->m_Name.empty()
                ? candidate->GetParsedForm()->m_Name
                : candidate->GetScriptName();
        if (declared == name)
        {
            found = candidate;
            break;
        }
    }
    if (found == nullptr)
        return nullptr;
    if (found->GetNeedsBuild())
        found->AwakeAfterLoad(0);
    const int32_t id = found->GetInstanceID();
    if (std::none_of(dependencies.begin(), dependencies.end(),
                     [id](const PPtr<Shader>& p) { return p.GetInstanceID() == id; }))
        dependencies.push_back(PPtr<Shader>(id));
    return found;
}

// ---- Process-wide state -----------------------------------------------------------------------

Shader* Shader::GetDefault()
{
    if (s_DefaultShader == nullptr)
    {
        BuiltinResourceManager* resources = GetBuiltinResourceManager();
        Object* object =
            resources != nullptr ? resources->GetResource(TypeOf<Shader>(), "Internal-ErrorShader.shader") : nullptr;
        if (object != nullptr && object->GetType() == TypeOf<Shader>())
        {
            Velmar::Shader* previousRuntime = s_DefaultRuntimeShader;
            s_DefaultShader = static_cast<Shader*>(object);
            if (s_DefaultShader->GetNeedsBuild())
                s_DefaultShader->AwakeAfterLoad(0);
            s_DefaultRuntimeShader = s_DefaultShader->m_RuntimeShader;
            ReplaceDefaultRuntimeShader(previousRuntime, nullptr);
        }
    }
    return s_DefaultShader;
}

void Shader::SetDefault(Shader* shader)
{
    Shader* previous = s_DefaultShader;
    Velmar::Shader* previousRuntime = s_DefaultRuntimeShader;
    s_DefaultShader = shader;
    if (shader != nullptr && shader->GetNeedsBuild())
        shader->AwakeAfterLoad(0);
    s_DefaultRuntimeShader = shader != nullptr ? shader->m_RuntimeShader : nullptr;
    ReplaceDefaultRuntimeShader(previousRuntime, previous);
}

void Shader::ReplaceDefaultRuntimeShader(Velmar::Shader* previousRuntime, const Shader* previous)
{
    if (previousRuntime == nullptr || previousRuntime == s_DefaultRuntimeShader)
        return;
    // Shaders that fell back share the old default's runtime form, which its own shader owns:
    // left on it, they would no longer know it as borrowed and delete it a second time.
    MoveFallbacks(previousRuntime, s_DefaultRuntimeShader, previous);
    // A default shader that was destroyed left its form to the shaders that borrowed it; now that
    // they borrow the new one, nothing owns the old form any more.
    if (previous == nullptr)
        delete previousRuntime;
}

void Shader::MoveFallbacks(Velmar::Shader* from, Velmar::Shader* to, const Shader* owner)
{
    dynamic_array<Object*> shaders;
    FindObjectsOfType(TypeOf<Shader>(), shaders, false);
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        if (shader != owner && shader->m_RuntimeShader == from)
        {
            shader->m_RuntimeShader = to;
            shader->m_ShadowCasterPass = nullptr;
        }
    }
}

Shader* Shader::GetClearShader()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    Object* object = resources != nullptr ? resources->GetResource(TypeOf<Shader>(), "Internal-Clear.shader") : nullptr;
    if (object == nullptr || object->GetType() != TypeOf<Shader>())
        return nullptr;
    Shader* shader = static_cast<Shader*>(object);
    if (shader->GetNeedsBuild())
        shader->AwakeAfterLoad(0);
    return shader;
}

Shader* Shader::GetCachedDefault()
{
    return s_DefaultShader;
}

Velmar::Shader* Shader::GetDefaultRuntimeShader()
{
    return s_DefaultRuntimeShader;
}

void Shader::UnloadDefaultShader()
{
    Velmar::Shader* runtime = s_DefaultRuntimeShader;
    s_DefaultRuntimeShader = nullptr;
    if (s_DefaultShader != nullptr && s_DefaultShader->m_RuntimeShader == runtime)
    {
        s_DefaultShader->m_RuntimeShader = nullptr;
        s_DefaultShader->m_ShadowCasterPass = nullptr;
    }
    // Shaders that fell back share the runtime form: detach them before it goes.
    MoveFallbacks(runtime, nullptr, nullptr);
    delete runtime;
    Velmar::ResetGlobalMaximumLODInit();
}

void Shader::QueueForReset(Shader* shader)
{
    s_ResetList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueForRecheck(Shader* shader)
{
    s_RecheckList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::ProcessPendingChanges()
{
    if (s_ResetList.empty() && s_RecheckList.empty())
        return;
    std::vector<int32_t> recheck;
    recheck.swap(s_RecheckList);
    for (int32_t id : recheck)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader)
            continue;
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        if (shader->m_ShadowCasterPass != nullptr)
            shader->m_ShadowCasterPass =
                FindFirstShadowCasterPass(shader->m_RuntimeShader, shader->m_ShadowCasterPassIndex);
        if (shader->m_RuntimeShader->subShaders.empty())
            s_ResetList.push_back(id);
    }
    std::vector<int32_t> reset;
    reset.swap(s_ResetList);
    for (int32_t id : reset)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader)
            continue;
        shader->ReleaseRuntimeShader();
        shader->m_RuntimeShader = s_DefaultRuntimeShader;
    }
    Material::ReplaceShaderInAllMaterials(nullptr);
}
