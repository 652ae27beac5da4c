#include "Runtime/GfxDevice/opengles/GlslSource.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

std::string Trim(const std::string& text)
{
    const char* const blanks = " \n\t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

const char kAdrenoDefine[] = "#define QUELLIN_ADRENO_ES3 1\n";
} // namespace

std::string ExtractDefineBlocks(const char* keyword, const std::string& source, std::string* remainder)
{
    const std::string open = std::string("#ifdef ") + keyword;
    if (remainder != nullptr)
        remainder->clear();
    std::string result;
    size_t p = 0;
    size_t previousEnd = std::string::npos; // the "#" of the last taken block's "#endif"
    while (true)
    {
        const size_t at = source.find(open, p);
        if (at == std::string::npos)
            break;
        const size_t f = at + open.size();
        if (f >= source.size() || !IsSpace(source[f]))
        {
            p = f;
            continue;
        }
        int depth = 1;
        size_t scan = f;
        size_t end = std::string::npos;
        bool unclosed = false;
        while (depth > 0)
        {
            const size_t endif = source.find("#endif", scan);
            if (endif == std::string::npos)
            {
                unclosed = true;
                break;
            }
            const size_t nested = source.find("#if", scan);
            if (nested != std::string::npos && nested < endif)
            {
                ++depth;
                scan = nested + 1;
            }
            else
            {
                --depth;
                scan = endif + 1;
                end = endif;
            }
        }
        if (unclosed)
            break;
        result.append(source, f, end - f);
        if (remainder != nullptr)
        {
            const size_t from = previousEnd == std::string::npos ? 0 : previousEnd + 7;
            if (from < at)
                remainder->append(source, from, at - from);
        }
        previousEnd = end;
        p = end + 1;
    }
    if (remainder != nullptr)
    {
        if (result.empty())
            *remainder = source;
        else if (previousEnd + 7 < source.size())
            remainder->append(source, previousEnd + 7, std::string::npos);
    }
    return result;
}

bool IsArrayUniformName(const char* name, size_t nameLength, int32_t arraySize, bool* endsWithZeroIndex)
{
    const bool endsWithZero = nameLength >= 4 && std::memcmp(name + nameLength - 3, "[0]", 3) == 0;
    if (endsWithZeroIndex != nullptr)
        *endsWithZeroIndex = endsWithZero;
    return endsWithZero || arraySize > 1;
}

GlslStageSources AssembleStageSources(const std::string& text)
{
    std::string remainder, next;
    const std::string vertex = ExtractDefineBlocks("VERTEX", text, &remainder);
    const std::string fragment = ExtractDefineBlocks("FRAGMENT", remainder, &next);
    const std::string geometry = ExtractDefineBlocks("GEOMETRY", next, &remainder);
    const std::string domain = ExtractDefineBlocks("DOMAIN", remainder, &next);
    const std::string hull = ExtractDefineBlocks("HULL", next, &remainder);
    const std::string& shared = remainder;
    const auto withShared = [&shared](const std::string& section) {
        return section.size() >= 3 ? shared + section : section;
    };
    GlslStageSources stages;
    stages.hasSections = !vertex.empty() || !fragment.empty() || !geometry.empty() || !domain.empty() || !hull.empty();
    stages.vertex = Trim(shared + vertex);
    stages.fragment = Trim(shared + fragment);
    stages.geometry = Trim(withShared(geometry));
    stages.tessControl = Trim(withShared(hull));
    stages.tessEvaluation = Trim(withShared(domain));
    return stages;
}

void SplitGlslHeader(const std::string& text, std::string& header, std::string& rest)
{
    size_t i = 0;
    while (i < text.size())
    {
        if (IsSpace(text[i]))
        {
            ++i;
            continue;
        }
        if (text[i] == '#' && (text.compare(i + 1, 3, "ext") == 0 || text.compare(i + 1, 3, "ver") == 0))
        {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r')
                ++i;
            continue;
        }
        break;
    }
    header = text.substr(0, i);
    rest = text.substr(i);
}

std::string InsertAdrenoDefine(const std::string& text)
{
    std::string header, rest;
    SplitGlslHeader(text, header, rest);
    return header + kAdrenoDefine + rest;
}

std::string CompleteFragmentSource(const std::string& text, int32_t level, bool highpFragment, bool adreno)
{
    std::string result = text;
    if (IsGlesLevelES(level) && result.find("precision highp float") == std::string::npos &&
        result.find("precision mediump float") == std::string::npos)
    {
        std::string header, rest;
        SplitGlslHeader(result, header, rest);
        result = header + (highpFragment ? "precision highp float" : "precision mediump float") + ";\n" + rest;
    }
    if (adreno)
        result = InsertAdrenoDefine(result);
    return result;
}

uint32_t CreateFragmentShaderGLES(GlesApi& api, const std::string& text)
{
    const GlesCaps& gles = GetGlesCaps();
    const std::string completed = CompleteFragmentSource(text, gles.level, gles.hasHighpFragment, gles.isAdreno);
    return api.CreateShader(4, completed.c_str());
}

void LayoutUniformCache(GlslUniformCache& cache, const GpuProgramParameters& parameters)
{
    cache.offsets.clear();
    int32_t total = 0;
    const auto place = [&](const GpuProgramParameters::ValueParameterArray& list) {
        for (const GpuProgramParameters::ValueParameter& param : list)
        {
            cache.offsets.push_back(total);
            total += int32_t(param.rows) * int32_t(param.columns) * std::max(param.arraySize, 1);
        }
    };
    place(parameters.GetValueParams());
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
        place(buffer.values);
    cache.values.clear();
    cache.values.resize_initialized(size_t(total), 0x7FC00000u);
}
