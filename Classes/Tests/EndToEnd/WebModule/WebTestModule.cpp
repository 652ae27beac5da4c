// A test module linked into a player program for the end-to-end web run. Once the first scene has
// woken it adds a game object with the script WebRoundTrip, whose Start coroutine does what a game
// script would against the server at QUELLIN_TEST_WEB_URL: posts a form to "/echo", yields the
// WWW and prints its text and response headers; downloads "/flag.png" as a texture and prints its
// size; downloads "/fleet.bundle" and prints the assets of its assetBundle; then quits. Every line
// it prints starts with "web: ".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/AssetBundle.h"
#include "ScriptAPI/AssetBundleRequest.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/WWW.h"
#include "ScriptAPI/WebFormBuilder.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace WebTest
{
using QuellinEngine::WWW;
using scriptrt::Ref;
using System::String;

void Print(const std::string& line)
{
    std::printf("web: %s\n", line.c_str());
    std::fflush(stdout);
}

// Text of a managed string on one line: line feeds become '|'.
std::string OneLine(const Ref<String>& text)
{
    if (text == nullptr)
        return "(null)";
    std::string line = text->ToUTF8();
    for (char& c : line)
        if (c == '\n')
            c = '|';
    return line;
}

Ref<String> Url(const char* path)
{
    const char* base = std::getenv("QUELLIN_TEST_WEB_URL");
    return String::FromUTF8((std::string(base != nullptr ? base : "") + path).c_str());
}

void PrintRequest(const char* what, const Ref<WWW>& www)
{
    Print(std::string(what) + " done: " + (www->get_isDone() ? "true" : "false") +
          ", error: " + OneLine(www->get_error()));
}

class WebRoundTrip : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(WebRoundTrip, QuellinEngine::CodeBehaviour);

public:
    Ref<System::Collections::IEnumerator> Start()
    {
        Ref<QuellinEngine::WebFormBuilder> form = QuellinEngine::WebFormBuilder::New();
        form->AddField("ship"_s, "Aurora"_s);
        form->AddField("crew"_s, "12 sailors"_s);
        Ref<WWW> post = WWW::New(Url("/echo"), form);
        co_yield post;
        PrintRequest("post", post);
        Print("post text: " + OneLine(post->get_text()));
        WWW::Headers headers = post->get_responseHeaders();
        Print("post status: " + OneLine(headers->get_Item("STATUS"_s)));
        // Keys are upper-cased, lookups ignore case.
        Print("post content type: " + OneLine(headers->get_Item("content-type"_s)));
        post->Dispose();

        Ref<WWW> image = WWW::New(Url("/flag.png"));
        co_yield image;
        PrintRequest("image", image);
        Ref<QuellinEngine::Texture2D> texture = image->get_texture();
        Print("texture: " + std::to_string(texture->get_width()) + "x" + std::to_string(texture->get_height()));
        image->Dispose();

        Ref<WWW> download = WWW::New(Url("/fleet.bundle"));
        co_yield download;
        PrintRequest("bundle", download);
        Ref<QuellinEngine::AssetBundle> bundle =
            scriptrt::Cast<QuellinEngine::AssetBundle>(download->get_assetBundle());
        if (bundle == nullptr)
            Print("bundle: none");
        else
        {
            Ref<QuellinEngine::AssetBundleRequest> all = bundle->LoadAllAssetsAsync();
            co_yield all;
            Ref<scriptrt::Array<Ref<QuellinEngine::Object>>> assets = all->get_allAssets();
            for (int32_t i = 0; i < assets->get_Length(); ++i)
                Print("bundle asset: " + OneLine(assets->data()[i]->get_name()));
            bundle->Unload(true);
        }
        download->Dispose();

        Print("finished");
        QuellinEngine::Application::Quit();
    }
};

bool s_Added = false;

void AddRoundTrip(int32_t, LoadedObjectLists&, int32_t)
{
    if (s_Added)
        return;
    s_Added = true;
    QuellinEngine::GameObject::New("Web round trip"_s)->AddComponent<WebRoundTrip>();
}

const bool s_Registered = GetGlobalCallbacks().sceneLoadedAfterAwake.Register(&AddRoundTrip);
} // namespace WebTest

SCRIPT_REFLECT(WebTest::WebRoundTrip, "");
