#pragma once
// QuellinEngine.Helpers.UrlHelper: where an HTTP redirect leads, given the address that answered
// with it.
//
//     UrlHelper::ResolveRedirect("http://host/a/b"_s, "/c"_s);          // "http://host/c"
//     UrlHelper::ResolveRedirect("http://host/a/b"_s, "https://x/y"_s); // unchanged
#include "scriptrt/String.h"

namespace QuellinEngine::Helpers
{
class UrlHelper : public System::Object
{
    SCRIPT_CLASS(UrlHelper, System::Object);

public:
    // An absolute redirect is returned as it is; a relative one is resolved against the base by
    // the address rules and returned as absolute text. A null redirect raises
    // NullReferenceException, an empty one IndexOutOfRangeException, malformed texts
    // UriFormatException.
    static scriptrt::Ref<System::String> ResolveRedirect(scriptrt::Ref<System::String> baseUrl,
                                                         scriptrt::Ref<System::String> redirectUrl);
};
} // namespace QuellinEngine::Helpers
