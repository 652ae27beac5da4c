#pragma once
// QuellinEngine.WWW: the script handle of one HTTP request the engine runs in the background.
// A coroutine may yield it until the download is done.
//
//     Ref<WWW> www = WWW::New("https://example.com/scores"_s);
//     co_yield www;
//     if (www->get_error() == nullptr) Debug::Log(www->get_text());
//     www->Dispose();                       // cancels a transfer still running
//
// After Dispose every member that needs the request raises NullReferenceException
// "WWW class has already been disposed.". text and responseHeaders raise QuellinException
// before the download is done.
#include <cstdint>

#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/WebFormBuilder.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Encoding.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class WWW : public System::Object, public System::IDisposable
{
    SCRIPT_CLASS(WWW, System::Object);

public:
    using Bytes = scriptrt::Ref<scriptrt::Array<uint8_t>>;
    using Text = scriptrt::Ref<System::String>;
    using Headers = scriptrt::Ref<System::Collections::Generic::Dictionary<Text, Text>>;
    using StringArray = scriptrt::Ref<scriptrt::Array<Text>>;

    void ctor(Text url);
    void ctor(Text url, scriptrt::Ref<WebFormBuilder> form);
    void ctor(Text url, Bytes postData, Headers headers);

    static scriptrt::Ref<System::Text::Encoding> get_DefaultEncoding();

    void Dispose() override;
    void Finalize() override;

    bool get_isDone();
    Bytes get_bytes();
    Text get_error();
    Headers get_responseHeaders();
    Text get_text();
    scriptrt::Ref<Texture2D> get_texture();
    // The asset bundle the download streamed into once it is done (null before, on an error, or
    // when the body is no bundle); every read answers the same bundle.
    scriptrt::Ref<QuellinEngine::Object> get_assetBundle();
    // A clip that plays the download (null without audio, or for a type it cannot play): the
    // whole file once it is downloaded, or as it arrives when streamed. audioType 0 takes the
    // type from the URL's extension.
    scriptrt::Ref<AudioClip> get_audioClip();
    scriptrt::Ref<AudioClip> GetAudioClip(bool threeD);
    scriptrt::Ref<AudioClip> GetAudioClip(bool threeD, bool stream);
    scriptrt::Ref<AudioClip> GetAudioClip(bool threeD, bool stream, AudioType audioType);

    static StringArray FlattenedHeadersFrom(Headers headers);
    static Headers ParseHTTPHeaderString(Text input);

private:
    void InitWWW(Text url, Bytes postData, StringArray headers);
    void DestroyWWW(bool cancel);
    scriptrt::Ref<Texture2D> GetTexture(bool markNonReadable);
    scriptrt::Ref<AudioClip> GetAudioClipInternal(bool threeD, bool stream, bool compressed, AudioType audioType);
    Text get_responseHeadersString();
    scriptrt::Ref<System::Text::Encoding> GetTextEncoder();

    void* m_Ptr;
};
} // namespace QuellinEngine
