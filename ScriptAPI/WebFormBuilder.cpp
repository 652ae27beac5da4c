#include "ScriptAPI/WebFormBuilder.h"

#include <cstring>
#include <string>
#include <vector>

#include "ScriptAPI/Random.h"
#include "ScriptAPI/WebTranscoder.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
using scriptrt::Ref;
using System::String;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;
using System::Text::Encoding;

namespace
{
void Append(std::vector<uint8_t>& out, const WebFormBuilder::Bytes& bytes)
{
    if (bytes != nullptr && bytes->get_Length() > 0)
        out.insert(out.end(), bytes->data(), bytes->data() + bytes->get_Length());
}

void Append(std::vector<uint8_t>& out, const char* ascii)
{
    out.insert(out.end(), ascii, ascii + std::strlen(ascii));
}

WebFormBuilder::Bytes Utf8(const WebFormBuilder::Text& text)
{
    return Encoding::get_UTF8()->GetBytes(text);
}

bool IsPng(const WebFormBuilder::Bytes& bytes)
{
    static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes->get_Length() >= 9 && std::memcmp(bytes->data(), kSignature, 8) == 0;
}
} // namespace

void WebFormBuilder::ctor()
{
    m_PartBodies = List<Bytes>::New();
    m_PartNames = List<Text>::New();
    m_PartFileNames = List<Text>::New();
    m_PartContentTypes = List<Text>::New();
    m_HasFiles = false;
    m_Boundary = scriptrt::Array<uint8_t>::New(40);
    for (int32_t i = 0; i < 40; ++i)
    {
        int32_t n = Random::Range(48, 110);
        if (n > 57)
            n += 7;
        if (n > 90)
            n += 6;
        m_Boundary->data()[i] = static_cast<uint8_t>(n);
    }
}

void WebFormBuilder::AddField(Text fieldName, Text value)
{
    AddField(fieldName, value, Encoding::get_UTF8());
}

void WebFormBuilder::AddField(Text fieldName, Text value, Ref<Encoding> encoding)
{
    m_PartNames->Add(fieldName);
    m_PartFileNames->Add(nullptr);
    m_PartBodies->Add(encoding->GetBytes(value));
    m_PartContentTypes->Add(
        String::Concat(String::FromUTF8("text/plain; charset=\""), encoding->get_WebName(), String::FromUTF8("\"")));
}

void WebFormBuilder::AddBinaryData(Text fieldName, Bytes contents)
{
    AddBinaryData(fieldName, contents, nullptr, nullptr);
}

void WebFormBuilder::AddBinaryData(Text fieldName, Bytes contents, Text fileName)
{
    AddBinaryData(fieldName, contents, fileName, nullptr);
}

void WebFormBuilder::AddBinaryData(Text fieldName, Bytes contents, Text fileName, Text mimeType)
{
    m_HasFiles = true;
    if (contents == nullptr)
        scriptrt::Throw(System::NullReferenceException::New());
    const bool png = IsPng(contents);
    if (fileName == nullptr)
        fileName = String::Concat(fieldName, String::FromUTF8(png ? ".png" : ".dat"));
    if (mimeType == nullptr)
        mimeType = String::FromUTF8(png ? "image/png" : "application/octet-stream");
    m_PartNames->Add(fieldName);
    m_PartFileNames->Add(fileName);
    m_PartBodies->Add(contents);
    m_PartContentTypes->Add(mimeType);
}

Ref<Dictionary<WebFormBuilder::Text, WebFormBuilder::Text>> WebFormBuilder::get_headers()
{
    auto headers = Dictionary<Text, Text>::New();
    if (m_HasFiles)
        headers->set_Item(String::FromUTF8("Content-Type"),
                          String::Concat(String::FromUTF8("multipart/form-data; boundary=\""),
                                         Encoding::get_UTF8()->GetString(m_Boundary), String::FromUTF8("\"")));
    else
        headers->set_Item(String::FromUTF8("Content-Type"), String::FromUTF8("application/x-www-form-urlencoded"));
    return headers;
}

WebFormBuilder::Bytes WebFormBuilder::HeaderName(Text name)
{
    if (WebTranscoder::IsSevenBitClean(name, Encoding::get_UTF8()) && !name->Contains(String::FromUTF8("=?")))
        return Utf8(name);
    Text word = String::Concat(String::FromUTF8("=?"), Encoding::get_UTF8()->get_WebName(), String::FromUTF8("?Q?"));
    word =
        String::Concat(word, WebTranscoder::EncodeQuotedPrintable(name, Encoding::get_UTF8()), String::FromUTF8("?="));
    return Utf8(word);
}

WebFormBuilder::Bytes WebFormBuilder::PartBody(int32_t index)
{
    return m_PartBodies->get_Item(index);
}

WebFormBuilder::Bytes WebFormBuilder::get_data()
{
    std::vector<uint8_t> out;
    out.reserve(1024);
    const int32_t parts = m_PartNames->get_Count();
    if (!m_HasFiles)
    {
        for (int32_t i = 0; i < parts; ++i)
        {
            Bytes name = WebTranscoder::EscapeUrlBytes(Utf8(m_PartNames->get_Item(i)));
            Bytes value = WebTranscoder::EscapeUrlBytes(PartBody(i));
            if (i > 0)
                Append(out, "&");
            Append(out, name);
            Append(out, "=");
            Append(out, value);
        }
    }
    else
    {
        for (int32_t i = 0; i < parts; ++i)
        {
            Append(out, "\r\n--");
            Append(out, m_Boundary);
            Append(out, "\r\nContent-Type: ");
            Append(out, Utf8(m_PartContentTypes->get_Item(i)));
            Append(out, "\r\nContent-Disposition: form-data; name=\"");
            Append(out, HeaderName(m_PartNames->get_Item(i)));
            Append(out, "\"");
            Text fileName = m_PartFileNames->get_Item(i);
            if (fileName != nullptr)
            {
                Append(out, "; filename=\"");
                Append(out, HeaderName(fileName));
                Append(out, "\"");
            }
            Append(out, "\r\n\r\n");
            Append(out, PartBody(i));
        }
        Append(out, "\r\n--");
        Append(out, m_Boundary);
        Append(out, "--\r\n");
    }
    Bytes data = scriptrt::Array<uint8_t>::New(static_cast<int64_t>(out.size()));
    if (!out.empty())
        std::memcpy(data->data(), out.data(), out.size());
    return data;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(
    QuellinEngine::WebFormBuilder, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_PartBodies),
    SCRIPT_PRIVATE_FIELD(m_PartNames), SCRIPT_PRIVATE_FIELD(m_PartFileNames), SCRIPT_PRIVATE_FIELD(m_PartContentTypes),
    SCRIPT_PRIVATE_FIELD(m_Boundary), SCRIPT_PRIVATE_FIELD(m_HasFiles), SCRIPT_CTOR(),
    SCRIPT_METHOD_SIG(AddField, void(QuellinEngine::WebFormBuilder::Text, QuellinEngine::WebFormBuilder::Text)),
    SCRIPT_METHOD_SIG(AddField, void(QuellinEngine::WebFormBuilder::Text, QuellinEngine::WebFormBuilder::Text,
                                     scriptrt::Ref<System::Text::Encoding>)),
    SCRIPT_METHOD_SIG(AddBinaryData, void(QuellinEngine::WebFormBuilder::Text, QuellinEngine::WebFormBuilder::Bytes)),
    SCRIPT_METHOD_SIG(AddBinaryData, void(QuellinEngine::WebFormBuilder::Text, QuellinEngine::WebFormBuilder::Bytes,
                                          QuellinEngine::WebFormBuilder::Text)),
    SCRIPT_METHOD_SIG(AddBinaryData, void(QuellinEngine::WebFormBuilder::Text, QuellinEngine::WebFormBuilder::Bytes,
                                          QuellinEngine::WebFormBuilder::Text, QuellinEngine::WebFormBuilder::Text)),
    SCRIPT_PROPERTY(headers), SCRIPT_PROPERTY(data));
