#pragma once
// Runs `f` and returns "Class: message" of the managed exception it throws ("" when none).
#include <string>

#include "scriptrt/Exception.h"
#include "scriptrt/String.h"

namespace RtTest
{

template<class F>
std::string ThrownText(F&& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return e->ToString()->ToUTF8();
    }
    return "";
}

} // namespace RtTest
