#include "Runtime/Core/Geometry/SpriteOutlineGenerator.h"

#include <algorithm>
#include <cmath>

#include "Kits/Tess/Tess.h"
#include "Runtime/Core/Logging/LogAssert.h"

// Corner grid --------------------------------------------------------------------------

OutlineBitGrid TraceOutlineFromAlpha(const uint8_t* pixels, int width, int height, int alphaTolerance, int extrude)
{
    OutlineBitGrid corners;
    if (!pixels || width <= 0 || height <= 0)
        return corners;
    corners.Reset(width + 1, height + 1);

    const size_t count = static_cast<size_t>(width) * height;
    dynamic_array<uint8_t> mask(kMemDefault);
    mask.resize_initialized(count, 0);
    for (size_t i = 0; i < count; ++i)
        mask[i] = pixels[i * 4 + 3] > alphaTolerance ? 1 : 0;

    if (extrude > 0)
    {
        // City-block distance to the nearest set pixel, in two passes.
        dynamic_array<int32_t> distance(kMemDefault);
        distance.resize_uninitialized(count);
        const int32_t far = width + height;
        for (size_t i = 0; i < count; ++i)
            distance[i] = mask[i] ? 0 : far;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                int32_t& d = distance[static_cast<size_t>(y) * width + x];
                if (y > 0)
                    d = std::min(d, distance[static_cast<size_t>(y - 1) * width + x] + 1);
                if (x > 0)
                    d = std::min(d, distance[static_cast<size_t>(y) * width + x - 1] + 1);
            }
        }
        for (int y = height - 1; y >= 0; --y)
        {
            for (int x = width - 1; x >= 0; --x)
            {
                int32_t& d = distance[static_cast<size_t>(y) * width + x];
                if (y + 1 < height)
                    d = std::min(d, distance[static_cast<size_t>(y + 1) * width + x] + 1);
                if (x + 1 < width)
                    d = std::min(d, distance[static_cast<size_t>(y) * width + x + 1] + 1);
            }
        }
        for (size_t i = 0; i < count; ++i)
            mask[i] = distance[i] <= extrude ? 1 : 0;
    }

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            if (!mask[static_cast<size_t>(y) * width + x])
                continue;
            corners.Set(x, y, true);
            corners.Set(x + 1, y + 1, true);
            corners.Set(x, y + 1, true);
            corners.Set(x + 1, y, true);
        }
    }
    return corners;
}

// Contours -----------------------------------------------------------------------------

namespace
{
const int kDirections[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

// Flips the cells enclosed by the contour (an edge-flag fill against the first point's column):
// interior corners clear, corners inside holes become set; then clears the contour itself.
void ClearContour(OutlineBitGrid& grid, const dynamic_array<OutlineContourPoint>& points)
{
    const int n = static_cast<int>(points.size());
    if (n == 0)
        return;
    const int x0 = points[0].x;
    int prevY = points[n - 1].y;
    auto toggleSpan = [&](int y, int x) {
        for (int cx = std::min(x, x0); cx < std::max(x, x0); ++cx)
            grid.Toggle(cx, y);
    };
    int i = 0;
    while (i < n)
    {
        OutlineContourPoint p = points[i];
        int j = i + 1;
        for (; j < n && points[j].y == p.y; ++j)
        {
            const OutlineContourPoint& q = points[j];
            if ((q.x > p.x && prevY < p.y) || (q.x < p.x && prevY > p.y))
                p = q;
        }
        toggleSpan(p.y, p.x);
        if (j < n && prevY != p.y && points[j].y == prevY)
            toggleSpan(p.y, p.x);
        prevY = p.y;
        i = j;
    }
    for (const OutlineContourPoint& point : points)
        grid.Set(point.x, point.y, false);
}

} // namespace

bool ExtractNextOutlineContour(OutlineBitGrid& working, const OutlineBitGrid& reference,
                               dynamic_array<OutlineContourPoint>& points, int32_t& outKind, float& outArea)
{
    const int width = working.GetWidth();
    // A contour visits each corner at most a few times; the cap only guards the loop.
    const size_t maxSteps = working.GetBitCount() * 4 + 8;
    for (;;)
    {
        const int64_t first = working.FindFirstSet();
        if (first < 0)
            return false;
        const OutlineContourPoint start = {static_cast<int32_t>(first % width), static_cast<int32_t>(first / width)};
        const int32_t kind = reference.Get(start.x, start.y) ? OutlinePath::kOuter : OutlinePath::kHole;

        points.clear();
        float area = 0.0f;
        OutlineContourPoint previous = {start.x - 1, start.y};
        OutlineContourPoint current = start;
        for (size_t step = 0; step < maxSteps; ++step)
        {
            points.push_back(current);
            const int code = OutlineDirectionCode(previous.x, previous.y, current.x, current.y);
            if (code < 0)
                break;
            bool found = false;
            OutlineContourPoint next = current;
            for (int k = 0; k < 8; ++k)
            {
                const int* d = kDirections[(code + k) % 8];
                if (working.Get(current.x + d[0], current.y + d[1]))
                {
                    next = {current.x + d[0], current.y + d[1]};
                    found = true;
                    break;
                }
            }
            if (!found)
                break;
            area += (static_cast<float>(current.x) * next.y - static_cast<float>(current.y) * next.x) * 0.5f;
            if (next == start)
                break;
            previous = current;
            current = next;
        }

        ClearContour(working, points);
        // The fill must at least clear the start corner, or the same contour would come back.
        working.Set(start.x, start.y, false);
        if (std::fabs(area) < 4.0f)
            continue;
        if ((area < 0.0f && kind == OutlinePath::kOuter) || (area > 0.0f && kind == OutlinePath::kHole))
            std::reverse(points.begin(), points.end());
        outKind = kind;
        outArea = std::fabs(area);
        return true;
    }
}

void GenerateSpriteOutline(SpriteOutlineGenerator& generator, const uint8_t* pixels, int width, int height,
                           int alphaTolerance, bool holeDetection, int extrude, int simplifyMode, float tolerance,
                           float pushDistance)
{
    generator.paths.clear();
    generator.referenceGrid = TraceOutlineFromAlpha(pixels, width, height, alphaTolerance, extrude);
    generator.workingGrid = TraceOutlineFromAlpha(pixels, width, height, alphaTolerance, extrude);
    if (generator.workingGrid.GetBitCount() == 0)
        return;

    dynamic_array<OutlineContourPoint> points(kMemDefault);
    int32_t kind = OutlinePath::kOuter;
    float area = 0.0f;
    float total = 0.0f;
    while (ExtractNextOutlineContour(generator.workingGrid, generator.referenceGrid, points, kind, area))
    {
        if (kind == OutlinePath::kHole)
        {
            if (!holeDetection)
                continue;
            if (tolerance < 0.0f && area < static_cast<float>(width) * static_cast<float>(height) * 0.25f)
                continue;
        }
        generator.paths.emplace_back(points.data(), static_cast<int>(points.size()), width, height, kind, area,
                                     pushDistance);
        total += kind == OutlinePath::kOuter ? area : -area;
    }

    if (tolerance < 0.0f)
    {
        float weight = 0.0f;
        for (const OutlinePath& path : generator.paths)
            weight +=
                path.GetKind() == OutlinePath::kHole ? 2.0f : static_cast<float>(path.GetVertices().size()) - 2.0f;
        // Without a weight there is nothing to simplify: keep every vertex.
        tolerance = weight > 0.0f ? std::clamp(1.0f - 0.00040690103f * total / weight, 0.0f, 1.0f) : 0.0f;
    }
    for (OutlinePath& path : generator.paths)
    {
        path.Simplify(simplifyMode, tolerance);
        for (OutlineVertex& v : path.GetVertices())
        {
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
    }
}

bool GenerateSpriteOutlinePaths(const uint8_t* rgba, int width, int height, int alphaTolerance, bool holeDetection,
                                int extrude, float detail, const Vector2f& pivot, float pixelsPerUnit,
                                dynamic_array<dynamic_array<Vector2f>>& outPaths)
{
    outPaths.clear();
    if (!rgba)
    {
        LogErrorMessage(
            "Sprite outline generation failed - could not read texture pixel data. Did you forget to make the "
            "texture readable?");
        return false;
    }
    if (!(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit))
        return false;
    extrude = std::clamp(extrude, 1, 32);
    const float tolerance = detail >= 0.0f ? 1.0f - std::fmin(detail, 1.0f) : detail;

    SpriteOutlineGenerator generator;
    GenerateSpriteOutline(generator, rgba, width, height, alphaTolerance, holeDetection, extrude, 1, tolerance, 1.0f);
    outPaths.reserve(generator.paths.size());
    for (size_t i = 0; i < generator.paths.size(); ++i)
    {
        const OutlinePath copy = CopyOutlinePath(generator.paths, static_cast<int>(i));
        dynamic_array<Vector2f>& path = outPaths.emplace_back(kMemDynamicArray);
        path.reserve(copy.GetVertices().size());
        for (const OutlineVertex& v : copy.GetVertices())
            path.push_back(Vector2f((v.x - pivot.x) / pixelsPerUnit, (v.y - pivot.y) / pixelsPerUnit));
    }
    return true;
}

bool GetSpriteOutlineBounds(const SpriteOutlineGenerator& generator, Rectf& outRect)
{
    if (generator.paths.empty())
        return false;
    float minX = generator.paths[0].GetMinX(), minY = generator.paths[0].GetMinY();
    float maxX = generator.paths[0].GetMaxX(), maxY = generator.paths[0].GetMaxY();
    for (const OutlinePath& path : generator.paths)
    {
        minX = std::fmin(minX, path.GetMinX());
        minY = std::fmin(minY, path.GetMinY());
        maxX = std::fmax(maxX, path.GetMaxX());
        maxY = std::fmax(maxY, path.GetMaxY());
    }
    outRect = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

// Triangulation ------------------------------------------------------------------------

bool TriangulateSpriteOutline(const dynamic_array<OutlinePath>& paths, dynamic_array<Vector2f>& outVertices,
                              dynamic_array<uint16_t>& outIndices, bool roundVertices)
{
    if (paths.empty())
        return true;
    outVertices.clear();
    outIndices.clear();
    TESStesselator* tess = tessNewTess(nullptr);
    if (!tess)
        return false;

    for (size_t i = 0; i < paths.size(); ++i)
    {
        const OutlinePath copy = CopyOutlinePath(paths, static_cast<int>(i));
        const dynamic_array<OutlineVertex>& points = copy.GetVertices();
        if (!points.empty())
            tessAddContour(tess, 2, &points[0].x, sizeof(OutlineVertex), static_cast<int>(points.size()));
    }
    bool ok = tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr) != 0;
    if (ok)
    {
        const TESSreal* vertices = tessGetVertices(tess);
        const TESSindex* elements = tessGetElements(tess);
        const int vertexCount = tessGetVertexCount(tess);
        const int triangleCount = tessGetElementCount(tess);
        outIndices.reserve(static_cast<size_t>(triangleCount) * 3);
        for (int t = 0; ok && t < triangleCount; ++t)
        {
            for (int k = 0; k < 3; ++k)
            {
                const TESSindex index = elements[t * 3 + k];
                if (index < 0 || index >= vertexCount)
                {
                    ok = false;
                    break;
                }
                const Vector2f p(vertices[index * 2], vertices[index * 2 + 1]);
                size_t found = outVertices.size();
                for (size_t v = 0; v < outVertices.size(); ++v)
                {
                    if (std::fabs(outVertices[v].x - p.x) <= 1e-5f && std::fabs(outVertices[v].y - p.y) <= 1e-5f)
                    {
                        found = v;
                        break;
                    }
                }
                if (found == outVertices.size())
                {
                    if (found >= 65536)
                    {
                        ok = false;
                        break;
                    }
                    outVertices.push_back(p);
                }
                outIndices.push_back(static_cast<uint16_t>(found));
            }
        }
    }
    tessDeleteTess(tess);
    if (!ok)
    {
        outVertices.clear();
        outIndices.clear();
        return false;
    }
    if (roundVertices)
    {
        for (Vector2f& v : outVertices)
            v = Vector2f(std::floor(v.x + 0.5f), std::floor(v.y + 0.5f));
    }
    return true;
}
