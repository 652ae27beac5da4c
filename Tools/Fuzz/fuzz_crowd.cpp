// Fuzzes the crowd: one field of 3 × 3 baked tiles with two walls, and a program read from the
// bytes of members added with any parameters (non-finite ones too), targets, obstacle records
// of any shape and motion, member and obstacle removals, tile removals under walking members,
// and updates in between. The checks are the sanitizers' (no crash, no read or write outside the
// crowd's pools, no leak once the crowd and mesh are gone) and one of our own: a member that
// entered the crowd always has a finite position.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"

namespace
{
void AddRect(std::vector<float>& v, std::vector<int>& t, float x0, float z0, float x1, float z1)
{
    const int b = int(v.size() / 3);
    v.insert(v.end(), {x0, 0, z0, x0, 0, z1, x1, 0, z1, x1, 0, z0});
    t.insert(t.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

void AddBox(std::vector<float>& v, std::vector<int>& t, float x0, float z0, float x1, float z1)
{
    const int b = int(v.size() / 3);
    for (int k = 0; k < 8; ++k)
        v.insert(v.end(), {(k & 1) ? x1 : x0, (k & 2) ? 3.0f : -1.0f, (k & 4) ? z1 : z0});
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces)
        t.insert(t.end(), {b + f[0], b + f[1], b + f[2], b + f[0], b + f[2], b + f[3]});
}

const NavMeshBakeResult& Baked()
{
    static const NavMeshBakeResult result = [] {
        NavMeshBakeInput in;
        in.params = {8.0f, 2.0f, 0.5f, 0.4f, 0.25f};
        AddRect(in.walkableVerts, in.walkableTris, 0, 0, 24, 24);
        AddBox(in.blockingVerts, in.blockingTris, 6, -1, 10, 16);
        AddBox(in.blockingVerts, in.blockingTris, 14, 8, 18, 25);
        NavMeshBakeResult r;
        if (!BakeNavMesh(in, r))
            std::abort();
        return r;
    }();
    return result;
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Mostly a coordinate over the field and a little beyond; sometimes raw bits (NaN, infinity).
    float Coord()
    {
        const uint8_t kind = Byte();
        if (kind < 8)
        {
            uint32_t bits = 0;
            for (int i = 0; i < 4; ++i)
                bits = (bits << 8) | Byte();
            float f;
            std::memcpy(&f, &bits, sizeof(f));
            return f;
        }
        return float(Byte()) * (30.0f / 255.0f) - 3.0f;
    }
    float Small() { return Byte() < 4 ? Coord() : float(Byte()) / 64.0f; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const NavMeshBakeResult& baked = Baked();
    std::vector<std::vector<unsigned char>> blobs;
    for (const NavMeshBakedTile& t : baked.tiles)
        blobs.push_back(t.data);
    dtNavMesh* mesh = dtNewNavMesh();
    mesh->init(baked.params);
    std::vector<dtTileHandle> tiles;
    for (auto& b : blobs)
    {
        dtTileHandle h = 0;
        mesh->addTile(b.data(), int(b.size()), 0, 1, &h);
        tiles.push_back(h);
    }
    Crowd* crowd = new Crowd();
    if (!crowd->Init(4) || !crowd->InitQueries(mesh, nullptr, 4096, 5.0f))
        std::abort();
    crowd->SetPredictionHorizon(2.0f);

    Reader r{data, size};
    std::vector<int32_t> members, obstacles;
    for (int op = 0; op < 400 && !r.empty(); ++op)
    {
        switch (r.Byte() % 9)
        {
            case 0:
            case 1:
            {
                CrowdMemberParams p = {};
                p.radius = r.Small();
                p.height = r.Small() * 4.0f;
                p.maxAcceleration = r.Small() * 16.0f;
                p.maxSpeed = r.Small() * 4.0f;
                p.stoppingDistance = r.Small();
                p.areaMask = r.Byte() < 16 ? 0u : 0xFFFFFFFFu;
                p.priority = r.Byte();
                p.options = r.Byte() & 15;
                p.avoidanceType = r.Byte() % 6;
                int32_t handle = -1;
                const Vector3f at(r.Coord(), r.Coord() * 0.1f, r.Coord());
                if (crowd->AddMember(at, p, handle))
                    members.push_back(handle);
                break;
            }
            case 2:
                if (!members.empty())
                    crowd->RequestMoveTarget(members[r.Byte() % members.size()], Vector3f(r.Coord(), 0, r.Coord()));
                break;
            case 3:
            {
                int32_t index = -1;
                if (crowd->AllocObstacle(index))
                    obstacles.push_back(index);
                break;
            }
            case 4:
                if (!obstacles.empty())
                {
                    const int32_t index = obstacles[r.Byte() % obstacles.size()];
                    crowd->SetObstacleMotion(index, Vector3f(r.Coord(), r.Coord() * 0.1f, r.Coord()),
                                             Vector3f(r.Small(), 0, r.Small()));
                    const Vector3f e(r.Small() * 4.0f, r.Small() * 4.0f, r.Small() * 4.0f);
                    const float a = float(r.Byte()) * 0.0246f;
                    const Vector3f ax(std::cos(a), 0, std::sin(a)), ay(0, 1, 0), az(-std::sin(a), 0, std::cos(a));
                    if (r.Byte() & 1)
                        crowd->SetObstacleBox(index, e, ax, ay, az);
                    else
                        crowd->SetObstacleCapsule(index, e, ax, ay, az);
                }
                break;
            case 5:
                if (!obstacles.empty())
                {
                    const size_t k = r.Byte() % obstacles.size();
                    crowd->FreeObstacle(obstacles[k]);
                    obstacles.erase(obstacles.begin() + long(k));
                }
                break;
            case 6:
                if (!members.empty())
                {
                    const size_t k = r.Byte() % members.size();
                    crowd->RemoveMember(members[k]);
                    members.erase(members.begin() + long(k));
                }
                break;
            case 7:
            {
                const size_t k = r.Byte() % tiles.size();
                if (tiles[k] != 0)
                {
                    mesh->removeTile(tiles[k], nullptr, nullptr);
                    tiles[k] = 0;
                }
                break;
            }
            default:
            {
                const int updates = 1 + r.Byte() % 8;
                for (int u = 0; u < updates; ++u)
                    crowd->Update(r.Byte() < 4 ? r.Coord() : 0.05f);
                for (int32_t h : members)
                {
                    const CrowdMember* m = crowd->GetMember(h);
                    if (m == nullptr || !std::isfinite(m->position.x) || !std::isfinite(m->position.z))
                        std::abort();
                }
                break;
            }
        }
    }
    delete crowd;
    dtDeleteNavMesh(mesh);
    return 0;
}
