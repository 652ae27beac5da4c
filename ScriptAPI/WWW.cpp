#include "ScriptAPI/WWW.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/QuellinException.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/StringLibrary.h"

namespace QuellinEngine
{
using scriptrt::Ref;
using System::String;
using System::StringComparison;
using System::Collections::Generic::Dictionary;
using System::Text::Encoding;

void WWW::ctor(Text url)
{
    InitWWW(url, nullptr, nullptr);
}

void WWW::ctor(Text url, Ref<WebFormBuilder> form)
{
    if (form == nullptr)
        scriptrt::Throw(System::NullReferenceException::New());
    StringArray flattened = FlattenedHeadersFrom(form->get_headers());
    InitWWW(url, form->get_data(), flattened);
}

void WWW::ctor(Text url, Bytes postData, Headers headers)
{
    InitWWW(url, postData, FlattenedHeadersFrom(headers));
}

Ref<Encoding> WWW::get_DefaultEncoding()
{
    return Encoding::get_ASCII();
}

void WWW::Dispose()
{
    DestroyWWW(true);
}

void WWW::Finalize()
{
    BaseFinalizer base{this};
    DestroyWWW(false);
}

bool WWW::get_isDone()
{
    return SCRIPT_ICALL("QuellinEngine.WWW::get_isDone()", bool(WWW*))(this);
}

WWW::Bytes WWW::get_bytes()
{
    return SCRIPT_ICALL("QuellinEngine.WWW::get_bytes()", Bytes(WWW*))(this);
}

WWW::Text WWW::get_error()
{
    return SCRIPT_ICALL("QuellinEngine.WWW::get_error()", Text(WWW*))(this);
}

WWW::Text WWW::get_responseHeadersString()
{
    return SCRIPT_ICALL("QuellinEngine.WWW::get_responseHeadersString()", Text(WWW*))(this);
}

void WWW::InitWWW(Text url, Bytes postData, StringArray headers)
{
    SCRIPT_ICALL("QuellinEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])",
                 void(WWW*, Text, Bytes, StringArray))
    (this, url, postData, headers);
}

void WWW::DestroyWWW(bool cancel)
{
    SCRIPT_ICALL("QuellinEngine.WWW::DestroyWWW(System.Boolean)", void(WWW*, bool))(this, cancel);
}

Ref<Texture2D> WWW::GetTexture(bool markNonReadable)
{
    return SCRIPT_ICALL("QuellinEngine.WWW::GetTexture(System.Boolean)", Ref<Texture2D>(WWW*, bool))(this,
                                                                                                     markNonReadable);
}

Ref<Texture2D> WWW::get_texture()
{
    return GetTexture(false);
}

Ref<AudioClip> WWW::GetAudioClipInternal(bool threeD, bool stream, bool compressed, AudioType audioType)
{
    return SCRIPT_ICALL("QuellinEngine.WWW::GetAudioClipInternal(System.Boolean,System.Boolean,System.Boolean,"
                        "QuellinEngine.AudioType)",
                        Ref<AudioClip>(WWW*, bool, bool, bool, AudioType))(this, threeD, stream, compressed, audioType);
}

Ref<AudioClip> WWW::get_audioClip()
{
    return GetAudioClipInternal(true, false, false, AudioType::UNKNOWN);
}

Ref<AudioClip> WWW::GetAudioClip(bool threeD)
{
    return GetAudioClipInternal(threeD, false, false, AudioType::UNKNOWN);
}

Ref<AudioClip> WWW::GetAudioClip(bool threeD, bool stream)
{
    return GetAudioClipInternal(threeD, stream, false, AudioType::UNKNOWN);
}

Ref<AudioClip> WWW::GetAudioClip(bool threeD, bool stream, AudioType audioType)
{
    return GetAudioClipInternal(threeD, stream, false, audioType);
}

Ref<QuellinEngine::Object> WWW::get_assetBundle()
{
    return SCRIPT_ICALL("QuellinEngine.WWW::get_assetBundle()", Ref<QuellinEngine::Object>(WWW*))(this);
}

WWW::Headers WWW::get_responseHeaders()
{
    if (!get_isDone())
        scriptrt::Throw(QuellinException::New(String::FromUTF8("WWW is not finished downloading yet")));
    return ParseHTTPHeaderString(get_responseHeadersString());
}

WWW::Text WWW::get_text()
{
    if (!get_isDone())
        scriptrt::Throw(QuellinException::New(String::FromUTF8("WWW is not ready downloading yet")));
    Bytes bytes = get_bytes();
    return GetTextEncoder()->GetString(bytes);
}

WWW::StringArray WWW::FlattenedHeadersFrom(Headers headers)
{
    if (headers == nullptr)
        return nullptr;
    StringArray flat = scriptrt::Array<Text>::New(int64_t(headers->get_Count()) * 2);
    int32_t i = 0;
    for (auto entry : *headers)
    {
        flat->data()[i++] = entry.Key != nullptr ? entry.Key->ToString() : nullptr;
        flat->data()[i++] = entry.Value != nullptr ? entry.Value->ToString() : nullptr;
    }
    return flat;
}

WWW::Headers WWW::ParseHTTPHeaderString(Text input)
{
    if (input == nullptr)
        scriptrt::Throw(System::ArgumentException::New(String::FromUTF8("input was null to the parsing method")));
    Headers result = Dictionary<Text, Text>::New(
        Ref<System::Collections::Generic::IEqualityComparer<Text>>(System::StringComparer::get_OrdinalIgnoreCase()));
    const int32_t length = input->get_Length();
    int32_t position = 0;
    bool first = true;
    Text separator = String::FromUTF8(": ");
    while (position < length)
    {
        int32_t end = position;
        while (end < length && input->get_Chars(end) != u'\r' && input->get_Chars(end) != u'\n')
            ++end;
        Text line = input->Substring(position, end - position);
        // A line ends at CR, LF or CR LF.
        position = end;
        if (position < length && input->get_Chars(position) == u'\r')
            ++position;
        if (position < length && input->get_Chars(position) == u'\n')
            ++position;
        if (first)
        {
            first = false;
            if (line->StartsWith(String::FromUTF8("HTTP")))
            {
                result->set_Item(String::FromUTF8("STATUS"), line);
                continue;
            }
        }
        int32_t at = line->IndexOf(separator);
        if (at == -1)
            continue;
        Text key = line->Substring(0, at)->ToUpper();
        Text value = line->Substring(at + 2);
        Text previous;
        if (result->TryGetValue(key, previous))
            value = String::Concat(previous, String::FromUTF8(","), value);
        result->set_Item(key, value);
    }
    return result;
}

Ref<Encoding> WWW::GetTextEncoder()
{
    Headers headers = get_responseHeaders();
    Text contentType;
    if (!headers->TryGetValue(String::FromUTF8("CONTENT-TYPE"), contentType))
        return Encoding::get_UTF8();
    int32_t charset = contentType->IndexOf(String::FromUTF8("charset"), StringComparison::OrdinalIgnoreCase);
    if (charset == -1)
        return Encoding::get_UTF8();
    int32_t equals = contentType->IndexOf(u'=', charset);
    if (equals == -1)
        return Encoding::get_UTF8();
    Text name = contentType->Substring(equals + 1)->Trim();
    name = name->Trim(u'\'')->Trim(u'"')->Trim();
    int32_t semicolon = name->IndexOf(u';');
    if (semicolon > -1)
        name = name->Substring(0, semicolon);
    try
    {
        return Encoding::GetEncoding(name);
    }
    catch (scriptrt::Thrown<System::Exception>&)
    {
        Debug::Log(String::Concat(String::FromUTF8("Unsupported encoding: '"), name, String::FromUTF8("'")));
        return Encoding::get_UTF8();
    }
}
} // namespace QuellinEngine

SCRIPT_REFLECT(
    QuellinEngine::WWW, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr),
    SCRIPT_METHOD_SIG(ctor, void(QuellinEngine::WWW::Text)),
    SCRIPT_METHOD_SIG(ctor, void(QuellinEngine::WWW::Text, scriptrt::Ref<QuellinEngine::WebFormBuilder>)),
    SCRIPT_METHOD_SIG(ctor, void(QuellinEngine::WWW::Text, QuellinEngine::WWW::Bytes, QuellinEngine::WWW::Headers)),
    SCRIPT_PROPERTY(DefaultEncoding), SCRIPT_METHOD(Dispose), SCRIPT_PROPERTY(isDone), SCRIPT_PROPERTY(bytes),
    SCRIPT_PROPERTY(error), SCRIPT_PROPERTY(responseHeaders), SCRIPT_PROPERTY(text), SCRIPT_PROPERTY(texture),
    SCRIPT_PROPERTY(assetBundle), SCRIPT_PROPERTY(audioClip),
    SCRIPT_METHOD_SIG(GetAudioClip, scriptrt::Ref<QuellinEngine::AudioClip>(bool)),
    SCRIPT_METHOD_SIG(GetAudioClip, scriptrt::Ref<QuellinEngine::AudioClip>(bool, bool)),
    SCRIPT_METHOD_SIG(GetAudioClip, scriptrt::Ref<QuellinEngine::AudioClip>(bool, bool, QuellinEngine::AudioType)),
    SCRIPT_PRIVATE_METHOD(GetAudioClipInternal), SCRIPT_PRIVATE_METHOD(InitWWW), SCRIPT_PRIVATE_METHOD(DestroyWWW),
    SCRIPT_PRIVATE_METHOD(GetTexture), SCRIPT_PRIVATE_METHOD(get_responseHeadersString),
    SCRIPT_PRIVATE_METHOD(GetTextEncoder), SCRIPT_METHOD(FlattenedHeadersFrom), SCRIPT_METHOD(ParseHTTPHeaderString),
    SCRIPT_IMPLEMENTS(System::IDisposable), SCRIPT_FINALIZER());
