#pragma once
// The class library's attributes beyond System.Attribute itself.
//
//   SCRIPT_METHOD(Fire, SCRIPT_ATTR(System::ObsoleteAttribute, "Use FireAt"_s))
#include "scriptrt/Corlib.h"
#include "scriptrt/String.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System
{

class ObsoleteAttribute : public Attribute
{ // "System.ObsoleteAttribute"
    SCRIPT_CLASS(ObsoleteAttribute, Attribute);

public:
    void ctor() {}
    void ctor(scriptrt::Ref<String> message) { _message = message; }
    void ctor(scriptrt::Ref<String> message, bool error)
    {
        _message = message;
        _error = error;
    }
    scriptrt::Ref<String> get_Message() { return _message; }
    bool get_IsError() { return _error; }

private:
    scriptrt::Ref<String> _message;
    bool _error;
};

} // namespace System

#pragma pop_macro("SCRIPTRT_IMAGE")
