#include "Tools/ContentBuilder/EngineManagerSourceChecks.h"

#include <rapidjson/document.h>

std::string CheckEngineManagerSource(const std::string& manager, const JsonValue& document, const std::string& where)
{
    if ((manager != "PhysicsManager" && manager != "Physics2DSettings") || !document.IsObject())
        return std::string();
    auto matrix = document.FindMember("m_LayerCollisionMatrix");
    if (matrix == document.MemberEnd() || !matrix->value.IsArray() || matrix->value.Size() == 32)
        return std::string();
    return where + ": m_LayerCollisionMatrix: expected 32 entries, one per layer, not " +
           std::to_string(matrix->value.Size());
}
