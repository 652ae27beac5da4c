#include "Tools/ContentBuilder/Shaders/GlslEs2Translator.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

namespace
{
enum TokenKind
{
    kSpace,
    kDirective, // a whole preprocessor line, without its line break
    kWord,
    kNumber,
    kPunct,
};

struct Token
{
    TokenKind kind;
    std::string text;
};

bool IsWordStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::vector<Token> Tokenize(const std::string& text)
{
    static const char* const kLongPuncts[] = {"<<=", ">>=", "<<", ">>", "&&", "||", "^^", "==", "!=", "<=", ">=",
                                              "+=",  "-=",  "*=", "/=", "%=", "&=", "|=", "^=", "++", "--"};
    std::vector<Token> tokens;
    size_t i = 0;
    bool lineStart = true;
    while (i < text.size())
    {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            size_t end = i;
            while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end])))
            {
                if (text[end] == '\n')
                    lineStart = true;
                ++end;
            }
            tokens.push_back({kSpace, text.substr(i, end - i)});
            i = end;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*'))
        {
            // Comments read as white space (the preprocessor leaves none; hand-written tests may).
            const bool line = text[i + 1] == '/';
            size_t end = line ? text.find('\n', i) : text.find("*/", i + 2);
            end = end == std::string::npos ? text.size() : (line ? end : end + 2);
            tokens.push_back({kSpace, " "});
            i = end;
            continue;
        }
        if (c == '#' && lineStart)
        {
            size_t end = text.find('\n', i);
            end = end == std::string::npos ? text.size() : end;
            tokens.push_back({kDirective, text.substr(i, end - i)});
            i = end;
            continue;
        }
        lineStart = false;
        if (IsWordStart(c))
        {
            size_t end = i;
            while (end < text.size() && IsWordChar(text[end]))
                ++end;
            tokens.push_back({kWord, text.substr(i, end - i)});
            i = end;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))))
        {
            size_t end = i;
            while (end < text.size() &&
                   (IsWordChar(text[end]) || text[end] == '.' ||
                    ((text[end] == '+' || text[end] == '-') && (text[end - 1] == 'e' || text[end - 1] == 'E'))))
                ++end;
            tokens.push_back({kNumber, text.substr(i, end - i)});
            i = end;
            continue;
        }
        size_t length = 1;
        for (const char* punct : kLongPuncts)
            if (text.compare(i, std::strlen(punct), punct) == 0)
            {
                length = std::strlen(punct);
                break;
            }
        tokens.push_back({kPunct, text.substr(i, length)});
        i += length;
    }
    return tokens;
}

// What ES 2 has no word for, with the reason given.
const std::pair<const char*, const char*> kRefusedWords[] = {
    {"texelFetch", "texelFetch"},
    {"texelFetchOffset", "texelFetch"},
    {"textureOffset", "texture reads with an offset"},
    {"textureProjOffset", "texture reads with an offset"},
    {"textureLodOffset", "texture reads with an offset"},
    {"textureGradOffset", "texture reads with an offset"},
    {"textureProjLodOffset", "texture reads with an offset"},
    {"textureProjGradOffset", "texture reads with an offset"},
    {"textureProjGrad", "projected texture reads with gradients"},
    {"floatBitsToInt", "bit casts"},
    {"floatBitsToUint", "bit casts"},
    {"intBitsToFloat", "bit casts"},
    {"uintBitsToFloat", "bit casts"},
    {"packSnorm2x16", "packing functions"},
    {"unpackSnorm2x16", "packing functions"},
    {"packUnorm2x16", "packing functions"},
    {"unpackUnorm2x16", "packing functions"},
    {"packHalf2x16", "packing functions"},
    {"unpackHalf2x16", "packing functions"},
    {"inverse", "inverse()"},
    {"transpose", "transpose()"},
    {"determinant", "determinant()"},
    {"outerProduct", "outerProduct()"},
    {"round", "round()"},
    {"roundEven", "roundEven()"},
    {"trunc", "trunc()"},
    {"isnan", "isnan()"},
    {"isinf", "isinf()"},
    {"sinh", "hyperbolic functions"},
    {"cosh", "hyperbolic functions"},
    {"tanh", "hyperbolic functions"},
    {"asinh", "hyperbolic functions"},
    {"acosh", "hyperbolic functions"},
    {"atanh", "hyperbolic functions"},
    {"modf", "modf()"},
    {"gl_VertexID", "gl_VertexID"},
    {"gl_InstanceID", "gl_InstanceID"},
    {"uint", "unsigned integers"},
    {"uvec2", "unsigned integers"},
    {"uvec3", "unsigned integers"},
    {"uvec4", "unsigned integers"},
    {"switch", "switch statements"},
    {"flat", "flat interpolation"},
    {"mat2x3", "non-square matrices"},
    {"mat2x4", "non-square matrices"},
    {"mat3x2", "non-square matrices"},
    {"mat3x4", "non-square matrices"},
    {"mat4x2", "non-square matrices"},
    {"mat4x3", "non-square matrices"},
    {"sampler2DArray", "array textures"},
    {"sampler2DArrayShadow", "array textures"},
    {"samplerCubeShadow", "cube shadow samplers"},
    {"isampler2D", "integer samplers"},
    {"isampler3D", "integer samplers"},
    {"isamplerCube", "integer samplers"},
    {"isampler2DArray", "integer samplers"},
    {"usampler2D", "integer samplers"},
    {"usampler3D", "integer samplers"},
    {"usamplerCube", "integer samplers"},
    {"usampler2DArray", "integer samplers"},
};

// The reason kRefusedWords gives for `word`, or null. Every word of every stage of every variant
// is asked, so by hash rather than along the list.
const char* RefusalOf(const std::string& word)
{
    static const std::unordered_map<std::string_view, const char*> reasons = [] {
        std::unordered_map<std::string_view, const char*> map;
        for (const auto& refused : kRefusedWords)
            map.emplace(refused.first, refused.second);
        return map;
    }();
    const auto found = reasons.find(word);
    return found != reasons.end() ? found->second : nullptr;
}

const char* const kSamplerTypes[] = {"sampler2D", "samplerCube", "sampler2DShadow", "sampler3D"};

constexpr const char* kTexture3D = "GL_OES_texture_3D";
constexpr const char* kTextureLod = "GL_EXT_shader_texture_lod";
constexpr const char* kDerivatives = "GL_OES_standard_derivatives";
constexpr const char* kFragDepth = "GL_EXT_frag_depth";
constexpr const char* kDrawBuffers = "GL_EXT_draw_buffers";

// A texture read of ES 3 on one sampler type: the ES 2 function and the extension it needs.
struct TextureRead
{
    const char* es3;
    const char* sampler;
    GlslEs2Stage stage;
    const char* es2;
    const char* extension;
};

const TextureRead kTextureReads[] = {
    {"texture", "sampler2D", kGlslEs2Vertex, "texture2D", nullptr},
    {"texture", "sampler2D", kGlslEs2Fragment, "texture2D", nullptr},
    {"texture", "samplerCube", kGlslEs2Vertex, "textureCube", nullptr},
    {"texture", "samplerCube", kGlslEs2Fragment, "textureCube", nullptr},
    {"texture", "sampler2DShadow", kGlslEs2Vertex, "quellin_es2_shadow2D", nullptr},
    {"texture", "sampler2DShadow", kGlslEs2Fragment, "quellin_es2_shadow2D", nullptr},
    {"texture", "sampler3D", kGlslEs2Vertex, "texture3D", kTexture3D},
    {"texture", "sampler3D", kGlslEs2Fragment, "texture3D", kTexture3D},
    {"textureProj", "sampler2D", kGlslEs2Vertex, "texture2DProj", nullptr},
    {"textureProj", "sampler2D", kGlslEs2Fragment, "texture2DProj", nullptr},
    {"textureProj", "sampler2DShadow", kGlslEs2Vertex, "quellin_es2_shadow2DProj", nullptr},
    {"textureProj", "sampler2DShadow", kGlslEs2Fragment, "quellin_es2_shadow2DProj", nullptr},
    {"textureProj", "sampler3D", kGlslEs2Vertex, "texture3DProj", kTexture3D},
    {"textureProj", "sampler3D", kGlslEs2Fragment, "texture3DProj", kTexture3D},
    // Explicit levels are core in vertex programs; fragment programs need the extension.
    {"textureLod", "sampler2D", kGlslEs2Vertex, "texture2DLod", nullptr},
    {"textureLod", "sampler2D", kGlslEs2Fragment, "texture2DLodEXT", kTextureLod},
    {"textureLod", "samplerCube", kGlslEs2Vertex, "textureCubeLod", nullptr},
    {"textureLod", "samplerCube", kGlslEs2Fragment, "textureCubeLodEXT", kTextureLod},
    {"textureLod", "sampler3D", kGlslEs2Vertex, "texture3DLod", kTexture3D},
    {"textureProjLod", "sampler2D", kGlslEs2Vertex, "texture2DProjLod", nullptr},
    {"textureProjLod", "sampler2D", kGlslEs2Fragment, "texture2DProjLodEXT", kTextureLod},
    {"textureGrad", "sampler2D", kGlslEs2Fragment, "texture2DGradEXT", kTextureLod},
    {"textureGrad", "samplerCube", kGlslEs2Fragment, "textureCubeGradEXT", kTextureLod},
};

// The names above that are functions: refused only where called (a variable may be "inverse").
bool IsFunctionName(const std::string& word)
{
    return std::islower(static_cast<unsigned char>(word[0])) && word.find("sampler") == std::string::npos &&
           word.rfind("uint", 0) != 0 && word.rfind("uvec", 0) != 0 && word.rfind("mat", 0) != 0 && word != "switch" &&
           word != "flat";
}

// ES 3's mix() with a boolean selector picks components; ES 2 has none, so a helper does.
const char kSelectHelpers[] =
    "highp float quellin_es2_select(highp float a, highp float b, bool s) { return s ? b : a; }\n"
    "highp vec2 quellin_es2_select(highp vec2 a, highp vec2 b, bvec2 s) { return vec2(s.x ? b.x : a.x, s.y ? b.y : "
    "a.y); }\n"
    "highp vec3 quellin_es2_select(highp vec3 a, highp vec3 b, bvec3 s) { return vec3(s.x ? b.x : a.x, s.y ? b.y : "
    "a.y, s.z ? b.z : a.z); }\n"
    "highp vec4 quellin_es2_select(highp vec4 a, highp vec4 b, bvec4 s) { return vec4(s.x ? b.x : a.x, s.y ? b.y : "
    "a.y, s.z ? b.z : a.z, s.w ? b.w : a.w); }\n";

// A shadow map read as a depth texture, compared here (less-or-equal passes, as the device sets
// the compare for shadow samplers).
const char kShadowHelper[] = "highp float quellin_es2_shadow2D(highp sampler2D s, highp vec3 c) { return step(c.z, "
                             "texture2D(s, c.xy).r); }\n";
const char kShadowProjHelper[] = "highp float quellin_es2_shadow2DProj(highp sampler2D s, highp vec4 c) { return "
                                 "step(c.z / c.w, texture2D(s, c.xy / c.w).r); }\n";

const char* const kBooleanResults[] = {"lessThan", "lessThanEqual", "greaterThan", "greaterThanEqual",
                                       "equal",    "notEqual",      "not",         "bvec2",
                                       "bvec3",    "bvec4",         "true",        "false"};

bool IsTextureReadName(const std::string& word)
{
    return word == "texture" || word == "textureProj" || word == "textureLod" || word == "textureProjLod" ||
           word == "textureGrad";
}

class Translator
{
public:
    Translator(const std::string& text, GlslEs2Stage stage) : m_Tokens(Tokenize(text)), m_Stage(stage) {}

    GlslEs2Translation Run()
    {
        GlslEs2Translation result;
        ComputeDepths();
        CollectSamplers();
        if (m_Stage == kGlslEs2Fragment)
            CollectOutputs();
        std::string body;
        size_t helpersAt = std::string::npos; // where in `body` the helpers may go
        for (size_t i = 0; i < m_Tokens.size() && m_Refusal.empty(); ++i)
        {
            const bool precisionStatement = IsGlobal(i) && Is(i, "precision") && Is(Next(Next(i)), "float");
            body += Translate(i);
            if (precisionStatement && helpersAt == std::string::npos)
            {
                for (++i; i < m_Tokens.size() && !Is(i, ";"); ++i)
                    body += Translate(i);
                body += ";";
                helpersAt = body.size();
            }
        }
        if (!m_Helpers.empty())
        {
            std::string helpers;
            for (const char* helper : m_Helpers)
                helpers += helper;
            // A fragment program's helpers follow its default float precision.
            if (m_Stage == kGlslEs2Vertex)
                body = helpers + body;
            else if (helpersAt == std::string::npos)
                Refuse("a helper function in a fragment program without a default float precision");
            else
                body.insert(helpersAt, "\n" + helpers);
        }
        if (!m_Refusal.empty())
        {
            result.refusal = m_Refusal;
            return result;
        }
        result.text = "#version 100\n";
        for (const std::string& extension : m_Extensions)
            result.text += "#extension " + extension + " : require\n";
        for (const std::string& uniform : m_TexelSizeUniforms)
            result.text += "uniform highp vec4 " + uniform + ";\n";
        result.text += body;
        result.extensions = m_Extensions;
        return result;
    }

private:
    struct Output
    {
        std::string replacement;
        int location = -1;
    };

    void Refuse(const std::string& reason)
    {
        if (m_Refusal.empty())
            m_Refusal = reason;
    }

    void AddHelper(const char* helper)
    {
        if (std::find(m_Helpers.begin(), m_Helpers.end(), helper) == m_Helpers.end())
            m_Helpers.push_back(helper);
    }

    void Need(const char* extension)
    {
        if (std::find(m_Extensions.begin(), m_Extensions.end(), extension) == m_Extensions.end())
            m_Extensions.push_back(extension);
    }

    // The next token after `i` that is not white space; the token count when none.
    size_t Next(size_t i) const
    {
        for (++i; i < m_Tokens.size(); ++i)
            if (m_Tokens[i].kind != kSpace)
                return i;
        return m_Tokens.size();
    }

    bool Is(size_t i, const char* text) const { return i < m_Tokens.size() && m_Tokens[i].text == text; }

    bool IsGlobal(size_t i) const { return m_Depth[i] == 0; }

    void ComputeDepths()
    {
        m_Depth.resize(m_Tokens.size());
        int depth = 0;
        for (size_t i = 0; i < m_Tokens.size(); ++i)
        {
            const std::string& t = m_Tokens[i].text;
            if (m_Tokens[i].kind == kPunct && (t == "}" || t == ")"))
                depth = std::max(depth - 1, 0);
            m_Depth[i] = depth;
            if (m_Tokens[i].kind == kPunct && (t == "{" || t == "("))
                ++depth;
        }
    }

    // Whether the third argument of the call at `i` is boolean: it starts with a relational
    // function, a boolean constructor or literal, or a name declared bool or bvecN.
    bool HasBooleanThirdArgument(size_t i) const
    {
        size_t j = Next(i);
        if (!Is(j, "("))
            return false;
        int depth = 0;
        int commas = 0;
        for (; j < m_Tokens.size(); ++j)
        {
            if (Is(j, "(") || Is(j, "["))
                ++depth;
            else if (Is(j, ")") || Is(j, "]"))
            {
                if (--depth == 0)
                    return false;
            }
            else if (depth == 1 && Is(j, ",") && ++commas == 2)
            {
                const size_t first = Next(j);
                if (first >= m_Tokens.size() || m_Tokens[first].kind != kWord)
                    return false;
                for (const char* word : kBooleanResults)
                    if (m_Tokens[first].text == word)
                        return true;
                return m_Booleans.count(m_Tokens[first].text) != 0;
            }
        }
        return false;
    }

    void CollectSamplers()
    {
        for (size_t i = 0; i < m_Tokens.size(); ++i)
        {
            if (m_Tokens[i].kind != kWord)
                continue;
            const std::string& t = m_Tokens[i].text;
            if (t == "bool" || t == "bvec2" || t == "bvec3" || t == "bvec4")
            {
                const size_t name = Next(i);
                if (name < m_Tokens.size() && m_Tokens[name].kind == kWord)
                    m_Booleans.insert(m_Tokens[name].text);
            }
            for (const char* type : kSamplerTypes)
                if (m_Tokens[i].text == type)
                {
                    const size_t name = Next(i);
                    if (name >= m_Tokens.size() || m_Tokens[name].kind != kWord)
                        continue;
                    auto inserted = m_Samplers.emplace(m_Tokens[name].text, type);
                    if (!inserted.second && inserted.first->second != type)
                        inserted.first->second = ""; // one name, two types: not resolved by name
                }
        }
    }

    // The fragment outputs: `[layout(location = n)] out [precision] vec4 name;` at file scope.
    void CollectOutputs()
    {
        std::vector<std::pair<std::string, int>> outputs;
        int location = -1;
        for (size_t i = 0; i < m_Tokens.size(); ++i)
        {
            if (m_Tokens[i].kind != kWord || !IsGlobal(i))
                continue;
            if (m_Tokens[i].text == "layout")
            {
                location = ReadLayoutLocation(i);
                continue;
            }
            if (m_Tokens[i].text != "out")
            {
                if (m_Tokens[i].text != "highp" && m_Tokens[i].text != "mediump" && m_Tokens[i].text != "lowp")
                    location = -1;
                continue;
            }
            std::vector<std::string> words;
            size_t j = Next(i);
            for (; j < m_Tokens.size() && !Is(j, ";"); j = Next(j))
            {
                if (m_Tokens[j].kind != kWord)
                {
                    Refuse("a fragment output that is not a plain vec4");
                    return;
                }
                if (m_Tokens[j].text != "highp" && m_Tokens[j].text != "mediump" && m_Tokens[j].text != "lowp")
                    words.push_back(m_Tokens[j].text);
            }
            if (words.size() != 2 || words[0] != "vec4")
            {
                Refuse("a fragment output that is not a plain vec4");
                return;
            }
            outputs.push_back({words[1], location});
            location = -1;
            i = j;
        }
        if (outputs.size() == 1)
        {
            m_Outputs[outputs[0].first].replacement = "gl_FragColor";
            return;
        }
        for (size_t k = 0; k < outputs.size(); ++k)
        {
            const int at = outputs[k].second >= 0 ? outputs[k].second : int(k);
            m_Outputs[outputs[k].first].replacement = "gl_FragData[" + std::to_string(at) + "]";
        }
        if (!outputs.empty())
            Need(kDrawBuffers);
    }

    // `layout ( ... location = n ... )` from the word `layout` at `i`: n, or -1.
    int ReadLayoutLocation(size_t i) const
    {
        size_t j = Next(i);
        if (!Is(j, "("))
            return -1;
        int location = -1;
        for (j = Next(j); j < m_Tokens.size() && !Is(j, ")"); j = Next(j))
            if (Is(j, "location"))
            {
                const size_t equals = Next(j);
                const size_t value = Next(equals);
                if (Is(equals, "=") && value < m_Tokens.size() && m_Tokens[value].kind == kNumber)
                    location = std::atoi(m_Tokens[value].text.c_str());
            }
        return location;
    }

    // The end of `layout ( ... )` from `layout` at `i` (the index of ")").
    size_t SkipParenthesised(size_t i) const
    {
        size_t j = Next(i);
        if (!Is(j, "("))
            return i;
        int depth = 0;
        for (; j < m_Tokens.size(); ++j)
        {
            if (Is(j, "("))
                ++depth;
            else if (Is(j, ")") && --depth == 0)
                return j;
        }
        return m_Tokens.size() - 1;
    }

    std::string Translate(size_t& i)
    {
        const Token& token = m_Tokens[i];
        switch (token.kind)
        {
            case kSpace: return token.text;
            case kDirective: return TranslateDirective(token.text);
            case kNumber:
                if (token.text.back() == 'u' || token.text.back() == 'U')
                    Refuse("unsigned integers");
                return token.text;
            case kPunct: return TranslatePunct(i);
            case kWord: return TranslateWord(i);
        }
        return token.text;
    }

    std::string TranslateDirective(const std::string& line)
    {
        std::string word;
        for (size_t k = 1; k < line.size() && (IsWordChar(line[k]) || word.empty()); ++k)
            if (IsWordChar(line[k]))
                word += line[k];
        if (word == "version")
            return std::string();
        if (word == "extension")
            Refuse("the extension directive '" + line + "'");
        return line;
    }

    std::string TranslatePunct(size_t i)
    {
        const std::string& t = m_Tokens[i].text;
        if (t == "<<" || t == ">>" || t == "<<=" || t == ">>=" || t == "&" || t == "|" || t == "^" || t == "~" ||
            t == "&=" || t == "|=" || t == "^=")
            Refuse("integer bit operations");
        else if (t == "%" || t == "%=")
            Refuse("the % operator");
        else if (t == "]" && Is(Next(i), "("))
            Refuse("array constructors");
        else if (t == "." && Is(Next(i), "length") && Is(Next(Next(i)), "("))
            Refuse("the length() of an array");
        return t;
    }

    std::string TranslateWord(size_t& i)
    {
        const std::string& word = m_Tokens[i].text;
        if (const char* reason = RefusalOf(word); reason != nullptr && (!IsFunctionName(word) || Is(Next(i), "(")))
        {
            Refuse(reason);
            return word;
        }
        if (word == "sampler3D")
            Need(kTexture3D);
        if (word == "sampler2DShadow")
        {
            // Read through a helper that compares (below): ES 2 devices rarely have shadow samplers.
            return "sampler2D";
        }
        if (word == "mix" && HasBooleanThirdArgument(i))
        {
            AddHelper(kSelectHelpers);
            return "quellin_es2_select";
        }
        auto output = m_Outputs.find(word);
        if (output != m_Outputs.end())
            return output->second.replacement;
        if (IsGlobal(i))
        {
            if (word == "layout")
            {
                // Vertex inputs are bound by name; fragment outputs become gl_FragData[n].
                i = SkipParenthesised(i);
                return std::string();
            }
            if (word == "smooth" || word == "centroid")
                return std::string();
            if (word == "in")
                return m_Stage == kGlslEs2Vertex ? "attribute" : "varying";
            if (word == "out" && m_Stage == kGlslEs2Vertex)
                return "varying";
            if (word == "out")
            {
                // The declaration goes: its name reads as gl_FragColor or gl_FragData[n].
                while (i < m_Tokens.size() && !Is(i, ";"))
                    ++i;
                return std::string();
            }
            if (word == "uniform")
            {
                const size_t name = Next(i);
                if (name < m_Tokens.size() && m_Tokens[name].kind == kWord && Is(Next(name), "{"))
                    Refuse("uniform blocks");
            }
            if (word == "buffer")
                Refuse("storage blocks");
        }
        if (word == "mat2x2" || word == "mat3x3" || word == "mat4x4")
            return word.substr(0, 4);
        if (word == "dFdx" || word == "dFdy" || word == "fwidth")
            Need(kDerivatives);
        if (word == "gl_FragDepth")
        {
            Need(kFragDepth);
            return "gl_FragDepthEXT";
        }
        if (IsTextureReadName(word))
            return TranslateTextureRead(i);
        if (word == "textureSize")
            return TranslateTextureSize(i);
        return word;
    }

    // The sampler named by the first argument of the call at `i` ("" when not a plain name).
    std::string SamplerArgument(size_t i, std::string& name) const
    {
        const size_t open = Next(i);
        const size_t argument = Next(open);
        if (!Is(open, "(") || argument >= m_Tokens.size() || m_Tokens[argument].kind != kWord)
            return std::string();
        name = m_Tokens[argument].text;
        auto found = m_Samplers.find(name);
        return found != m_Samplers.end() ? found->second : std::string();
    }

    std::string TranslateTextureRead(size_t i)
    {
        const std::string& word = m_Tokens[i].text;
        std::string name;
        const std::string sampler = SamplerArgument(i, name);
        if (sampler.empty())
        {
            Refuse(word + "() on '" + name + "', a sampler whose type is not known");
            return word;
        }
        for (const TextureRead& read : kTextureReads)
            if (word == read.es3 && sampler == read.sampler && m_Stage == read.stage)
            {
                if (read.extension != nullptr)
                    Need(read.extension);
                if (sampler == "sampler2DShadow")
                    AddHelper(word == "texture" ? kShadowHelper : kShadowProjHelper);
                return read.es2;
            }
        Refuse(word + "() on a " + sampler + " in a " + (m_Stage == kGlslEs2Vertex ? "vertex" : "fragment") +
               " program");
        return word;
    }

    // textureSize(name, 0) reads the size the engine sets in name_TexelSize.zw.
    std::string TranslateTextureSize(size_t& i)
    {
        std::string name;
        const std::string sampler = SamplerArgument(i, name);
        const size_t comma = Next(Next(Next(i)));
        const size_t level = Next(comma);
        const size_t close = Next(level);
        if ((sampler != "sampler2D" && sampler != "samplerCube" && sampler != "sampler2DShadow") || !Is(comma, ",") ||
            !Is(level, "0") || !Is(close, ")"))
        {
            Refuse("textureSize() other than of a 2D or cube texture at level 0");
            return m_Tokens[i].text;
        }
        const std::string uniform = name + "_TexelSize";
        bool declared = false;
        for (size_t k = 0; k < m_Tokens.size(); ++k)
            if (m_Tokens[k].kind == kWord && m_Tokens[k].text == uniform)
            {
                if (k > i)
                    Refuse("textureSize() of '" + name + "' before " + uniform + " is declared");
                declared = true;
                break;
            }
        if (!declared &&
            std::find(m_TexelSizeUniforms.begin(), m_TexelSizeUniforms.end(), uniform) == m_TexelSizeUniforms.end())
            m_TexelSizeUniforms.push_back(uniform);
        i = close;
        return "ivec2(" + uniform + ".zw)";
    }

    std::vector<Token> m_Tokens;
    std::vector<int> m_Depth;
    GlslEs2Stage m_Stage;
    std::map<std::string, std::string> m_Samplers; // name -> type ("" when declared with two)
    std::map<std::string, Output> m_Outputs;
    std::vector<std::string> m_Extensions;
    std::vector<std::string> m_TexelSizeUniforms;
    std::set<std::string> m_Booleans;
    std::vector<const char*> m_Helpers;
    std::string m_Refusal;
};
} // namespace

GlslEs2Translation TranslateToGlslEs2(const std::string& es3, GlslEs2Stage stage)
{
    Translator translator(es3, stage);
    return translator.Run();
}
