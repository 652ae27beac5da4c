#pragma once
// QuellinEngine.AndroidJNIHelper: the Java bridge's debug switch, kept so that scripts written for
// several platforms run here; setting it changes nothing on this platform.
//
//     AndroidJNIHelper::set_debug(true);
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class AndroidJNIHelper : public System::Object
{
    SCRIPT_CLASS(AndroidJNIHelper, System::Object);

public:
    static void set_debug(bool value);
};
} // namespace QuellinEngine
