// Internal calls of QuellinEngine.WWW over the engine's download object (the script object's
// m_Ptr holds the counted request), and Application.OpenURL.
#include <string>

#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/Assets/WebRequest/WebRequestShellLink.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Assets/WebRequest/WWWAudio.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/ScriptRecordField.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// The request lives in the script object's m_Ptr, behind the disposable interface's table.
ScriptRecordField s_Request("m_Ptr");

const char kDisposed[] = "WWW class has already been disposed.";
const char kCachedOnly[] = "WWWCached data can only be accessed using the assetBundle property!";

WWW& RequestOrRaise(ScriptingObjectPtr self)
{
    WWW* www = static_cast<WWW*>(s_Request.Get(self));
    if (www == nullptr)
        RaiseNullReferenceException("%s", kDisposed);
    return *www;
}

// Kind 2: the data belongs to the bundle.
bool IsCachedKind(WWW& www)
{
    if (www.GetType() != 2)
        return false;
    LogErrorMessage(kCachedOnly);
    return true;
}

ScriptingClassPtr ByteClass()
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr && manager->GetCoreClasses().byte != nullptr
               ? manager->GetCoreClasses().byte
               : ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "Byte");
}

void WWW_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData, ScriptingArrayPtr headers)
{
    EngineString address = ScriptingStringArgument(url);
    HeaderMap map;
    const int64_t count = ScriptingArrayLengthSafe(headers);
    for (int64_t i = 0; i < count - 1; i += 2)
    {
        EngineString name =
            ScriptingStringArgument(static_cast<ScriptingStringPtr>(ScriptingArrayLoadReference(headers, i)));
        EngineString value =
            ScriptingStringArgument(static_cast<ScriptingStringPtr>(ScriptingArrayLoadReference(headers, i + 1)));
        SetHeader(map, std::string_view(name.c_str(), name.size()), std::string_view(value.c_str(), value.size()),
                  true);
    }
    const void* data = nullptr;
    int64_t length = -1;
    if (postData != nullptr)
    {
        length = ScriptingArrayLength(postData);
        data = length > 0 ? ScriptingArrayElementPtr(postData, 0, 1) : nullptr;
    }
    WWW* www = WWW::Create(address.c_str(), data, length, map, false, Hash128(), 0);
    s_Request.Set(self, www);
}

void WWW_DestroyWWW(ScriptingObjectPtr self, bool cancel)
{
    WWW* www = static_cast<WWW*>(s_Request.Get(self));
    if (www == nullptr)
        return;
    s_Request.Set(self, nullptr);
    WWW::ReleaseAsync(www, cancel);
}

ScriptingStringPtr WWW_get_responseHeadersString(ScriptingObjectPtr self)
{
    return ScriptingStringNew(RequestOrRaise(self).GetResponseHeaders().c_str());
}

ScriptingArrayPtr WWW_get_bytes(ScriptingObjectPtr self)
{
    WWW& www = RequestOrRaise(self);
    if (IsCachedKind(www))
        return nullptr;
    if (!www.GetError().has_value() && !www.IsDownloadHandlerDone())
        return ScriptingArrayNew(ByteClass(), 1, 0);
    std::vector<uint8_t> bytes = www.CopyData();
    return ScriptingArrayFromValues(ByteClass(), bytes.data(), bytes.size(), 1);
}

ScriptingStringPtr WWW_get_error(ScriptingObjectPtr self)
{
    std::optional<std::string> error = RequestOrRaise(self).GetError();
    return error.has_value() ? ScriptingStringNew(error->c_str()) : nullptr;
}

ScriptingObjectPtr WWW_GetTexture(ScriptingObjectPtr self, bool markNonReadable)
{
    WWW& www = RequestOrRaise(self);
    if (IsCachedKind(www))
        return nullptr;
    Texture2D* texture = CreateTexture2D(2, 2, kTexFormatARGB32, true);
    if (texture == nullptr)
        return nullptr;
    if (!www.IsDownloadHandlerDone())
        texture->LoadImage(nullptr, 0, false, markNonReadable);
    else
    {
        std::vector<uint8_t> bytes = www.CopyData();
        texture->LoadImage(bytes.data(), bytes.size(), false, markNonReadable);
    }
    return GetOrCreateScriptingWrapper(texture);
}

// A clip fed by the download, through the audio module (null without it, or when the module
// refuses the download). The 3D flag is not the clip's: clips carry no 3D setting.
ScriptingObjectPtr WWW_GetAudioClipInternal(ScriptingObjectPtr self, bool, bool stream, bool compressed,
                                            int32_t audioType)
{
    IAudio* audio = GetAudioModuleInterface();
    if (audio == nullptr)
        return nullptr;
    WWW& www = RequestOrRaise(self);
    if (IsCachedKind(www))
        return nullptr;
    WWWAudio* adapter = new WWWAudio(&www);
    const std::string url = www.GetUrl();
    Object* clip =
        static_cast<Object*>(audio->CreateAudioClipFromWWW(adapter, url.c_str(), stream, compressed, audioType));
    if (clip == nullptr)
        return nullptr;
    www.SetAudioClip(clip);
    return GetOrCreateScriptingWrapper(clip);
}

// The bundle a finished download streamed into: its load ran through the preload manager while the
// request was not yet done, so a done request has it loaded (or its error text says why not).
ScriptingObjectPtr WWW_get_assetBundle(ScriptingObjectPtr self)
{
    WWW& www = RequestOrRaise(self);
    if (!www.IsDone())
    {
        LogErrorMessage("You are trying to load data from a www stream which has not completed the download yet.\n"
                        "You need to yield the download or wait until isDone returns true.");
        return nullptr;
    }
    if (www.GetError().has_value())
        return nullptr;
    WWWAssetBundleStream* stream = www.GetBundleStream();
    if (stream == nullptr || stream->GetOperation() == nullptr)
    {
        LogErrorMessage(("The AssetBundle '" + www.GetUrl() +
                         "' can't be loaded because the downloaded data is not an AssetBundle.")
                            .c_str());
        return nullptr;
    }
    Object* bundle = Object::IDToPointer(stream->GetOperation()->GetBundleInstanceID());
    return bundle != nullptr ? GetOrCreateScriptingWrapper(bundle) : nullptr;
}

bool WWW_get_isDone(ScriptingObjectPtr self)
{
    return RequestOrRaise(self).IsDone();
}

void Application_OpenURL(ScriptingStringPtr url)
{
    EngineString text = ScriptingStringArgument(url);
    if (GetWebRequestShellLink().openURL != nullptr)
        GetWebRequestShellLink().openURL(text.c_str());
}
} // namespace

void RegisterWWWInternalCalls()
{
    RegisterInternalCall("QuellinEngine.WWW::InitWWW", &WWW_InitWWW);
    RegisterInternalCall("QuellinEngine.WWW::DestroyWWW", &WWW_DestroyWWW);
    RegisterInternalCall("QuellinEngine.WWW::get_responseHeadersString", &WWW_get_responseHeadersString);
    RegisterInternalCall("QuellinEngine.WWW::get_bytes", &WWW_get_bytes);
    RegisterInternalCall("QuellinEngine.WWW::get_error", &WWW_get_error);
    RegisterInternalCall("QuellinEngine.WWW::GetTexture", &WWW_GetTexture);
    RegisterInternalCall("QuellinEngine.WWW::GetAudioClipInternal", &WWW_GetAudioClipInternal);
    RegisterInternalCall("QuellinEngine.WWW::get_isDone", &WWW_get_isDone);
    RegisterInternalCall("QuellinEngine.WWW::get_assetBundle", &WWW_get_assetBundle);
    RegisterInternalCall("QuellinEngine.Application::OpenURL", &Application_OpenURL);
}
