#pragma once
// [PreferBinarySerialization]: a data object stored in binary form.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class PreferBinarySerialization : public System::Attribute
{
    SCRIPT_CLASS(PreferBinarySerialization, System::Attribute);
};
} // namespace QuellinEngine
