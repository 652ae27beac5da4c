#pragma once
// Runs System.Object's finaliser when the scope ends, also when the class's own clean-up throws:
// the first line of a Finalize override that frees a native record.
//
//     void Gradient::Finalize() { BaseFinalizer base{this}; Cleanup(); }

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct BaseFinalizer
{
    System::Object* object;
    ~BaseFinalizer() { object->System::Object::Finalize(); }
};
} // namespace QuellinEngine
