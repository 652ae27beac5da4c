#pragma once
// GLSL ES 3.00 into GLSL ES 1.00, one stage at a time, for the OpenGL ES 2 programs the content
// builder writes beside the ES 3 ones. The input is a stage text after the preprocessor (no
// conditionals or macros left, every sampler's type known from its declaration):
//
//     GlslEs2Translation es2 = TranslateToGlslEs2(preprocessedFragment, kGlslEs2Fragment);
//     if (!es2.refusal.empty()) ...   // what ES 2 cannot express, e.g. "texelFetch"
//
// `in`/`out` become `attribute`/`varying`, the fragment output `gl_FragColor` (several outputs
// `gl_FragData[n]` with GL_EXT_draw_buffers), texture reads the ES 2 functions of the sampler's
// type, and the extensions the result then needs are required in its header. A texture's size
// at level 0 reads the texel-size vector the engine sets beside every texture property.

#include <string>
#include <vector>

enum GlslEs2Stage
{
    kGlslEs2Vertex,
    kGlslEs2Fragment,
};

struct GlslEs2Translation
{
    std::string text;                    // "#version 100", the extension lines, the body
    std::vector<std::string> extensions; // required, in the order first needed
    std::string refusal;                 // empty when translated; `text` is empty otherwise
};

GlslEs2Translation TranslateToGlslEs2(const std::string& es3, GlslEs2Stage stage);
