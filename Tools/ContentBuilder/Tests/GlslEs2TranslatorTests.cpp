#include "Tools/ContentBuilder/Shaders/GlslEs2Translator.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* name;
    GlslEs2Stage stage;
    const char* es3;
    const char* es2; // the whole translation
};

TEST(GlslEs2Translator, SnippetsBecomeGlslEs1)
{
    const Case cases[] = {
        {"vertex inputs and outputs", kGlslEs2Vertex,
         "#version 300 es\nlayout(location = 0) in highp vec4 _glesVertex;\nout lowp vec4 vColor;\n"
         "void f(in float a, out float b) { b = a; }\n",
         "#version 100\n\n attribute highp vec4 _glesVertex;\nvarying lowp vec4 vColor;\n"
         "void f(in float a, out float b) { b = a; }\n"},
        {"one fragment output", kGlslEs2Fragment,
         "precision mediump float;\nin lowp vec4 vColor;\nout lowp vec4 fragColor;\n"
         "void main() { fragColor = vColor; }\n",
         "#version 100\nprecision mediump float;\nvarying lowp vec4 vColor;\n\nvoid main() { gl_FragColor = vColor; "
         "}\n"},
        {"several outputs by location", kGlslEs2Fragment,
         "layout(location = 1) out lowp vec4 b;\nlayout(location = 0) out lowp vec4 a;\n"
         "void main() { a = vec4(0.0); b = vec4(1.0); }\n",
         "#version 100\n#extension GL_EXT_draw_buffers : require\n \n \n"
         "void main() { gl_FragData[0] = vec4(0.0); gl_FragData[1] = vec4(1.0); }\n"},
        {"texture reads by sampler type", kGlslEs2Fragment,
         "uniform sampler2D t; uniform samplerCube c;\nvoid main() { texture(t, vec2(0.0)); texture(c, vec3(1.0)); "
         "textureProj(t, vec3(1.0)); }\n",
         "#version 100\nuniform sampler2D t; uniform samplerCube c;\nvoid main() { texture2D(t, vec2(0.0)); "
         "textureCube(c, vec3(1.0)); texture2DProj(t, vec3(1.0)); }\n"},
        {"explicit levels: core in vertex programs", kGlslEs2Vertex,
         "uniform sampler2D t;\nvoid main() { textureLod(t, vec2(0.0), 2.0); }\n",
         "#version 100\nuniform sampler2D t;\nvoid main() { texture2DLod(t, vec2(0.0), 2.0); }\n"},
        {"explicit levels: an extension in fragment programs", kGlslEs2Fragment,
         "uniform samplerCube c;\nvoid main() { textureLod(c, vec3(0.0), 2.0); }\n",
         "#version 100\n#extension GL_EXT_shader_texture_lod : require\nuniform samplerCube c;\n"
         "void main() { textureCubeLodEXT(c, vec3(0.0), 2.0); }\n"},
        {"3D textures", kGlslEs2Fragment, "uniform highp sampler3D v;\nvoid main() { texture(v, vec3(0.0)); }\n",
         "#version 100\n#extension GL_OES_texture_3D : require\nuniform highp sampler3D v;\n"
         "void main() { texture3D(v, vec3(0.0)); }\n"},
        {"derivatives and depth output", kGlslEs2Fragment, "void main() { gl_FragDepth = dFdx(1.0); }\n",
         "#version 100\n#extension GL_EXT_frag_depth : require\n#extension GL_OES_standard_derivatives : require\n"
         "void main() { gl_FragDepthEXT = dFdx(1.0); }\n"},
        {"a texture's size from its texel-size vector", kGlslEs2Fragment,
         "uniform sampler2D t;\nvoid main() { float w = float(textureSize(t, 0).x); }\n",
         "#version 100\nuniform highp vec4 t_TexelSize;\nuniform sampler2D t;\n"
         "void main() { float w = float(ivec2(t_TexelSize.zw).x); }\n"},
        {"shadow maps compared by a helper", kGlslEs2Fragment,
         "precision highp float;\nuniform highp sampler2DShadow s;\nvoid main() { float l = texture(s, vec3(0.5)); }\n",
         "#version 100\nprecision highp float;\nhighp float quellin_es2_shadow2D(highp sampler2D s, highp vec3 c) { "
         "return step(c.z, texture2D(s, c.xy).r); }\n\nuniform highp sampler2D s;\n"
         "void main() { float l = quellin_es2_shadow2D(s, vec3(0.5)); }\n"},
        {"mix() with a boolean selector", kGlslEs2Vertex,
         "vec3 f(vec3 a, vec3 b) { return mix(a, b, lessThan(a, b)); }\nvec3 g(vec3 a) { return mix(a, a, 0.5); }\n",
         nullptr},
        {"a variable named like an ES 3 function", kGlslEs2Vertex, "float f(float inverse) { return inverse; }\n",
         "#version 100\nfloat f(float inverse) { return inverse; }\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const GlslEs2Translation result = TranslateToGlslEs2(c.es3, c.stage);
        EXPECT_EQ(result.refusal, "");
        if (c.es2 != nullptr)
            EXPECT_EQ(result.text, c.es2);
        else
        {
            EXPECT_NE(result.text.find("return quellin_es2_select(a, b, lessThan(a, b));"), std::string::npos)
                << result.text;
            EXPECT_NE(result.text.find("return mix(a, a, 0.5);"), std::string::npos) << result.text;
        }
    }
}

TEST(GlslEs2Translator, WhatEs2CannotExpressIsRefusedWithTheReason)
{
    const Case cases[] = {
        {"texelFetch", kGlslEs2Fragment, "uniform sampler2D t;\nvoid main() { texelFetch(t, ivec2(0), 0); }\n",
         "texelFetch"},
        {"bit operations", kGlslEs2Fragment, "void main() { ivec2 p = ivec2(1) & 3; }\n", "integer bit operations"},
        {"shifts", kGlslEs2Vertex, "void main() { int a = 1 << 2; }\n", "integer bit operations"},
        {"remainders", kGlslEs2Vertex, "void main() { int a = 5 % 2; }\n", "the % operator"},
        {"array constructors", kGlslEs2Fragment, "void main() { float a[2] = float[2](0.0, 1.0); }\n",
         "array constructors"},
        {"unsigned integers", kGlslEs2Vertex, "void main() { uint a = 1u; }\n", "unsigned integers"},
        {"flat interpolation", kGlslEs2Vertex, "flat out highp int v;\n", "flat interpolation"},
        {"uniform blocks", kGlslEs2Vertex, "uniform Globals { vec4 a; };\n", "uniform blocks"},
        {"switch", kGlslEs2Vertex, "void main() { switch (1) { default: break; } }\n", "switch statements"},
        {"a texture's size at another level", kGlslEs2Fragment,
         "uniform sampler2D t;\nvoid main() { textureSize(t, 1); }\n",
         "textureSize() other than of a 2D or cube texture at level 0"},
        {"a sampler of unknown type", kGlslEs2Fragment, "void main() { texture(t, vec2(0.0)); }\n",
         "texture() on 't', a sampler whose type is not known"},
        {"a non-vec4 fragment output", kGlslEs2Fragment, "out highp float depth;\nvoid main() { depth = 0.0; }\n",
         "a fragment output that is not a plain vec4"},
        {"inverse()", kGlslEs2Vertex, "mat4 f(mat4 m) { return inverse(m); }\n", "inverse()"},
        {"a 3D texture at an explicit level in a fragment program", kGlslEs2Fragment,
         "uniform highp sampler3D v;\nvoid main() { textureLod(v, vec3(0.0), 1.0); }\n",
         "textureLod() on a sampler3D in a fragment program"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const GlslEs2Translation result = TranslateToGlslEs2(c.es3, c.stage);
        EXPECT_EQ(result.refusal, c.es2);
        EXPECT_EQ(result.text, "");
    }
}
} // namespace
