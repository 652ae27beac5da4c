#pragma once
// Implemented by script classes that want to hear about their own serialization.
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class ISerializationCallbackReceiver : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ISerializationCallbackReceiver);

public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};
} // namespace QuellinEngine
