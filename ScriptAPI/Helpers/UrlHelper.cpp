#include "ScriptAPI/Helpers/UrlHelper.h"

#include "scriptrt/Reflect.h"
#include "scriptrt/Uri.h"

namespace QuellinEngine::Helpers
{
scriptrt::Ref<System::String> UrlHelper::ResolveRedirect(scriptrt::Ref<System::String> baseUrl,
                                                         scriptrt::Ref<System::String> redirectUrl)
{
    // A leading '/' is a path on the same host: it must not be read as a file path.
    const System::UriKind kind =
        redirectUrl->get_Chars(0) == u'/' ? System::UriKind::Relative : System::UriKind::RelativeOrAbsolute;
    scriptrt::Ref<System::Uri> redirect = System::Uri::New(redirectUrl, kind);
    if (redirect->get_IsAbsoluteUri())
        return redirectUrl;
    scriptrt::Ref<System::Uri> base = System::Uri::New(baseUrl, System::UriKind::Absolute);
    return System::Uri::New(base, redirect)->get_AbsoluteUri();
}
} // namespace QuellinEngine::Helpers

SCRIPT_REFLECT(QuellinEngine::Helpers::UrlHelper, "QuellinEngine.Helpers", SCRIPT_METHOD(ResolveRedirect));
