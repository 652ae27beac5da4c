#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include <lz4hc.h>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/opengles/GlslSource.h"
#include "Runtime/Shaders/ShaderBlob.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tools/ContentBuilder/Shaders/GlslEs2Translator.h"
#include "Tools/ContentBuilder/Shaders/ShaderCompileCache.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The GLSL ES 3.0 program type and the OpenGL ES 3 shader compiler platform; the GLSL ES 1.00
// program type and the OpenGL ES 2 platform of the programs translated from them.
constexpr uint32_t kGlslEs3ProgramType = 4;
constexpr uint32_t kGlesPlatform = 9;
constexpr uint32_t kGlslEs2ProgramType = 5;
constexpr uint32_t kGles2Platform = 5;
constexpr int kLz4Level = 9;

// The vertex inputs the OpenGL ES device binds, with their channels.
const std::pair<const char*, int> kVertexInputs[] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesNormal", 1},         {"in_NORMAL0", 1},
    {"_glesColor", 2},          {"in_COLOR0", 2},    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3},
    {"_glesMultiTexCoord1", 4}, {"in_TEXCOORD1", 4}, {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5},
    {"_glesMultiTexCoord3", 6}, {"in_TEXCOORD3", 6}, {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

// Built-in resources: source stem -> resource row.
const std::pair<const char*, int64_t> kBuiltinShaders[] = {
    {"Internal-ErrorShader", 17},
    {"Internal-Clear", 68},
    {"Internal-Colored", 69},
    {"Font", 10101},
};

enum TokenKind
{
    kTokenEnd,
    kTokenWord,
    kTokenString,
    kTokenNumber,
    kTokenPunct,
};

struct Token
{
    TokenKind kind = kTokenEnd;
    std::string text;
    int line = 0;
};

class Lexer
{
public:
    Lexer(const std::string& text) : m_Text(text) {}

    Token Next()
    {
        SkipSpace();
        Token token;
        token.line = m_Line;
        if (m_Pos >= m_Text.size())
            return token;
        const char c = m_Text[m_Pos];
        if (c == '"')
        {
            size_t end = m_Text.find('"', m_Pos + 1);
            if (end == std::string::npos || m_Text.find('\n', m_Pos + 1) < end)
            {
                token.kind = kTokenPunct;
                token.text = "\"";
                m_Pos = m_Text.size();
                m_Error = "unterminated string";
                return token;
            }
            token.kind = kTokenString;
            token.text = m_Text.substr(m_Pos + 1, end - m_Pos - 1);
            m_Pos = end + 1;
            return token;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')
        {
            size_t end = m_Pos + 1;
            while (end < m_Text.size() && (std::isdigit(static_cast<unsigned char>(m_Text[end])) || m_Text[end] == '.'))
                ++end;
            // "2D", "3D", "2DArray": a word that starts with digits.
            if (end < m_Text.size() && std::isalpha(static_cast<unsigned char>(m_Text[end])))
            {
                while (end < m_Text.size() && IsWordChar(m_Text[end]))
                    ++end;
                token.kind = kTokenWord;
            }
            else
                token.kind = kTokenNumber;
            token.text = m_Text.substr(m_Pos, end - m_Pos);
            m_Pos = end;
            return token;
        }
        if (IsWordChar(c))
        {
            size_t end = m_Pos;
            while (end < m_Text.size() && IsWordChar(m_Text[end]))
                ++end;
            token.kind = kTokenWord;
            token.text = m_Text.substr(m_Pos, end - m_Pos);
            m_Pos = end;
            return token;
        }
        token.kind = kTokenPunct;
        token.text = std::string(1, c);
        ++m_Pos;
        return token;
    }

    // The lines after the current one up to a line holding only `end`; false when none does.
    bool RawUntil(const char* end, std::string& out, int& firstLine)
    {
        size_t lineEnd = m_Text.find('\n', m_Pos);
        if (lineEnd == std::string::npos)
            return false;
        m_Pos = lineEnd + 1;
        ++m_Line;
        firstLine = m_Line;
        const size_t start = m_Pos;
        while (m_Pos < m_Text.size())
        {
            size_t next = m_Text.find('\n', m_Pos);
            const size_t stop = next == std::string::npos ? m_Text.size() : next;
            std::string line = m_Text.substr(m_Pos, stop - m_Pos);
            line.erase(0, line.find_first_not_of(" \t\r"));
            line.erase(line.find_last_not_of(" \t\r") + 1);
            if (line == end)
            {
                out = m_Text.substr(start, m_Pos - start);
                m_Pos = stop;
                return true;
            }
            if (next == std::string::npos)
                break;
            m_Pos = next + 1;
            ++m_Line;
        }
        return false;
    }

    const std::string& Error() const { return m_Error; }

private:
    static bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    void SkipSpace()
    {
        while (m_Pos < m_Text.size())
        {
            const char c = m_Text[m_Pos];
            if (c == '\n')
            {
                ++m_Line;
                ++m_Pos;
            }
            else if (std::isspace(static_cast<unsigned char>(c)))
                ++m_Pos;
            else if (c == '/' && m_Pos + 1 < m_Text.size() && m_Text[m_Pos + 1] == '/')
            {
                while (m_Pos < m_Text.size() && m_Text[m_Pos] != '\n')
                    ++m_Pos;
            }
            else
                break;
        }
    }

    const std::string& m_Text;
    size_t m_Pos = 0;
    int m_Line = 1;
    std::string m_Error;
};

struct ProgramSource
{
    std::string text;
    int line = 0;
    std::vector<std::vector<std::string>> variantLines; // alternatives per line ("" = none)
    int variantLine = 0;
};

int IndexOfName(const char* const* names, size_t count, const std::string& name)
{
    for (size_t i = 0; i < count; ++i)
        if (strcasecmp(names[i], name.c_str()) == 0)
            return int(i);
    return -1;
}

const char* const kBlendFactors[] = {"Zero",
                                     "One",
                                     "DstColor",
                                     "SrcColor",
                                     "OneMinusDstColor",
                                     "SrcAlpha",
                                     "OneMinusSrcColor",
                                     "DstAlpha",
                                     "OneMinusDstAlpha",
                                     "SrcAlphaSaturate",
                                     "OneMinusSrcAlpha"};
const char* const kBlendOps[] = {"Add", "Sub", "RevSub", "Min", "Max"};
const char* const kCompares[] = {"Disabled", "Never",    "Less",   "Equal", "LEqual",
                                 "Greater",  "NotEqual", "GEqual", "Always"};
const char* const kStencilOps[] = {"Keep", "Zero", "Replace", "IncrSat", "DecrSat", "Invert", "IncrWrap", "DecrWrap"};
const char* const kCullModes[] = {"Off", "Front", "Back"};
const char* const kOnOff[] = {"Off", "On"};

class Parser
{
public:
    Parser(const std::string& text, const std::string& where, CompiledShader& out, ShaderCompileCache& cache)
        : m_Lexer(text), m_Where(where), m_Out(out), m_Cache(cache)
    {
        Advance();
    }

    std::string Parse();

private:
    struct Failure
    {
    };

    void Advance() { m_Token = m_Lexer.Next(); }
    [[noreturn]] void Fail(int line, const std::string& message)
    {
        m_Error = m_Where + ":" + std::to_string(line) + ": " + message;
        throw Failure();
    }
    bool Is(const char* text) const
    {
        return m_Token.kind != kTokenEnd && m_Token.kind != kTokenString && m_Token.text == text;
    }
    void Expect(const char* text)
    {
        if (!Is(text))
            Fail(m_Token.line, std::string("expected '") + text + "' but found " + Describe(m_Token));
        Advance();
    }
    std::string ExpectString()
    {
        if (m_Token.kind != kTokenString)
            Fail(m_Token.line, "expected a quoted text but found " + Describe(m_Token));
        std::string text = m_Token.text;
        Advance();
        return text;
    }
    std::string ExpectWord()
    {
        if (m_Token.kind != kTokenWord)
            Fail(m_Token.line, "expected a name but found " + Describe(m_Token));
        std::string text = m_Token.text;
        Advance();
        return text;
    }
    float ExpectNumber()
    {
        if (m_Token.kind != kTokenNumber)
            Fail(m_Token.line, "expected a number but found " + Describe(m_Token));
        const float value = std::strtof(m_Token.text.c_str(), nullptr);
        Advance();
        return value;
    }
    static std::string Describe(const Token& token)
    {
        if (token.kind == kTokenEnd)
            return "the end of the file";
        if (token.kind == kTokenString)
            return "\"" + token.text + "\"";
        return "'" + token.text + "'";
    }

    void ParseTags(SerializedTagMap& tags)
    {
        Expect("Tags");
        Expect("{");
        while (!Is("}"))
        {
            const std::string name = ExpectString();
            Expect("=");
            const std::string value = ExpectString();
            tags.Set(name.c_str(), value.c_str());
        }
        Expect("}");
    }

    // A constant by number or by name in `names`, or a property as "[name]".
    void ParseValue(SerializedShaderFloatValue& value, const char* const* names, size_t count, const char* what)
    {
        value.name.index = -1;
        if (Is("["))
        {
            Advance();
            value.name.Init(ExpectWord().c_str());
            value.val = 0;
            Expect("]");
            return;
        }
        if (m_Token.kind == kTokenNumber)
        {
            value.val = ExpectNumber();
            return;
        }
        const int line = m_Token.line;
        const std::string word = ExpectWord();
        const int index = names != nullptr ? IndexOfName(names, count, word) : -1;
        if (index < 0)
            Fail(line, std::string("unknown ") + what + " '" + word + "'");
        value.val = float(index);
    }

    void ParseColorMask(SerializedShaderFloatValue& value)
    {
        if (Is("[") || m_Token.kind == kTokenNumber)
        {
            ParseValue(value, nullptr, 0, "colour mask");
            return;
        }
        const int line = m_Token.line;
        const std::string word = ExpectWord();
        int mask = 0;
        for (char c : word)
        {
            switch (std::toupper(static_cast<unsigned char>(c)))
            {
                case 'R': mask |= 8; break;
                case 'G': mask |= 4; break;
                case 'B': mask |= 2; break;
                case 'A': mask |= 1; break;
                default: Fail(line, "unknown colour mask '" + word + "'");
            }
        }
        value.val = float(mask);
    }

    bool ParseStateLine(SerializedShaderState& state)
    {
        const int line = m_Token.line;
        if (m_Token.kind != kTokenWord)
            return false;
        const std::string name = m_Token.text;
        SerializedShaderRTBlendState& blend = state.rtBlend[0];
        if (name == "Cull")
            Advance(), ParseValue(state.culling, kCullModes, 3, "cull mode");
        else if (name == "ZWrite")
            Advance(), ParseValue(state.zWrite, kOnOff, 2, "switch");
        else if (name == "ZTest")
            Advance(), ParseValue(state.zTest, kCompares, 9, "comparison");
        else if (name == "AlphaToMask")
            Advance(), ParseValue(state.alphaToMask, kOnOff, 2, "switch");
        else if (name == "ColorMask")
            Advance(), ParseColorMask(blend.colMask);
        else if (name == "Lighting")
        {
            Advance();
            SerializedShaderFloatValue on;
            ParseValue(on, kOnOff, 2, "switch");
            state.lighting = on.val != 0;
        }
        else if (name == "Offset")
        {
            Advance();
            ParseValue(state.offsetFactor, nullptr, 0, "offset");
            Expect(",");
            ParseValue(state.offsetUnits, nullptr, 0, "offset");
        }
        else if (name == "Blend")
        {
            Advance();
            if (Is("Off"))
            {
                Advance();
                blend.srcBlend.val = blend.srcBlendAlpha.val = 1;
                blend.destBlend.val = blend.destBlendAlpha.val = 0;
                return true;
            }
            ParseValue(blend.srcBlend, kBlendFactors, 11, "blend factor");
            ParseValue(blend.destBlend, kBlendFactors, 11, "blend factor");
            blend.srcBlendAlpha = blend.srcBlend;
            blend.destBlendAlpha = blend.destBlend;
            if (Is(","))
            {
                Advance();
                ParseValue(blend.srcBlendAlpha, kBlendFactors, 11, "blend factor");
                ParseValue(blend.destBlendAlpha, kBlendFactors, 11, "blend factor");
            }
        }
        else if (name == "BlendOp")
        {
            Advance();
            ParseValue(blend.blendOp, kBlendOps, 5, "blend operation");
            blend.blendOpAlpha = blend.blendOp;
            if (Is(","))
            {
                Advance();
                ParseValue(blend.blendOpAlpha, kBlendOps, 5, "blend operation");
            }
        }
        else if (name == "Stencil")
        {
            Advance();
            Expect("{");
            while (!Is("}"))
            {
                const int at = m_Token.line;
                const std::string field = ExpectWord();
                if (field == "Ref")
                    ParseValue(state.stencilRef, nullptr, 0, "stencil value");
                else if (field == "ReadMask")
                    ParseValue(state.stencilReadMask, nullptr, 0, "stencil value");
                else if (field == "WriteMask")
                    ParseValue(state.stencilWriteMask, nullptr, 0, "stencil value");
                else if (field == "Comp")
                    ParseValue(state.stencilOp.comp, kCompares, 9, "comparison");
                else if (field == "Pass")
                    ParseValue(state.stencilOp.pass, kStencilOps, 8, "stencil operation");
                else if (field == "Fail")
                    ParseValue(state.stencilOp.fail, kStencilOps, 8, "stencil operation");
                else if (field == "ZFail")
                    ParseValue(state.stencilOp.zFail, kStencilOps, 8, "stencil operation");
                else
                    Fail(at, "unknown stencil state '" + field + "'");
            }
            Expect("}");
        }
        else
            return false;
        (void)line;
        return true;
    }

    void ParseProperties();
    void ParseSubShader();
    void ParsePass(SerializedSubShader& subShader);
    void ParseGrabPass(SerializedSubShader& subShader);
    void CompilePass(SerializedPass& pass, const ProgramSource& program);

    Lexer m_Lexer;
    Token m_Token;
    std::string m_Where;
    CompiledShader& m_Out;
    ShaderCompileCache& m_Cache;
    void AddEs2Program(const SerializedPass& pass, std::vector<SerializedSubProgram>& es2, const BlobEntryWriter& es3,
                       const GlslPreprocessed& preprocessed);

    std::string m_Error;
    std::vector<std::vector<uint8_t>> m_Entries;
    std::vector<std::vector<uint8_t>> m_Es2Entries;
};

void Parser::ParseProperties()
{
    Expect("Properties");
    Expect("{");
    while (!Is("}"))
    {
        SerializedProperty property;
        while (Is("["))
        {
            Advance();
            const std::string attribute = ExpectWord();
            if (attribute == "Gamma")
                property.m_Flags |= 0x20;
            property.m_Attributes.push_back(attribute);
            Expect("]");
        }
        property.m_Name = ExpectWord();
        Expect("(");
        property.m_Description = ExpectString();
        Expect(",");
        const int kindLine = m_Token.line;
        const std::string kind = ExpectWord();
        static const std::pair<const char*, int> kTextureDims[] = {
            {"2D", 2}, {"3D", 3}, {"Cube", 4}, {"2DArray", 5}, {"CubeArray", 6}};
        int textureDim = 0;
        for (const auto& dim : kTextureDims)
            if (kind == dim.first)
                textureDim = dim.second;
        if (kind == "Color")
            property.m_Type = kSerializedPropertyColor;
        else if (kind == "Vector")
            property.m_Type = kSerializedPropertyVector;
        else if (kind == "Float")
            property.m_Type = kSerializedPropertyFloat;
        else if (kind == "Range")
        {
            property.m_Type = kSerializedPropertyRange;
            Expect("(");
            property.m_DefValue[1] = ExpectNumber();
            Expect(",");
            property.m_DefValue[2] = ExpectNumber();
            Expect(")");
        }
        else if (textureDim != 0)
        {
            property.m_Type = kSerializedPropertyTexture;
            property.m_DefTexture.m_TexDim = textureDim;
        }
        else
            Fail(kindLine, "unknown property kind '" + kind + "'");
        Expect(")");
        Expect("=");
        if (property.m_Type == kSerializedPropertyTexture)
        {
            property.m_DefTexture.m_DefaultName = ExpectString();
            Expect("{");
            Expect("}");
        }
        else if (property.m_Type == kSerializedPropertyColor || property.m_Type == kSerializedPropertyVector)
        {
            Expect("(");
            for (int i = 0; i < 4; ++i)
            {
                if (i > 0)
                    Expect(",");
                property.m_DefValue[i] = ExpectNumber();
            }
            Expect(")");
        }
        else
        {
            const float range1 = property.m_DefValue[1];
            const float range2 = property.m_DefValue[2];
            property.m_DefValue[0] = ExpectNumber();
            property.m_DefValue[1] = range1;
            property.m_DefValue[2] = range2;
        }
        m_Out.parsed.m_PropInfo.m_Props.push_back(std::move(property));
    }
    Expect("}");
}

void Parser::ParseGrabPass(SerializedSubShader& subShader)
{
    Expect("GrabPass");
    Expect("{");
    SerializedPass pass;
    pass.m_Type = 2;
    while (!Is("}"))
    {
        if (m_Token.kind == kTokenString)
            pass.m_TextureName = ExpectString();
        else if (Is("Name"))
            Advance(), pass.m_Name = ExpectString();
        else if (Is("Tags"))
            ParseTags(pass.m_Tags);
        else
            Fail(m_Token.line, "unknown block " + Describe(m_Token) + " in a grab pass");
    }
    Expect("}");
    subShader.m_Passes.push_back(std::move(pass));
}

void Parser::ParsePass(SerializedSubShader& subShader)
{
    const int passLine = m_Token.line;
    Expect("Pass");
    Expect("{");
    SerializedPass pass;
    // A pass that names no depth or cull state draws like an ordinary opaque surface: back faces
    // culled, depth tested less-or-equal and written (the stored zeros would mean no depth test).
    pass.m_State.culling.val = 2.0f;
    pass.m_State.zTest.val = 4.0f;
    pass.m_State.zWrite.val = 1.0f;
    ProgramSource program;
    while (!Is("}"))
    {
        if (m_Token.kind == kTokenEnd)
            Fail(passLine, "the pass is not closed");
        if (Is("Name"))
        {
            Advance();
            pass.m_State.m_Name = ExpectString();
            pass.m_Name = pass.m_State.m_Name;
        }
        else if (Is("Tags"))
            ParseTags(pass.m_State.m_Tags);
        else if (Is("Variants"))
        {
            const int line = m_Token.line;
            Advance();
            std::vector<std::string> alternatives;
            while (m_Token.line == line && m_Token.kind == kTokenWord)
            {
                alternatives.push_back(m_Token.text == "_" ? std::string() : m_Token.text);
                Advance();
            }
            if (alternatives.empty())
                Fail(line, "a variant line lists no keywords");
            program.variantLines.push_back(std::move(alternatives));
        }
        else if (Is("GLSL"))
        {
            const int line = m_Token.line;
            if (!program.text.empty())
                Fail(line, "a pass holds one GLSL program");
            if (!m_Lexer.RawUntil("ENDGLSL", program.text, program.line))
                Fail(line, "GLSL without ENDGLSL");
            Advance();
        }
        else if (!ParseStateLine(pass.m_State))
            Fail(m_Token.line, "unknown render state or block " + Describe(m_Token));
    }
    Expect("}");
    if (program.text.empty())
        Fail(passLine, "the pass has no GLSL program");
    CompilePass(pass, program);
    subShader.m_Passes.push_back(std::move(pass));
}

void Parser::ParseSubShader()
{
    Expect("SubShader");
    Expect("{");
    SerializedSubShader subShader;
    while (!Is("}"))
    {
        if (Is("Tags"))
            ParseTags(subShader.m_Tags);
        else if (Is("LOD"))
            Advance(), subShader.m_LOD = int32_t(ExpectNumber());
        else if (Is("Pass"))
            ParsePass(subShader);
        else if (Is("GrabPass"))
            ParseGrabPass(subShader);
        else if (Is("UsePass"))
        {
            const int line = m_Token.line;
            Advance();
            SerializedPass pass;
            pass.m_Type = 1;
            pass.m_UseName = ExpectString();
            const size_t slash = pass.m_UseName.rfind('/');
            if (slash == std::string::npos || slash == 0)
                Fail(line, "UsePass needs \"shader/pass\"");
            m_Out.usedShaders.push_back(std::to_string(line) + ":" + pass.m_UseName.substr(0, slash));
            subShader.m_Passes.push_back(std::move(pass));
        }
        else
            Fail(m_Token.line, "unknown block " + Describe(m_Token) + " in a sub-shader");
    }
    Expect("}");
    m_Out.parsed.m_SubShaders.push_back(std::move(subShader));
}

std::string Parser::Parse()
{
    try
    {
        m_Out.line = m_Token.line;
        Expect("Shader");
        m_Out.parsed.m_Name = ExpectString();
        if (m_Out.parsed.m_Name.empty())
            Fail(m_Out.line, "the shader has no name");
        Expect("{");
        while (!Is("}"))
        {
            if (Is("Properties"))
                ParseProperties();
            else if (Is("SubShader"))
                ParseSubShader();
            else if (Is("Fallback"))
            {
                Advance();
                if (Is("Off"))
                    Advance();
                else
                    m_Out.parsed.m_FallbackName = ExpectString();
            }
            else if (Is("CustomEditor"))
                Advance(), m_Out.parsed.m_CustomEditorName = ExpectString();
            else if (Is("DisableNoSubshadersMessage"))
                Advance(), m_Out.parsed.m_DisableNoSubshadersMessage = true;
            else if (Is("Dependency"))
            {
                Advance();
                SerializedShaderDependency dependency;
                dependency.from = ExpectString();
                Expect("=");
                dependency.to = ExpectString();
                m_Out.parsed.m_Dependencies.push_back(dependency);
            }
            else
                Fail(m_Token.line, "unknown block " + Describe(m_Token));
        }
        Expect("}");
        if (m_Token.kind != kTokenEnd)
            Fail(m_Token.line, "text after the shader: " + Describe(m_Token));
        if (!m_Lexer.Error().empty())
            Fail(m_Token.line, m_Lexer.Error());
    }
    catch (const Failure&)
    {
        return m_Error;
    }
    // One blob for every variant of every pass per platform, each compressed on its own; the
    // OpenGL ES 2 blob holds the variants that have an ES 2 form (possibly none).
    m_Out.platform = ShaderPlatformData();
    uint32_t offset = 0;
    for (const auto& platform :
         {std::make_pair(kGlesPlatform, &m_Entries), std::make_pair(kGles2Platform, &m_Es2Entries)})
    {
        const std::vector<uint8_t> blob = AssembleBlob(*platform.second);
        std::vector<uint8_t> packed(size_t(LZ4_compressBound(int(blob.size()))));
        const int size =
            LZ4_compress_HC(reinterpret_cast<const char*>(blob.data()), reinterpret_cast<char*>(packed.data()),
                            int(blob.size()), int(packed.size()), kLz4Level);
        packed.resize(size_t(std::max(size, 0)));
        m_Out.platform.platforms.push_back(platform.first);
        m_Out.platform.offsets.push_back(offset);
        m_Out.platform.compressedLengths.push_back(uint32_t(packed.size()));
        m_Out.platform.decompressedLengths.push_back(uint32_t(blob.size()));
        m_Out.platform.compressedBlob.insert(m_Out.platform.compressedBlob.end(), packed.begin(), packed.end());
        offset += uint32_t(packed.size());
    }
    return std::string();
}

// ---- GLSL ---------------------------------------------------------------------------------------

// "ERROR: 0:12: 'x' : undeclared identifier" -> 12 and the text after the line.
int FirstErrorLine(const std::string& log, std::string& message)
{
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("ERROR: ", 0) != 0)
            continue;
        const size_t colon = line.find(':', 7);
        const size_t second = colon == std::string::npos ? colon : line.find(':', colon + 1);
        if (second != std::string::npos)
        {
            message = line.substr(second + 1);
            message.erase(0, message.find_first_not_of(' '));
            return std::atoi(line.c_str() + colon + 1);
        }
        message = line.substr(7);
        return 0;
    }
    message = log;
    return 0;
}

std::string WithoutEmptyLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            out += line + "\n";
    return out;
}

std::string JoinKeywords(const std::vector<std::string>& keywords)
{
    std::string text;
    for (const std::string& keyword : keywords)
        text += (text.empty() ? "" : " ") + keyword;
    return "[" + text + "]";
}

void Parser::CompilePass(SerializedPass& pass, const ProgramSource& program)
{
    std::string header;
    std::string rest;
    SplitGlslHeader(program.text, header, rest);
    const int restLine = program.line + int(std::count(header.begin(), header.end(), '\n'));
    // 310 es adds storage blocks (compute buffers a draw reads or writes); such a program compiles
    // only on a device of OpenGL ES 3.1 or later.
    if (header.find("#version 300 es") == std::string::npos && header.find("#version 310 es") == std::string::npos)
        Fail(program.line, "the program must start with \"#version 300 es\" or \"#version 310 es\"");
    if (!header.empty() && header.back() != '\n')
        header += '\n';

    // Every combination of one alternative per variant line, the first line varying slowest.
    std::vector<std::vector<std::string>> combinations = {{}};
    for (const std::vector<std::string>& alternatives : program.variantLines)
    {
        std::vector<std::vector<std::string>> next;
        for (const std::vector<std::string>& base : combinations)
            for (const std::string& keyword : alternatives)
            {
                std::vector<std::string> combined = base;
                if (!keyword.empty() && std::find(combined.begin(), combined.end(), keyword) == combined.end())
                    combined.push_back(keyword);
                next.push_back(std::move(combined));
            }
        combinations = std::move(next);
    }

    pass.m_ProgramMask = 6;
    // A combination whose extra keywords change nothing in the program's text (after the
    // preprocessor) is the program of an earlier one with the "_" alternatives in their place: it
    // is left out, and the runtime's best match takes that earlier variant for it. Lines of
    // keywords that matter only together (a filter only where a map is read) so stay bounded.
    std::map<std::pair<std::string, std::string>, std::vector<std::vector<std::string>>> programs;
    std::vector<SerializedSubProgram> es2Variants;
    for (std::vector<std::string>& keywords : combinations)
    {
        std::sort(keywords.begin(), keywords.end());
        std::string defines;
        for (const std::string& keyword : keywords)
            defines += "#define " + keyword + " 1\n";
        const std::string body = "#line " + std::to_string(restLine) + "\n" + rest;
        const std::string stored = header + defines + body;

        const std::string vertexText = header + defines + "#define VERTEX 1\n" + body;
        const std::string fragmentText = header + defines + "#define FRAGMENT 1\n" + body;
        // Both stages after the preprocessor; asked for once per variant, here or for ES 2.
        std::optional<GlslPreprocessed> preprocessed;
        if (program.variantLines.size() > 1)
        {
            preprocessed = m_Cache.Preprocess(vertexText, fragmentText);
            // A program the preprocessor refuses is kept, for the compile below to report. Only
            // an earlier variant with a part of these keywords stands in: the best match prefers
            // it, where one with other keywords would lose to variants without them.
            if (preprocessed->accepted)
            {
                // The preprocessor keeps a line for each line it read, the defines' too.
                std::vector<std::vector<std::string>>& same =
                    programs[{WithoutEmptyLines(preprocessed->vertex), WithoutEmptyLines(preprocessed->fragment)}];
                const bool covered = std::any_of(same.begin(), same.end(), [&](const std::vector<std::string>& kept) {
                    return std::includes(keywords.begin(), keywords.end(), kept.begin(), kept.end());
                });
                if (covered)
                    continue;
                same.push_back(keywords);
            }
        }

        const GlslProgramCheck check = m_Cache.CheckProgram(vertexText, fragmentText, 300);
        if (check.stage == kGlslVertexRefused || check.stage == kGlslFragmentRefused)
        {
            std::string message;
            const int line = FirstErrorLine(check.infoLog, message);
            Fail(line > 0 ? line : program.line,
                 std::string(check.stage == kGlslVertexRefused ? "vertex" : "fragment") + " program of variant " +
                     JoinKeywords(keywords) + ": " + message);
        }
        if (check.stage == kGlslLinkRefused)
        {
            std::string message;
            FirstErrorLine(check.infoLog, message);
            Fail(program.line, "variant " + JoinKeywords(keywords) + " does not link: " + message);
        }
        BlobEntryWriter entry;
        entry.programType = kGlslEs3ProgramType;
        entry.keywords = keywords;
        entry.code = stored;
        for (const std::string& name : check.pipeInputs)
        {
            if (name.rfind("gl_", 0) == 0)
                continue;
            int channel = -1;
            for (const auto& input : kVertexInputs)
                if (name == input.first)
                    channel = input.second;
            if (channel < 0)
                Fail(program.line,
                     "variant " + JoinKeywords(keywords) + ": vertex input '" + name + "' is not one the device binds");
            entry.sourceMask |= 1u << channel;
            entry.channels.push_back({channel, 12 + channel});
        }
        std::sort(entry.channels.begin(), entry.channels.end());

        SerializedSubProgram variant;
        variant.m_BlobIndex = uint32_t(m_Entries.size());
        variant.m_GpuProgramType = int32_t(kGlslEs3ProgramType);
        for (const std::string& keyword : keywords)
            variant.keywords.Enable(ShaderKeywordMap::Create(keyword.c_str()));
        pass.programs[1].m_SubPrograms.push_back(variant);
        pass.programs[2].m_SubPrograms.push_back(variant);
        m_Entries.push_back(entry.Write());
        if (!preprocessed)
            preprocessed = m_Cache.Preprocess(vertexText, fragmentText);
        AddEs2Program(pass, es2Variants, entry, *preprocessed);
    }
    // The ES 2 variants follow the ES 3 ones; each device takes only its own program type.
    for (int stage : {1, 2})
        pass.programs[stage].m_SubPrograms.insert(pass.programs[stage].m_SubPrograms.end(), es2Variants.begin(),
                                                  es2Variants.end());
}

// The variant's OpenGL ES 2 program, translated from its ES 3 stage texts after the preprocessor
// and checked by glslang as GLSL ES 1.00. A variant without one is left out of the ES 2 blob:
// under ES 2 the best match takes another variant of the pass, and a pass left with none is
// unsupported, so the shader's next sub-shader or its fallback draws instead.
void Parser::AddEs2Program(const SerializedPass& pass, std::vector<SerializedSubProgram>& es2,
                           const BlobEntryWriter& es3, const GlslPreprocessed& preprocessed)
{
    const std::string where = (pass.m_Name.empty() ? std::string("an unnamed pass") : "pass \"" + pass.m_Name + "\"") +
                              " variant " + JoinKeywords(es3.keywords);
    if (!preprocessed.accepted)
    {
        m_Out.withoutEs2.push_back(where + ": the preprocessor refuses it");
        return;
    }
    const GlslEs2Translation vertex = TranslateToGlslEs2(preprocessed.vertex, kGlslEs2Vertex);
    const GlslEs2Translation fragment = TranslateToGlslEs2(preprocessed.fragment, kGlslEs2Fragment);
    const std::string& refusal = !vertex.refusal.empty() ? vertex.refusal : fragment.refusal;
    if (!refusal.empty())
    {
        m_Out.withoutEs2.push_back(where + ": " + refusal);
        return;
    }
    if (const GlslProgramCheck check = m_Cache.CheckProgram(vertex.text, fragment.text, 100);
        check.stage != kGlslProgramLinked)
    {
        std::string message;
        FirstErrorLine(check.infoLog, message);
        m_Out.withoutEs2.push_back(where + ": " + message);
        return;
    }

    // One text with a section per stage, as the device cuts stage texts out of a program. Each
    // section is the whole stage after its header, so each carries its own extension lines.
    const auto section = [](const char* stage, const std::string& text) {
        std::string header, rest;
        SplitGlslHeader(text, header, rest);
        header.erase(0, header.find('\n') + 1); // the "#version 100" line, written once in front
        return std::string("#ifdef ") + stage + "\n" + header + rest + "\n#endif\n";
    };
    BlobEntryWriter entry = es3;
    entry.programType = kGlslEs2ProgramType;
    entry.code = "#version 100\n" + section("VERTEX", vertex.text) + section("FRAGMENT", fragment.text);

    SerializedSubProgram variant;
    variant.m_BlobIndex = uint32_t(m_Es2Entries.size());
    variant.m_GpuProgramType = int32_t(kGlslEs2ProgramType);
    for (const std::string& keyword : es3.keywords)
        variant.keywords.Enable(ShaderKeywordMap::Create(keyword.c_str()));
    es2.push_back(variant);
    m_Es2Entries.push_back(entry.Write());
}

bool ReadText(const std::filesystem::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}
} // namespace

std::string CompileVelmar(const std::string& text, const std::string& where, CompiledShader& out,
                          ShaderCompileCache* cache)
{
    out.file = where;
    Parser parser(text, where, out, cache != nullptr ? *cache : ShaderCompileCache::ForProcess());
    return parser.Parse();
}

std::string CompileShaderFolder(const std::string& folder, std::vector<CompiledShader>& out, ShaderCompileCache* cache)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".velmar")
            sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    std::map<std::string, const CompiledShader*> byName;
    out.reserve(sources.size());
    for (const fs::path& source : sources)
    {
        std::string text;
        if (!ReadText(source, text))
            return source.string() + ": cannot be read";
        out.emplace_back();
        CompiledShader& compiled = out.back();
        compiled.stem = source.stem().string();
        if (std::string error = CompileVelmar(text, source.string(), compiled, cache); !error.empty())
            return error;
    }
    for (const CompiledShader& compiled : out)
    {
        auto inserted = byName.emplace(compiled.parsed.m_Name, &compiled);
        if (!inserted.second)
            return compiled.file + ":" + std::to_string(compiled.line) + ": the shader \"" + compiled.parsed.m_Name +
                   "\" is also declared in " + inserted.first->second->file;
    }
    for (const CompiledShader& compiled : out)
    {
        for (const std::string& used : compiled.usedShaders)
        {
            const size_t colon = used.find(':');
            const std::string name = used.substr(colon + 1);
            if (byName.count(name) == 0)
                return compiled.file + ":" + used.substr(0, colon) + ": UsePass names the shader \"" + name +
                       "\", which no source declares";
        }
    }
    return std::string();
}

Shader* MakeShaderAsset(const CompiledShader& compiled)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    *shader->GetParsedForm() = compiled.parsed;
    shader->SetPlatformDataForWrite(&compiled.platform);
    return shader;
}

std::string AddDefaultResources(const std::vector<CompiledShader>& shaders, SerializedFileWriter& writer)
{
    for (const auto& row : kBuiltinShaders)
    {
        const CompiledShader* found = nullptr;
        for (const CompiledShader& compiled : shaders)
            if (compiled.stem == row.first &&
                std::filesystem::path(compiled.file).parent_path().filename() == "builtin")
                found = &compiled;
        if (found == nullptr)
            return std::string("shaders/builtin/") + row.first + ".velmar: missing (a built-in resource)";
        Shader* shader = MakeShaderAsset(*found);
        writer.AddObject(*shader, row.second);
        Object::Destroy(shader);
    }
    return std::string();
}

const char* const kNoShaderSources = "no shader sources";

std::string BuildDefaultResources(const std::string& sourceFolder, SerializedFileWriter& writer)
{
    const std::filesystem::path folder = std::filesystem::path(sourceFolder) / "shaders";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return kNoShaderSources;
    std::vector<CompiledShader> shaders;
    if (std::string error = CompileShaderFolder(folder.string(), shaders); !error.empty())
        return error;
    return AddDefaultResources(shaders, writer);
}
