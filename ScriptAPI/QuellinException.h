#pragma once
// QuellinEngine.QuellinException: the engine's own exception class.
#include "scriptrt/Exception.h"

namespace QuellinEngine
{
class QuellinException : public System::SystemException
{
    SCRIPT_EXCEPTION(QuellinException, System::SystemException);

public:
    void ctor();
    void ctor(scriptrt::Ref<System::String> message) { _message = message; }
    void ctor(scriptrt::Ref<System::String> message, scriptrt::Ref<System::Exception> inner)
    {
        _message = message;
        _innerException = inner;
    }
};
} // namespace QuellinEngine
