#include "Tools/ContentBuilder/Physics2DSourceChecks.h"

#include <cfloat>
#include <cmath>
#include <sstream>

#include <rapidjson/document.h>

namespace
{
// The first coordinate of the point that no finite float holds.
std::string CheckPoint(const JsonValue& point, const std::string& path)
{
    if (!point.IsObject())
        return std::string();
    for (const char* axis : {"x", "y"})
    {
        auto member = point.FindMember(axis);
        if (member == point.MemberEnd() || !member->value.IsNumber())
            continue;
        const double value = member->value.GetDouble();
        if (!(std::fabs(value) <= FLT_MAX))
        {
            std::ostringstream text;
            text << path << "." << axis << ": " << value << " is no finite point coordinate";
            return text.str();
        }
    }
    return std::string();
}

std::string CheckPoints(const JsonValue& points, const std::string& path)
{
    if (!points.IsArray())
        return std::string();
    for (rapidjson::SizeType i = 0; i < points.Size(); ++i)
        if (std::string unfit = CheckPoint(points[i], path + "[" + std::to_string(i) + "]"); !unfit.empty())
            return unfit;
    return std::string();
}
} // namespace

std::string CheckPhysics2DComponentSource(const std::string& className, const JsonValue& entry,
                                          const std::string& entryPath)
{
    if ((className != "EdgeCollider2D" && className != "PolygonCollider2D") || !entry.IsObject())
        return std::string();
    if (auto offset = entry.FindMember("m_Offset"); offset != entry.MemberEnd())
        if (std::string unfit = CheckPoint(offset->value, entryPath + ".m_Offset"); !unfit.empty())
            return unfit;
    auto points = entry.FindMember("m_Points");
    if (points == entry.MemberEnd())
        return std::string();
    if (className == "EdgeCollider2D")
        return CheckPoints(points->value, entryPath + ".m_Points");
    if (!points->value.IsObject())
        return std::string();
    auto paths = points->value.FindMember("m_Paths");
    if (paths == points->value.MemberEnd() || !paths->value.IsArray())
        return std::string();
    for (rapidjson::SizeType i = 0; i < paths->value.Size(); ++i)
        if (std::string unfit =
                CheckPoints(paths->value[i], entryPath + ".m_Points.m_Paths[" + std::to_string(i) + "]");
            !unfit.empty())
            return unfit;
    return std::string();
}
