#pragma once
// Shader: the asset through which the engine reaches a shader. It owns the stored form read
// from its file, the decompressed program blob of the running platform, and the runtime form
// built from both on awake (after which the other two are freed). A shader the device cannot
// run shares the built-in error shader's runtime form, so every Shader can always draw.
//
//     Shader* shader = ...;                     // loaded by the persistent manager
//     if (!shader->IsSupported()) ...           // drawing uses the error shader
//     Velmar::Shader* runtime = shader->GetRuntimeShader();
//
// Main thread, except the read itself (the loading thread touches only the object read).

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

struct SerializedShader;
namespace Velmar
{
class Shader;
class Pass;
} // namespace Velmar

// The per-platform compressed entries the content builder stores with a shader. The engine's
// own write stores none.
struct ShaderPlatformData
{
    std::vector<uint32_t> platforms;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> compressedLengths;
    std::vector<uint32_t> decompressedLengths;
    std::vector<uint8_t> compressedBlob;
};

class Shader : public NamedObject
{
    QUELLIN_OBJECT_CLASS(Shader, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    Shader(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Shader() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void AfterDataRead() override;
    const char* GetName() const override { return m_ScriptName.c_str(); }
    void SetName(const char* name) override { m_ScriptName = name != nullptr ? name : ""; }

    void BuildRuntimeShader();
    void UpdateActiveSubShader();
    bool IsSupported() const;
    void SetMaximumLOD(int32_t lod);
    int32_t GetActiveSubShaderIndex() const;
    Velmar::Pass* GetShadowCasterPassForSubShader(int32_t subShaderIndex, int32_t& passIndex) const;
    int32_t FindSubShaderWithTag(int32_t tag, int32_t value) const;
    Shader* GetDependency(const std::string& name);

    Velmar::Shader* GetRuntimeShader() const { return m_RuntimeShader; }
    SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    std::vector<uint8_t>& GetBlobBuffer() { return m_BlobBuffer; }
    const std::string& GetScriptName() const { return m_ScriptName; }
    bool GetNeedsBuild() const { return m_NeedsBuild; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    // The name messages use: the object name when set, else the declared name.
    const char* GetMessageName() const;

    // Content builder only: the compressed entries the next binary write stores.
    void SetPlatformDataForWrite(const ShaderPlatformData* data) { m_PlatformDataForWrite = data; }

    static Shader* GetDefault();
    // The default shader when it has been loaded, else null (never loads).
    static Shader* GetCachedDefault();
    // The built-in clear shader ("Internal-Clear.shader"), or null when the built-in file lacks it.
    static Shader* GetClearShader();
    // Makes `shader` the default (error) shader instead of the built-in file's: for programs
    // without the built-in resources (tools, tests). Null forgets it.
    static void SetDefault(Shader* shader);
    static void LoadDefaultShader() { GetDefault(); }
    static void UnloadDefaultShader();
    static Velmar::Shader* GetDefaultRuntimeShader();
    static void QueueForReset(Shader* shader);
    static void QueueForRecheck(Shader* shader);
    static void ProcessPendingChanges();
    // Draws every variant of every loaded shader once (ShaderWarmup.h) and prints the count.
    static void WarmupAllShaders();

private:
    template<class TransferFunction>
    void TransferPlatformData(TransferFunction& transfer);
    void ReleaseRuntimeShader();
    // Points every shader but `owner` that shares the runtime form `from` at `to`.
    static void MoveFallbacks(Velmar::Shader* from, Velmar::Shader* to, const Shader* owner);
    // After the default changed: the shaders on the old default's form move to the new one, and
    // the old form is deleted when its shader is gone (`previous` null).
    static void ReplaceDefaultRuntimeShader(Velmar::Shader* previousRuntime, const Shader* previous);

    Velmar::Shader* m_RuntimeShader;
    Velmar::Pass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    std::string m_ScriptName;
    std::vector<uint8_t> m_BlobBuffer;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsBuild = false;
    SerializedShader* m_ParsedForm;
    const ShaderPlatformData* m_PlatformDataForWrite = nullptr;
};

// A shader by exact declared name: through `dependencies` only when baked, else among the
// loaded shaders (then appended to `dependencies`). Builds the found shader when it still
// needs it.
Shader* FindShaderForDependency(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked);

void RegisterClass_Shader();
