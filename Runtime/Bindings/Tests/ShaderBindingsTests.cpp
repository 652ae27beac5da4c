// A script's view of shaders: finding one by name, property ids, and the engine-wide values and
// keywords its global setters write.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Texture2D.h"
#include "scriptrt/String.h"

using scriptrt::Ref;
namespace Q = QuellinEngine;

namespace
{
class ShaderBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Owned = GetGlobalShaderState() == nullptr;
        if (m_Owned)
            GlobalShaderState::Create();
    }
    void TearDown() override
    {
        if (m_Owned)
            GlobalShaderState::Destroy();
    }
    static const ShaderPropertySheet& Globals() { return GetGlobalShaderState()->properties; }
    static int32_t Find(int32_t id, ShaderPropertySheet::PropertyType type)
    {
        FastPropertyName name;
        name.index = id;
        return Globals().FindProperty(name, type);
    }
    bool m_Owned = false;
};
} // namespace

TEST_F(ShaderBindings, PropertyIdsAreStableAndNullGivesMinusOne)
{
    const int32_t a = Q::Shader::PropertyToID("_SeaColor"_s);
    EXPECT_GE(a, 0);
    EXPECT_EQ(Q::Shader::PropertyToID("_SeaColor"_s), a);
    EXPECT_NE(Q::Shader::PropertyToID("_SkyColor"_s), a);
    EXPECT_EQ(Q::Shader::PropertyToID(nullptr), -1);
}

TEST_F(ShaderBindings, GlobalSettersByNameAndIdAddressTheSameProperty)
{
    Q::Shader::SetGlobalFloat("_Swell"_s, 0.5f);
    const int32_t swell = Q::Shader::PropertyToID("_Swell"_s);
    Q::Shader::SetGlobalFloat(swell, 0.75f);
    const int32_t index = Find(swell, ShaderPropertySheet::kFloatType);
    ASSERT_GE(index, 0);
    EXPECT_FLOAT_EQ(Globals().GetFloat(index), 0.75f);

    // A colour travels as its four components in r, g, b, a order.
    Q::Shader::SetGlobalColor("_Haze"_s, Q::Color(0.1f, 0.2f, 0.3f, 0.4f));
    const int32_t haze = Find(Q::Shader::PropertyToID("_Haze"_s), ShaderPropertySheet::kVectorType);
    ASSERT_GE(haze, 0);
    const Vector4f stored = Globals().GetVector(haze);
    EXPECT_FLOAT_EQ(stored.x, 0.1f);
    EXPECT_FLOAT_EQ(stored.w, 0.4f);

    // Textures: null is accepted; a texture stores its identifier.
    Q::Shader::SetGlobalTexture("_Foam"_s, nullptr);
    EXPECT_GE(Find(Q::Shader::PropertyToID("_Foam"_s), ShaderPropertySheet::kTextureType), 0);
    Ref<Q::Texture2D> texture = Q::Texture2D::New(4, 4, Q::TextureFormat::RGBA32, false);
    Q::Shader::SetGlobalTexture("_Foam"_s, texture);
    ::Texture2D* native = dynamic_cast<::Texture2D*>(ScriptingObjectGetCachedPtr(Engine(texture.get())));
    ASSERT_NE(native, nullptr);
    ShaderTextureInfo info;
    native->GetShaderTextureInfo(info);
    const int32_t foam = Find(Q::Shader::PropertyToID("_Foam"_s), ShaderPropertySheet::kTextureType);
    EXPECT_EQ(Globals().GetTextureRecord(foam).textureID, int32_t(info.textureID));
    Object::Destroy(native);
}

TEST_F(ShaderBindings, EnableKeywordSetsTheGlobalBit)
{
    Q::Shader::EnableKeyword("HARBOUR_NIGHT"_s);
    EXPECT_TRUE(GlobalShaders::IsKeywordEnabled("HARBOUR_NIGHT"));
    EXPECT_FALSE(GlobalShaders::IsKeywordEnabled("HARBOUR_DAY"));
    GlobalShaders::DisableKeyword("HARBOUR_NIGHT");
}

TEST_F(ShaderBindings, FindLooksUpLoadedShadersByName)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetName("Quellin/Hull");
    Ref<Q::Shader> found = Q::Shader::Find("Quellin/Hull"_s);
    ASSERT_NE(found.get(), nullptr);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(Engine(found.get())), shader);
    EXPECT_EQ(found->get_isSupported(), shader->IsSupported());
    found->set_maximumLOD(200); // no runtime form yet: nothing to change, no crash
    EXPECT_EQ(Q::Shader::Find("Quellin/Keel"_s).get(), nullptr);
    EXPECT_EQ(Q::Shader::Find(nullptr).get(), nullptr);

    Object::Destroy(shader);
    EXPECT_NE(RaisedBy([&] { found->get_isSupported(); }).find("NullReferenceException"), std::string::npos);
}
