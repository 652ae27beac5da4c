#pragma once
// QuellinEngine.Gradient: a script handle on a native colour gradient, which it owns from
// construction until its finaliser runs. Its one field is the native gradient's address; engine
// code that copies gradients (script field serialization) goes through it.
//
//     Ref<Gradient> g = Gradient::New();     // white and opaque at both ends
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class Gradient : public System::Object
{
    SCRIPT_CLASS(Gradient, System::Object);

public:
    void ctor();
    // Frees the native gradient, then runs the base finaliser in every case.
    void Finalize() override;

private:
    void Init();
    void Cleanup();

    void* m_Ptr;
};
} // namespace QuellinEngine
