// A script's view of materials: creation, property round trips by name and id, keywords, tags,
// passes and the errors of destroyed materials and bad passes.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Shader.h"
#include "Tests/Support/StoredRecords.h"
#include "scriptrt/String.h"

using scriptrt::Ref;
namespace Q = QuellinEngine;

namespace
{
::Shader* MakeTintShader()
{
    SerializedShader parsed;
    parsed.m_Name = "Test/Tint";
    for (const char* name : {"_Color", "_MainTex", "_Glossiness"})
    {
        SerializedProperty property;
        property.m_Name = name;
        property.m_Type = name[1] == 'C'   ? kSerializedPropertyColor
                          : name[1] == 'M' ? kSerializedPropertyTexture
                                           : kSerializedPropertyFloat;
        parsed.m_PropInfo.m_Props.push_back(property);
    }
    parsed.m_SubShaders.resize(1);
    SerializedPass pass;
    pass.m_State.m_Name = "P";
    pass.m_ProgramMask = 6;
    SerializedSubProgram variant;
    variant.m_GpuProgramType = 4;
    variant.code = {'x'};
    pass.programs[1].m_SubPrograms.push_back(variant);
    pass.programs[2].m_SubPrograms.push_back(variant);
    parsed.m_SubShaders[0].m_Passes.push_back(pass);
    parsed.m_SubShaders[0].m_Tags.Set("RenderType", "Opaque");
    ::Shader* source = NewObject<::Shader>();
    *source->GetParsedForm() = parsed;
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    Object::Destroy(source);
    ::Shader* shader = NewObject<::Shader>();
    ReadBytes(*shader, bytes, false);
    shader->AfterDataRead();
    shader->AwakeAfterLoad(0);
    return shader;
}

class MaterialBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Owned = GetGlobalShaderState() == nullptr;
        if (m_Owned)
            GlobalShaderState::Create();
        shader = MakeTintShader();
        script = Ref<Q::Shader>(static_cast<Q::Shader*>(WrapperOf(shader)));
    }
    void TearDown() override
    {
        script = nullptr;
        Object::Destroy(shader);
        if (m_Owned)
            GlobalShaderState::Destroy();
    }
    static ::Material* Native(const Ref<Q::Material>& material)
    {
        return dynamic_cast<::Material*>(ScriptingObjectGetCachedPtr(Engine(material.get())));
    }
    ::Shader* shader = nullptr;
    Ref<Q::Shader> script;
    bool m_Owned = false;
};
} // namespace

TEST_F(MaterialBindings, PropertiesRoundTripByNameAndId)
{
    Ref<Q::Material> material = Q::Material::New(script);
    ASSERT_NE(Native(material), nullptr);
    EXPECT_EQ(Native(material)->GetShaderPPtr().GetInstanceID(), shader->GetInstanceID());

    material->set_color(Q::Color(0.1f, 0.2f, 0.3f, 0.4f));
    const Q::Color color = material->GetColor(Q::Shader::PropertyToID("_Color"_s));
    EXPECT_FLOAT_EQ(color.g, 0.2f);
    EXPECT_FLOAT_EQ(color.a, 0.4f);
    material->SetVector("_Color"_s, Q::Vector4(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(material->GetColor("_Color"_s).b, 3.0f);
    EXPECT_FLOAT_EQ(material->GetVector("_Color"_s).w, 4.0f);

    material->SetInt("_Glossiness"_s, 3);
    EXPECT_FLOAT_EQ(material->GetFloat("_Glossiness"_s), 3.0f);
    material->SetFloat(Q::Shader::PropertyToID("_Glossiness"_s), 0.5f);
    EXPECT_FLOAT_EQ(material->GetFloat("_Glossiness"_s), 0.5f);
    EXPECT_TRUE(material->HasProperty("_Glossiness"_s));
    EXPECT_FALSE(material->HasProperty("_Nothing"_s));

    // Offset and scale are two halves of one record.
    material->set_mainTextureScale(Q::Vector2(2, 3));
    material->set_mainTextureOffset(Q::Vector2(0.25f, 0.5f));
    EXPECT_FLOAT_EQ(material->get_mainTextureScale().y, 3.0f);
    EXPECT_FLOAT_EQ(material->get_mainTextureOffset().x, 0.25f);
    material->SetTextureScale("_MainTex"_s, Q::Vector2(4, 4));
    EXPECT_FLOAT_EQ(material->GetTextureOffset("_MainTex"_s).y, 0.5f);
    EXPECT_EQ(material->get_mainTexture(), nullptr);

    material->EnableKeyword("TINT_B"_s);
    material->EnableKeyword("TINT_A"_s);
    EXPECT_EQ(Native(material)->GetShaderKeywordString(), "TINT_A TINT_B");
    material->DisableKeyword("TINT_B"_s);
    EXPECT_EQ(Native(material)->GetShaderKeywordString(), "TINT_A");
    EXPECT_EQ(ManagedText(material->GetTag("RenderType"_s, false).get()), "Opaque");
    EXPECT_EQ(ManagedText(material->GetTag("Missing"_s, true).get()), "");
    EXPECT_EQ(material->get_shader(), script);
    EXPECT_EQ(material->get_passCount(), 1);

    Ref<Q::Material> copy = Q::Material::New(material);
    EXPECT_FLOAT_EQ(copy->GetFloat("_Glossiness"_s), 0.5f);
    EXPECT_EQ(Native(copy)->GetShaderKeywordString(), "TINT_A");
    Object::Destroy(Native(copy));
    Object::Destroy(Native(material));
}

TEST_F(MaterialBindings, ErrorsOfBadPassesTextsAndDestroyedMaterials)
{
    Ref<Q::Material> material = Q::Material::New(script);
    Native(material)->SetName("Hull");
    {
        LogRecorder log;
        EXPECT_FALSE(material->SetPass(-1));
        EXPECT_FALSE(material->SetPass(1));
        EXPECT_EQ(log.Count(kLogTypeError, "Trying to access pass 1, but material 'Hull' subshader (0) has only 1 "
                                           "valid passes."),
                  1u);
        EXPECT_EQ(log.Count(kLogTypeError, "Trying to access pass -1"), 1u);
    }
    {
        LogRecorder log;
        Ref<Q::Material> fromText = Q::Material::New("Shader \"X\" {}"_s);
        EXPECT_EQ(log.Count(kLogTypeError, "Trying to create a material from string - this is no longer supported."),
                  1u);
        ASSERT_NE(Native(fromText), nullptr);
        Object::Destroy(Native(fromText));
    }
    EXPECT_EQ(RaisedBy([] { Q::Material::New(Ref<Q::Shader>()); }), "System.NullReferenceException: (null)");
    Object::Destroy(Native(material));
    EXPECT_EQ(RaisedBy([&] { material->SetFloat("_Glossiness"_s, 1.0f); }).rfind("System.NullReferenceException", 0),
              0u);
}
