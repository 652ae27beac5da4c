#include "Tools/ContentBuilder/NativeComponentSource.h"

#include <cstring>

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Physics2DSourceChecks.h"

std::string AddNativeComponentFromSource(GameObject& object, const JsonValue& entry, const std::string& entryPath,
                                         Component** added, bool fill)
{
    if (added != nullptr)
        *added = nullptr;
    auto name = entry.FindMember("class");
    if (name == entry.MemberEnd() || !name->value.IsString() || name->value.GetStringLength() == 0)
        return entryPath + ".class: expected a text";
    const std::string className(name->value.GetString(), name->value.GetStringLength());
    const std::string quoted = QuoteForMessage(className);
    const int32_t classID =
        className.find('\0') == std::string::npos ? TypeManager::Get().ClassNameToClassID(className.c_str()) : -1;
    const RTTI* type = classID >= 0 ? TypeManager::Get().ClassIDToRTTI(classID) : nullptr;
    if (type == nullptr)
        return entryPath + ".class: no class " + quoted;
    if (!RTTI::IsDerivedFrom(type, TypeOf<Component>()) || type->isAbstract || type->factory == nullptr)
        return entryPath + ".class: " + quoted + " is not a component class";
    if (RTTI::IsDerivedFrom(type, TypeOf<CodeBehaviour>()))
        return entryPath + ".class: " + quoted + " is a script behaviour: name its class with \"script\"";
    if (std::string unfit = CheckPhysics2DComponentSource(className, entry, entryPath); !unfit.empty())
        return unfit;
    EngineString refusal;
    Component* component = AddComponentChecked(object, classID, nullptr, &refusal);
    if (component == nullptr)
        return entryPath + ".class: " + quoted + " refused: " + std::string(refusal.c_str());
    if (added != nullptr)
        *added = component;
    return fill ? FillNativeComponentFromSource(*component, entry, entryPath) : std::string();
}

std::string FillNativeComponentFromSource(Component& component, const JsonValue& entry, const std::string& entryPath)
{
    // Every member but "class" is a stored field of the component.
    JsonDocument fields;
    fields.SetObject();
    for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
        if (std::strcmp(member->name.GetString(), "class") != 0)
            fields.AddMember(JsonValue(member->name, fields.GetAllocator()),
                             JsonValue(member->value, fields.GetAllocator()), fields.GetAllocator());
    const std::string filled = FillObjectFromJson(component, fields, entryPath, kIgnoreHierarchyLinks);
    if (filled.empty())
        return std::string();
    // The fill names the member from its own root: joined to the entry's path.
    if (filled.compare(0, entryPath.size() + 2, entryPath + ": ") == 0)
        return entryPath + "." + filled.substr(entryPath.size() + 2);
    return filled;
}
