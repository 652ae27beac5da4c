#pragma once
// Attributes on component classes: [ComponentMenuPath("Game/Turret", 10)] (where the class is
// listed in an add-component menu), [ContextCommand("Reset")] (a command on the component's context
// menu; a validator says whether the command of that name is available), [SingleComponent] (a game
// object holds at most one of the class; the component queries honour it).
#include <cstdint>

#include "scriptrt/Corlib.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class ComponentMenuPathAttribute : public System::Attribute
{
    SCRIPT_CLASS(ComponentMenuPathAttribute, System::Attribute);

public:
    void ctor(scriptrt::Ref<System::String> path) { ctor(path, 0); }
    void ctor(scriptrt::Ref<System::String> path, int32_t menuOrder);

    scriptrt::Ref<System::String> menuPath;
    int32_t order;
};

class ContextCommandAttribute : public System::Attribute
{
    SCRIPT_CLASS(ContextCommandAttribute, System::Attribute);

public:
    static constexpr int32_t kDefaultPriority = 1000000;
    void ctor(scriptrt::Ref<System::String> name) { ctor(name, false, kDefaultPriority); }
    void ctor(scriptrt::Ref<System::String> name, bool validator) { ctor(name, validator, kDefaultPriority); }
    void ctor(scriptrt::Ref<System::String> name, bool validator, int32_t commandPriority);

    scriptrt::Ref<System::String> itemName;
    bool isValidator;
    int32_t priority;
};

class SingleComponentAttribute : public System::Attribute
{
    SCRIPT_CLASS(SingleComponentAttribute, System::Attribute);

public:
    void ctor();
};
} // namespace QuellinEngine
