#pragma once
// QuellinEngine.Helpers.ObjectStack: the class library's non-generic stack under the engine's
// name, for script code that keeps a stack of mixed objects (built only empty).
//
//     auto s = QuellinEngine::Helpers::ObjectStack::New();
//     s->Push(item); s->Pop();
#include "scriptrt/ObjectCollections.h"

namespace QuellinEngine::Helpers
{
class ObjectStack : public System::Collections::Stack
{
    SCRIPT_CLASS(ObjectStack, System::Collections::Stack);

public:
    void ctor() { System::Collections::Stack::ctor(); }
};
} // namespace QuellinEngine::Helpers
