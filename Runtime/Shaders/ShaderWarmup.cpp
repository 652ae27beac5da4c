#include "Runtime/Shaders/ShaderWarmup.h"

#include <cstring>
#include <set>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
constexpr uint32_t kWarmupVertexStride = 60;
constexpr uint32_t kWarmupChannels = 159;

// Begins a frame when none is open and restores the matrices afterwards; invalid on a lost or
// null device (nothing is drawn then).
class WarmupFrame
{
public:
    WarmupFrame()
    {
        if (!IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
            return;
        GfxDevice& device = GetGfxDevice();
        if (!device.IsInsideFrame())
        {
            device.BeginFrame();
            m_BegunHere = true;
            if (!device.IsValidState())
                return;
        }
        DynamicVBO* vbo = device.GetDynamicVBO();
        if (vbo == nullptr || !vbo->GetChunk(kWarmupVertexStride, 3, 0, kPrimitiveTriangles, &m_Chunk) ||
            m_Chunk.vertexData == nullptr)
            return;
        std::memset(m_Chunk.vertexData, 0, kWarmupVertexStride * 3);
        vbo->ReleaseChunk(m_Chunk, 3, 0);
        m_World = device.GetWorldMatrix();
        m_View = device.GetViewMatrix();
        m_Projection = device.GetProjectionMatrix();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        m_Valid = true;
    }
    ~WarmupFrame()
    {
        if (!IsGfxDevice())
            return;
        GfxDevice& device = GetGfxDevice();
        if (m_Valid)
        {
            device.SetWorldMatrix(m_World);
            device.SetViewMatrix(m_View);
            device.SetProjectionMatrix(m_Projection);
        }
        if (m_BegunHere)
            device.EndFrame();
    }
    bool IsValid() const { return m_Valid; }
    void Draw() { GetGfxDevice().GetDynamicVBO()->DrawChunk(m_Chunk, kWarmupChannels, kWarmupChannels, nullptr); }

private:
    DynamicVBOChunkHandle m_Chunk = {nullptr, nullptr, 0xFFFFFFFF};
    Matrix4x4f m_World, m_View, m_Projection;
    bool m_BegunHere = false;
    bool m_Valid = false;
};

// Applies the pass for one keyword set and draws when a program was bound.
bool WarmVariant(WarmupFrame& frame, GlobalShaderState& state, Shader& shader, Velmar::Pass& pass,
                 const ShaderKeywordSet& keywords)
{
    state.keywords = keywords;
    const Velmar::Shader* runtime = shader.GetRuntimeShader();
    if (pass.ApplyPass(0, runtime->defaultProperties, state, &shader, nullptr, nullptr) == nullptr)
        return false;
    frame.Draw();
    return true;
}

void CopyGlobalState(GlobalShaderState& state)
{
    if (GlobalShaderState* global = GetGlobalShaderState())
        state.CopyFrom(*global);
}
} // namespace

void Shader::WarmupAllShaders()
{
    const uint64_t start = GetMonotonicTicks();
    WarmupFrame frame;
    if (!frame.IsValid())
        return;
    dynamic_array<Object*> shaders(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Shader>(), shaders, true);
    std::set<const Velmar::Pass*> seenPasses;
    std::set<const Velmar::Program*> seenPrograms;
    int32_t shaderCount = 0;
    int32_t combinations = 0;
    for (Object* object : shaders)
    {
        Shader& shader = *static_cast<Shader*>(object);
        Velmar::Shader* runtime = shader.GetRuntimeShader();
        if (runtime == nullptr)
            continue;
        ++shaderCount;
        GlobalShaderState state;
        CopyGlobalState(state);
        for (Velmar::SubShader* subShader : runtime->subShaders)
            for (Velmar::Pass* pass : subShader->passes)
            {
                if (pass->type != Velmar::kPassNormal || !seenPasses.insert(pass).second)
                    continue;
                Velmar::Program* vertex = pass->state.GetProgram(1);
                Velmar::Program* fragment = pass->state.GetProgram(2);
                Velmar::Program* program = fragment;
                if (vertex != nullptr &&
                    (fragment == nullptr || vertex->GetSubProgramCount() > fragment->GetSubProgramCount()))
                    program = vertex;
                if (program == nullptr)
                {
                    ++combinations;
                    continue;
                }
                if (!seenPrograms.insert(program).second)
                    continue;
                for (size_t i = 0; i < program->GetSubProgramCount(); ++i)
                    if (WarmVariant(frame, state, shader, *pass, program->GetSubProgramAt(i)->keywords))
                        ++combinations;
            }
    }
    const double seconds = double(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-9;
    PrintConsole("Shader warmup: %i shaders %i combinations %.3fs\n", shaderCount, combinations, seconds);
}

int32_t WarmupShaderVariantCollection(ShaderVariantCollection& collection)
{
    if (collection.m_IsWarmedUp)
        return 0;
    collection.m_IsWarmedUp = true;
    if (collection.m_Shaders.empty())
        return 0;
    WarmupFrame frame;
    if (!frame.IsValid())
        return 0;
    GlobalShaderState state;
    CopyGlobalState(state);
    int32_t drawn = 0;
    for (const auto& [reference, info] : collection.m_Shaders)
    {
        Shader* shader = reference.Resolve();
        Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr)
            continue;
        for (const ShaderVariantCollection::Variant& variant : info.variants)
        {
            if (variant.passType < 0 || variant.passType > 12)
                continue;
            Velmar::Pass* found = nullptr;
            for (Velmar::SubShader* subShader : runtime->subShaders)
            {
                if (subShader->lod > Velmar::GetGlobalMaximumLOD())
                    continue;
                for (Velmar::Pass* pass : subShader->passes)
                    if (pass->lightMode == variant.passType)
                    {
                        found = pass;
                        break;
                    }
                if (found != nullptr)
                    break;
            }
            if (found != nullptr && found->type == Velmar::kPassNormal &&
                WarmVariant(frame, state, *shader, *found, variant.keywordSet))
                ++drawn;
        }
    }
    return drawn;
}
