#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

namespace
{
bool UniformsHold(uint32_t bones)
{
    return int64_t(bones) < (int64_t(GetGlesCaps().maxVertexUniformComponents) / 4 - 10) / 3;
}

bool UniformBlockHolds(uint32_t bones)
{
    const GlesCaps& gles = GetGlesCaps();
    return gles.hasUniformBuffer && int64_t(gles.maxUniformBlockSize) / 48 >= int64_t(bones);
}

// ---- The three methods ------------------------------------------------------------------------

class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kUniform) {}
    float* Reserve(GlesApi&, uint32_t floats) override
    {
        if (m_Floats.size() != floats)
            m_Floats.resize(floats);
        return m_Floats.data();
    }
    void Commit(GlesApi&) override {}
    void Bind(GlesApi& api, int32_t location) override
    {
        api.gl.glUniform4fv(location, GLsizei(m_Floats.size() / 4), m_Floats.data());
    }
    void AfterDraw(GlesApi&, int32_t) override {}
    bool CanHandle(uint32_t bones) const override { return UniformsHold(bones); }

private:
    std::vector<float> m_Floats;
};

class UniformBufferTFMethod : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(kUniformBuffer) {}
    float* Reserve(GlesApi&, uint32_t floats) override
    {
        const int32_t bytes = int32_t(floats * 4);
        // A buffer the GPU may still read is not written again: a fresh one from the pool.
        if (m_Buffer == nullptr || m_Buffer->IsInUse() || m_Buffer->GetSize() < bytes)
        {
            if (m_Buffer != nullptr)
                m_Buffer->Release();
            m_Buffer = GetBufferManagerGLES().AcquireBuffer(bytes, kGlesUsageConstant, false);
        }
        m_Bytes = bytes;
        return static_cast<float*>(m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    }
    void Commit(GlesApi&) override
    {
        m_Buffer->Unmap();
        m_Buffer->RecordWrite();
    }
    void Bind(GlesApi& api, int32_t) override { api.BindUniformBuffer(0, m_Buffer->GetName()); }
    void AfterDraw(GlesApi&, int32_t) override { m_Buffer->RecordUse(); }
    bool CanHandle(uint32_t bones) const override { return UniformBlockHolds(bones); }
    void Release(GlesApi&) override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        m_Buffer = nullptr;
    }

private:
    DataBufferGLES* m_Buffer = nullptr;
    int32_t m_Bytes = 0;
};

class TextureTFMethod : public TFMethod
{
public:
    TextureTFMethod() : TFMethod(kTexture) {}
    float* Reserve(GlesApi& api, uint32_t floats) override
    {
        if (m_Textures[0] == 0)
            for (uint32_t& name : m_Textures)
                name = api.GenTexture();
        m_Bones = floats / 12;
        if (m_Floats.size() < floats)
            m_Floats.resize(floats);
        return m_Floats.data();
    }
    void Commit(GlesApi& api) override
    {
        uint32_t& name = m_Textures[m_Current];
        api.BindTexture(0, name, 2);
        if (m_Rows[m_Current] < m_Bones)
        {
            // A texture of 3 x bones RGBA float texels; sampled exactly, so no filtering.
            api.DeleteTexture(name);
            name = api.GenTexture();
            api.BindTexture(0, name, 2);
            api.gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, 3, GLsizei(m_Bones));
            api.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            api.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            m_Rows[m_Current] = m_Bones;
        }
        api.gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, GLsizei(m_Bones), GL_RGBA, GL_FLOAT, m_Floats.data());
    }
    void Bind(GlesApi& api, int32_t) override { api.BindTexture(0, m_Textures[m_Current], 2); }
    void AfterDraw(GlesApi& api, int32_t) override
    {
        api.BindTexture(0, 0, 2);
        // Three textures in turn: an upload never waits for one the GPU may still read.
        m_Current = (m_Current + 1) % 3;
    }
    bool CanHandle(uint32_t bones) const override { return GetGraphicsCaps().maxTextureSize >= int32_t(bones); }
    void Release(GlesApi& api) override
    {
        for (uint32_t& name : m_Textures)
            if (name != 0)
                api.DeleteTexture(name);
    }

private:
    std::vector<float> m_Floats;
    uint32_t m_Textures[3] = {};
    uint32_t m_Rows[3] = {};
    uint32_t m_Current = 0;
    uint32_t m_Bones = 0;
};

GlesApi* CurrentApi()
{
    return GetCurrentGlesApi();
}
} // namespace

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    if (method != nullptr && CurrentApi() != nullptr)
        method->Release(*CurrentApi());
}

std::unique_ptr<TFMethod> ChooseTFMethod(uint32_t capacity)
{
    if (UniformsHold(capacity))
        return std::make_unique<UniformTFMethod>();
    if (UniformBlockHolds(capacity))
        return std::make_unique<UniformBufferTFMethod>();
    return std::make_unique<TextureTFMethod>();
}

void UpdateTransformFeedbackPose(GlesApi& api, TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* bones,
                                 uint32_t count)
{
    const uint32_t capacity = (count + 7) / 8 * 8;
    if (capacity != pose.capacity && pose.method != nullptr && !pose.method->CanHandle(capacity))
    {
        pose.method->Release(api);
        pose.method.reset();
    }
    pose.capacity = capacity;
    if (pose.method == nullptr)
        pose.method = ChooseTFMethod(capacity);
    float* out = pose.method->Reserve(api, capacity * 12);
    if (out == nullptr)
        return;
    std::fill(out, out + size_t(capacity) * 12, 0.0f);
    for (uint32_t b = 0; b < count && bones != nullptr; ++b)
        for (int r = 0; r < 3; ++r)
        {
            const float* m = bones[b].m_Data;
            float* row = out + b * 12 + r * 4;
            row[0] = m[r];
            row[1] = m[4 + r];
            row[2] = m[8 + r];
            row[3] = m[12 + r];
        }
    pose.method->Commit(api);
}

uint64_t TransformFeedbackProgramKey(uint32_t bonesPerVertex, uint32_t channelFlags, uint32_t capacity, int32_t kind)
{
    return uint64_t(bonesPerVertex) * 65536 + channelFlags + uint64_t(capacity) * 33554432 + uint64_t(kind) * 524288;
}

std::string TransformFeedbackFragmentShaderText(int32_t level)
{
    const bool es = IsGlesLevelES(level);
    std::string text = std::string("#version ") + (es ? "300 es" : "150") + "\n\n";
    if (es)
        text += "precision lowp float;\n";
    text += "out vec4 outcol;\n";
    text += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return text;
}

std::string TransformFeedbackVertexShaderText(int32_t level, uint32_t capacity, uint32_t bones, uint32_t flags,
                                              int32_t kind)
{
    const bool es = IsGlesLevelES(level);
    const char* qualifier = es ? " highp " : " ";
    std::string t = std::string("#version ") + (es ? "300 es\n" : "150\n") + "\n";
    if (!es)
        t += "#extension GL_ARB_explicit_attrib_location : enable\n";
    t += "const int max_bone_count = " + std::to_string(capacity) + ";\nconst" + qualifier +
         "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst" + qualifier +
         "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=" + "0" + ") in vec3 in_vertex;\n";
    int32_t location = 1;
    auto input = [&](const char* declaration) { t += "layout(location=" + std::to_string(location++) + declaration; };
    if ((flags & kGpuSkinNormal) != 0)
        input(") in vec3 in_normal;\n");
    if (bones == 2)
    {
        input(") in ivec2 in_boneIndices;\n");
        input(") in vec2  in_boneWeights;\n");
    }
    else if (bones == 4)
    {
        input(") in ivec4 in_boneIndices;\n");
        input(") in vec4  in_boneWeights;\n");
    }
    else
        input(") in int in_boneIndices;\n");
    if ((flags & kGpuSkinTangent) != 0)
        input(") in vec4 in_tangent;\n");
    t += "out vec3 out_pos;\n";
    if ((flags & kGpuSkinNormal) != 0)
        t += "out vec3 out_normal;\n";
    if ((flags & kGpuSkinTangent) != 0)
        t += "out vec4 out_tangent;\n";
    t += "\n";
    if (kind == TFMethod::kUniform)
        t += "uniform vec4 bones[max_bone_count*3];\n";
    else if (kind == TFMethod::kUniformBuffer)
        t += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (es)
        // A sampler without a qualifier is lowp in ES vertex shaders: bone matrices would come
        // back in half precision.
        t += "uniform highp sampler2D bones;\n";
    else
        t += "uniform sampler2D bones;\n";
    t += "#define GET_MATRIX(idx) ";
    if (kind == TFMethod::kUniform)
        t += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    else if (kind == TFMethod::kUniformBuffer)
        t += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else
        t += "mat4("
             "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    t += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bones == 2 || bones == 4)
    {
        t += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        const char* components = "xyzw";
        for (uint32_t k = 1; k < bones; ++k)
        {
            const std::string index = std::to_string(k);
            t += "\tif(in_boneWeights[" + index + "] > 0.0)\n";
            t += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices." + std::string(1, components[k]) +
                 ") * in_boneWeights[" + index + "] ;\n ";
        }
    }
    else
        t += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    t += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    if ((flags & kGpuSkinNormal) != 0)
        t += "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    if ((flags & kGpuSkinTangent) != 0)
        t += "\tout_tangent = vec4( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    t += "}\n";
    return t;
}

std::vector<const char*> TransformFeedbackVaryings(uint32_t flags)
{
    std::vector<const char*> names;
    if ((flags & kGpuSkinPosition) != 0)
        names.push_back("out_pos");
    if ((flags & kGpuSkinNormal) != 0)
        names.push_back("out_normal");
    if ((flags & kGpuSkinTangent) != 0)
        names.push_back("out_tangent");
    return names;
}

uint32_t TransformFeedbackOutputStride(uint32_t flags)
{
    return ((flags & kGpuSkinPosition) != 0 ? 12 : 0) + ((flags & kGpuSkinNormal) != 0 ? 12 : 0) +
           ((flags & kGpuSkinTangent) != 0 ? 16 : 0);
}

// ---- Programs and passes ----------------------------------------------------------------------

const TransformFeedbackSkinning::Program* TransformFeedbackSkinning::FindOrBuild(GlesApi& api, const Job& job)
{
    const int32_t kind = job.pose->method->GetKind();
    const uint64_t key = TransformFeedbackProgramKey(job.bonesPerVertex, job.channelFlags, job.pose->capacity, kind);
    auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return &found->second;
    const int32_t level = api.GetLevel();
    if (m_FragmentShader == 0)
    {
        const std::string text = TransformFeedbackFragmentShaderText(level);
        m_FragmentShader = api.CreateShader(4, text.c_str()); // stage 4: fragment
        if (!api.CheckShader(m_FragmentShader))
        {
            PrintConsole("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            api.DeleteShader(m_FragmentShader);
            m_FragmentShader = 0;
            return nullptr;
        }
    }
    const std::string text =
        TransformFeedbackVertexShaderText(level, job.pose->capacity, job.bonesPerVertex, job.channelFlags, kind);
    uint32_t vertex = api.CreateShader(0, text.c_str()); // stage 0: vertex
    if (!api.CheckShader(vertex))
    {
        PrintConsole("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        api.DeleteShader(vertex);
        return nullptr;
    }
    uint32_t program = api.CreateProgram();
    api.gl.glAttachShader(program, vertex);
    api.gl.glAttachShader(program, m_FragmentShader);
    const std::vector<const char*> varyings = TransformFeedbackVaryings(job.channelFlags);
    api.gl.glTransformFeedbackVaryings(program, GLsizei(varyings.size()), varyings.data(), GL_INTERLEAVED_ATTRIBS);
    api.LinkProgram(program);
    if (!api.CheckProgram(program))
    {
        PrintConsole("ERROR: Unable to link Transform Feedback shader!\n");
        api.DeleteProgram(program);
        api.DeleteShader(vertex);
        return nullptr;
    }
    int32_t location = -1;
    if (kind == TFMethod::kUniformBuffer)
    {
        location = int32_t(api.gl.glGetUniformBlockIndex(program, "MtxBlock"));
        api.gl.glUniformBlockBinding(program, GLuint(location), 0);
    }
    else
    {
        location = api.gl.glGetUniformLocation(program, "bones");
        if (kind == TFMethod::kTexture)
        {
            api.UseProgram(program, false);
            api.gl.glUniform1i(location, 0);
        }
    }
    return &m_Programs.emplace(key, Program{program, vertex, location}).first->second;
}

bool TransformFeedbackSkinning::Queue(GlesApi& api, const Job& job)
{
    if (job.pose == nullptr || job.pose->method == nullptr || job.source == nullptr || job.skin == nullptr ||
        job.destination == nullptr || job.source->data == nullptr || job.skin->data == nullptr ||
        (job.bonesPerVertex != 1 && job.bonesPerVertex != 2 && job.bonesPerVertex != 4) ||
        (job.channelFlags & kGpuSkinPosition) == 0)
        return false;
    const Program* program = FindOrBuild(api, job);
    if (program == nullptr)
        return false;
    m_Jobs.emplace(program->program, job);
    return true;
}

void TransformFeedbackSkinning::Run(GlesApi& api, const EnsureBuffer& ensure)
{
    if (m_Jobs.empty())
        return;
    api.Enable(kGlesCapRasterizerDiscard);
    ++m_DiscardSections;
    const GlesCaps& gles = GetGlesCaps();
    for (auto& [name, job] : m_Jobs)
    {
        const uint32_t stride = TransformFeedbackOutputStride(job.channelFlags);
        ensure(*job.destination, stride * job.vertexCount);
        if (job.destination->data == nullptr)
            continue;
        // The buffer's storage must exist before the GPU writes into it.
        job.destination->data->EnsureSize(int32_t(stride * job.vertexCount));
        api.BindTransformFeedbackBuffer(0, job.destination->data->GetName());
        api.UseProgram(name, false);
        const Program& program = m_Programs.at(TransformFeedbackProgramKey(
            job.bonesPerVertex, job.channelFlags, job.pose->capacity, job.pose->method->GetKind()));
        job.pose->method->Bind(api, program.location);

        // Stream 0 the source vertices, stream 1 the bone weights and indices.
        const uint32_t source = job.source->data->GetName(), skin = job.skin->data->GetName();
        const uint32_t skinStride = job.bonesPerVertex == 4 ? 32 : job.bonesPerVertex == 2 ? 16 : 4;
        const bool normal = (job.channelFlags & kGpuSkinNormal) != 0;
        uint32_t used = 0;
        auto attrib = [&](uint32_t location, uint32_t buffer, uint32_t kind, uint32_t components, uint32_t format,
                          uint32_t attribStride, uintptr_t offset) {
            api.VertexAttribPointer(location, buffer, kind, components, format, attribStride,
                                    reinterpret_cast<const void*>(offset));
            used |= 1u << location;
        };
        uint32_t location = 0;
        attrib(location++, source, 0, 3, 0, job.sourceStride, 0);
        if (normal)
            attrib(location++, source, 0, 3, 0, job.sourceStride, 12);
        const uint32_t indexOffset = job.bonesPerVertex == 4 ? 16 : job.bonesPerVertex == 2 ? 8 : 0;
        attrib(location++, skin, 2, job.bonesPerVertex, 4, skinStride, indexOffset);
        if (job.bonesPerVertex > 1)
            attrib(location++, skin, 0, job.bonesPerVertex, 0, skinStride, 0);
        if ((job.channelFlags & kGpuSkinTangent) != 0)
            attrib(location++, source, 0, 4, 0, job.sourceStride, normal ? 24 : 12);
        const int32_t maxAttribs = std::min<int32_t>(gles.maxVertexAttribs, 16);
        for (int32_t l = 0; l < maxAttribs; ++l)
            if ((used & (1u << l)) == 0)
                api.DisableVertexAttribArray(uint32_t(l));

        api.DrawCapture(5, int32_t(job.vertexCount));
        job.pose->method->AfterDraw(api, program.location);
        job.destination->data->RecordWrite();
        job.source->data->RecordUse();
        job.skin->data->RecordUse();
    }
    m_Jobs.clear();
    api.Disable(kGlesCapRasterizerDiscard);
    if (gles.maxUniformBufferBindings > 0)
        api.BindUniformBuffer(0, 0);
    api.BindTransformFeedbackBuffer(0, 0);
}

void TransformFeedbackSkinning::Clear(GlesApi& api)
{
    m_Jobs.clear();
    if (m_FragmentShader != 0)
        api.DeleteShader(m_FragmentShader);
    m_FragmentShader = 0;
    for (auto& entry : m_Programs)
    {
        api.DeleteProgram(entry.second.program);
        api.DeleteShader(entry.second.vertexShader);
    }
    m_Programs.clear();
}
