#include "Kits/GI/EnlightenUpdateManager.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace Enlighten
{
bool ExecuteTaskStep(TaskWorkerContext* context, int32_t workerIndex)
{
    return context != nullptr && context->ExecuteStep(workerIndex);
}

// ---- Solution spaces ----------------------------------------------------------------------------

void ReleaseSystemSolutionSpace(SystemSolutionSpace* space)
{
    if (space == nullptr)
        return;
    if (space->m_Irradiance != nullptr)
        space->m_Irradiance->Release();
    if (space->m_Directionality != nullptr)
        space->m_Directionality->Release();
    space->~SystemSolutionSpace();
    Geo::AlignedFree(space);
}

bool IsSolutionSpaceSettled(const SystemSolutionSpace* space)
{
    return space != nullptr && space->m_SolvedVersion.load() == space->m_InputVersion.load();
}

// ---- Systems ------------------------------------------------------------------------------------

BaseSystem::BaseSystem() = default;

BaseSystem::~BaseSystem()
{
    for (SystemSolutionSpace*& space : m_Spaces)
    {
        ReleaseSystemSolutionSpace(space);
        space = nullptr;
    }
}

void BaseSystem::Lock() const
{
    while (m_Lock.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
}

void BaseSystem::Unlock() const
{
    m_Lock.store(false, std::memory_order_release);
}

void BaseSystem::InitialiseSystem(const Geo::GeoGuid& id, const InputWorkspace* workspace,
                                  const PrecomputedVisibilityData* visibility)
{
    m_Id = id;
    m_InputWorkspace = workspace;
    m_Visibility = visibility;
}

void BaseSystem::SetSolutionSpace(SystemSolutionSpace* space, int32_t index)
{
    if (index < 0 || index >= kMaxSolutionSpaces)
    {
        ReleaseSystemSolutionSpace(space);
        return;
    }
    Lock();
    SystemSolutionSpace* old = m_Spaces[index];
    m_Spaces[index] = space;
    if (space != nullptr)
        m_CurrentSpace = index;
    else if (m_CurrentSpace == index)
    {
        m_CurrentSpace = -1;
        for (int32_t i = 0; i < kMaxSolutionSpaces && m_CurrentSpace < 0; ++i)
            if (m_Spaces[i] != nullptr)
                m_CurrentSpace = i;
    }
    Unlock();
    ReleaseSystemSolutionSpace(old);
}

int32_t BaseSystem::GetCurrentSolutionSpaceIndex() const
{
    Lock();
    const int32_t index = m_CurrentSpace;
    Unlock();
    return index;
}

SystemSolutionSpace* BaseSystem::GetCurrentSolutionSpace() const
{
    Lock();
    SystemSolutionSpace* space = m_CurrentSpace >= 0 ? m_Spaces[m_CurrentSpace] : nullptr;
    Unlock();
    return space;
}

void BaseSystem::ReleaseSolutionSpace(int32_t index)
{
    if (index >= 0 && index < kMaxSolutionSpaces)
        SetSolutionSpace(nullptr, index);
}

void BaseSystem::SetEnvironment(Geo::GeoGuid environmentId)
{
    m_Environment = environmentId;
    MarkInputChanged();
}

namespace
{
template<class Buffer, class Getter>
void AverageOf(const Buffer* buffer, int32_t count, Getter get, float out[4])
{
    std::memset(out, 0, 16);
    if (buffer == nullptr || count <= 0)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const float* c = get(buffer, i);
        for (int k = 0; k < 4; ++k)
            out[k] += c[k];
    }
    for (int k = 0; k < 4; ++k)
        out[k] /= static_cast<float>(count);
}
} // namespace

void BaseSystem::SetAlbedoData(const SystemAlbedoData* data)
{
    if (data == nullptr)
        return;
    AverageOf(
        data->m_AlbedoBuffer, GetNumClusters(data->m_AlbedoBuffer),
        [](const AlbedoBuffer* b, int32_t i) { return GetClusterAlbedo(b, i); }, m_AverageAlbedo);
    AverageOf(
        data->m_EmissiveBuffer, GetNumClusters(data->m_EmissiveBuffer),
        [](const EmissiveBuffer* b, int32_t i) { return GetClusterEmission(b, i); }, m_AverageEmission);
    MarkInputChanged();
}

void BaseSystem::GetAverageAlbedo(float out[4]) const
{
    std::memcpy(out, m_AverageAlbedo, 16);
}

void BaseSystem::GetAverageEmission(float out[4]) const
{
    std::memcpy(out, m_AverageEmission, 16);
}

void BaseSystem::MarkInputChanged()
{
    Lock();
    for (SystemSolutionSpace* space : m_Spaces)
        if (space != nullptr)
            space->m_InputVersion.fetch_add(1);
    Unlock();
}

bool BaseSystem::CommitSolutionOutput()
{
    return m_OutputPending.exchange(false);
}

void BaseSystem::FinishOutputCommit()
{
    m_CommittedOutputs.fetch_add(1);
}

void BaseSystem::CommitOutput()
{
    if (CommitSolutionOutput())
        FinishOutputCommit();
}

void CpuSystem::Release()
{
    this->~CpuSystem();
    Geo::AlignedFree(this);
}

// ---- Probe sets ---------------------------------------------------------------------------------

BaseProbeSet::BaseProbeSet(const RadProbeSetCore* core, const ProbeSetOutputProperties& output)
    : m_Id(GetProbeSetGUID(core)), m_NumProbes(Enlighten::GetNumProbes(core)), m_Output(output)
{
}

void BaseProbeSet::Release()
{
    this->~BaseProbeSet();
    Geo::AlignedFree(this);
}

void BaseProbeSet::SetEnvironment(Geo::GeoGuid environmentId)
{
    m_Environment = environmentId;
    MarkInputChanged();
}

void BaseProbeSet::SolveEnvironment(const float* sh)
{
    const uint32_t version = m_InputVersion.load();
    const int32_t kept = m_Output.m_NumShCoefficients;
    for (int32_t p = 0; p < m_NumProbes; ++p)
    {
        float* record = m_Output.m_Output + 27 * p;
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 9; ++i)
                record[ch * 9 + i] = i < kept ? sh[ch * 9 + i] : 0.0f;
    }
    m_SolvedVersion.store(version);
    m_OutputUpdated.store(true);
}

// ---- Lights -------------------------------------------------------------------------------------

const float LightFalloffTable::kFalloffKnots[16] = {
    1.0f,  0.8f,        0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,  0.2857143f,
    0.25f, 0.21821789f, 0.18898223f, 0.1611646f,  0.13363062f, 0.10482848f, 0.071428575f, 0.0f};

LightFalloffTable::LightFalloffTable()
{
    for (int k = 0; k < 16; ++k)
    {
        const float t = kFalloffKnots[k];
        m_Values[k] = (1.0f - t * t) * (1.0f - t * t);
    }
}

float LightFalloffTable::Evaluate(float t) const
{
    if (!(t < 1.0f))
        return 0.0f;
    if (t <= 0.0f)
        return m_Values[15];
    // Knots fall from 1 to 0: find the pair around t.
    for (int k = 0; k < 15; ++k)
    {
        const float hi = kFalloffKnots[k], lo = kFalloffKnots[k + 1];
        if (t <= hi && t >= lo)
        {
            const float f = (hi - t) / (hi - lo);
            return m_Values[k] + (m_Values[k + 1] - m_Values[k]) * f;
        }
    }
    return 0.0f;
}

// ---- Worker -------------------------------------------------------------------------------------

namespace
{
struct StoredLight
{
    int32_t type = 0;
    int32_t flags = 0;
    bool visible = true;
    union
    {
        DirectionalLight directional;
        PointLight point;
        Spotlight spot;
    };
    StoredLight() : spot() {}
};

struct StoredEnvironment
{
    float sh[27] = {};
};

// The nine functions the coefficients multiply (see the header): 1, y, z, x, xy, yz, 3z^2-1,
// xz, x^2-y^2.
void ShPolynomials(const float n[3], float out[9])
{
    out[0] = 1.0f;
    out[1] = n[1];
    out[2] = n[2];
    out[3] = n[0];
    out[4] = n[0] * n[1];
    out[5] = n[1] * n[2];
    out[6] = 3.0f * n[2] * n[2] - 1.0f;
    out[7] = n[0] * n[2];
    out[8] = n[0] * n[0] - n[1] * n[1];
}

// Projects a cube of radiance onto the coefficients: the real basis with its signs, then the
// cosine lobe and the basis constant folded in, so that evaluation is a dot with ShPolynomials.
void ProjectEnvironment(int32_t n, const float* data, float out[27])
{
    static const float kBasis[9] = {0.2820948f,  -0.48860252f, 0.48860252f, -0.48860252f, 1.0925485f,
                                    -1.0925485f, 0.31539157f,  -1.0925485f, 0.54627424f};
    static const float kFactor[9] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                     -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656855f};
    double sums[27] = {};
    double weightSum = 0.0;
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
            {
                const float u = (2.0f * j + 1.0f) / n - 1.0f, v = (2.0f * i + 1.0f) / n - 1.0f;
                float d[3];
                switch (f)
                {
                    case 0: d[0] = 1, d[1] = -v, d[2] = -u; break;
                    case 1: d[0] = -1, d[1] = -v, d[2] = u; break;
                    case 2: d[0] = u, d[1] = 1, d[2] = v; break;
                    case 3: d[0] = u, d[1] = -1, d[2] = -v; break;
                    case 4: d[0] = u, d[1] = -v, d[2] = 1; break;
                    default: d[0] = -u, d[1] = -v, d[2] = -1; break;
                }
                const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                const float len = std::sqrt(len2);
                for (float& c : d)
                    c /= len;
                const double weight = 1.0 / (len2 * len); // solid angle up to a constant
                weightSum += weight;
                float poly[9];
                ShPolynomials(d, poly);
                const float* texel = data + 4 * (size_t(f) * n * n + size_t(i) * n + j);
                for (int ch = 0; ch < 3; ++ch)
                    for (int k = 0; k < 9; ++k)
                        sums[ch * 9 + k] += weight * texel[ch] * kBasis[k] * poly[k];
            }
    const double toSolidAngle = weightSum > 0 ? 4.0 * M_PI / weightSum : 0.0;
    for (int k = 0; k < 27; ++k)
        out[k] = static_cast<float>(sums[k] * toSolidAngle * kFactor[k % 9]);
}
} // namespace

struct MultithreadCpuWorker::State
{
    // Command buffer.
    std::mutex bufferLock;
    std::condition_variable wake;
    std::condition_variable executedSignal;
    std::deque<Command*> queue;
    uint64_t committed = 0;
    uint64_t executed = 0;
    bool stopRequested = false;

    // Registries, sorted by GUID; written on the solve thread (or by a caller when unqueued),
    // read by the main thread under the lock.
    mutable std::mutex registryLock;
    std::vector<Geo::GeoGuid> systemIds;
    std::vector<BaseSystem*> systems;
    std::vector<Geo::GeoGuid> probeSetIds;
    std::vector<BaseProbeSet*> probeSets;

    std::map<Geo::GeoGuid, StoredLight> lights;
    std::map<Geo::GeoGuid, StoredEnvironment> environments;
    UpdateManagerWorkerProperties properties;
    int32_t updateCounter = -1;
    std::atomic<int32_t> maxOutstanding{1};
    std::atomic<int32_t> outstanding{0};
    std::atomic<uint32_t> completed{0};

    template<class T>
    static void Insert(std::vector<Geo::GeoGuid>& ids, std::vector<T*>& objects, T* object)
    {
        auto at = std::lower_bound(ids.begin(), ids.end(), object->GetId());
        const size_t index = static_cast<size_t>(at - ids.begin());
        if (at != ids.end() && *at == object->GetId())
        {
            T* old = objects[index];
            objects[index] = object;
            if (old != object)
                old->Release();
            return;
        }
        ids.insert(at, object->GetId());
        objects.insert(objects.begin() + static_cast<ptrdiff_t>(index), object);
    }

    template<class T>
    static void Erase(std::vector<Geo::GeoGuid>& ids, std::vector<T*>& objects, const Geo::GeoGuid& id)
    {
        const int32_t index = FindSorted(ids.data(), static_cast<int32_t>(ids.size()), id);
        if (index < 0)
            return;
        T* object = objects[index];
        ids.erase(ids.begin() + index);
        objects.erase(objects.begin() + index);
        if (object != nullptr)
            object->Release();
    }

    void MarkSystemsChanged()
    {
        for (BaseSystem* system : systems)
            if (system != nullptr)
                system->MarkInputChanged();
    }
    void MarkEnvironmentUsersChanged(const Geo::GeoGuid& id)
    {
        for (BaseSystem* system : systems)
            if (system != nullptr && system->GetEnvironment() == id)
                system->MarkInputChanged();
        for (BaseProbeSet* probeSet : probeSets)
            if (probeSet != nullptr && probeSet->GetEnvironment() == id)
                probeSet->MarkInputChanged();
    }
    void MarkProbeSetsChanged()
    {
        for (BaseProbeSet* probeSet : probeSets)
            if (probeSet != nullptr)
                probeSet->MarkInputChanged();
    }
};

MultithreadCpuWorker::MultithreadCpuWorker() : m_State(new State())
{
}

MultithreadCpuWorker::~MultithreadCpuWorker()
{
    for (Command* command : m_State->queue)
    {
        command->~Command();
        Geo::AlignedFree(command);
    }
    delete m_State;
}

void* MultithreadCpuWorker::ReserveCommand(size_t size, size_t alignment)
{
    return Geo::AlignedMalloc(size, alignment < 16 ? 16 : alignment, "Enlighten command");
}

void MultithreadCpuWorker::CommitCommand(Command* command)
{
    {
        std::lock_guard<std::mutex> lock(m_State->bufferLock);
        m_State->queue.push_back(command);
        ++m_State->committed;
    }
    m_State->wake.notify_one();
}

int32_t MultithreadCpuWorker::FindSorted(const Geo::GeoGuid* sorted, int32_t count, const Geo::GeoGuid& id)
{
    if (count <= 0)
        return -1;
    // From the middle with a step of a quarter, halving after each move; stops where the
    // predecessor is below the key, at 0, or past the end.
    int32_t index = count / 2;
    int32_t step = count / 4 > 1 ? count / 4 : 1;
    for (int32_t guard = 0; guard < 4 * count + 64; ++guard)
    {
        if (index >= count)
            break;
        if (index == 0 || sorted[index - 1] < id)
        {
            if (!(sorted[index] < id))
                break;
            index += step;
        }
        else
            index -= step;
        if (index < 0)
            index = 0;
        step = step / 2 > 1 ? step / 2 : 1;
    }
    return index < count && sorted[index] == id ? index : -1;
}

BaseSystem* MultithreadCpuWorker::FindSystem(const Geo::GeoGuid& id) const
{
    const int32_t index = FindSorted(m_State->systemIds.data(), static_cast<int32_t>(m_State->systemIds.size()), id);
    return index >= 0 ? m_State->systems[index] : nullptr;
}

BaseProbeSet* MultithreadCpuWorker::FindProbeSet(const Geo::GeoGuid& id) const
{
    const int32_t index =
        FindSorted(m_State->probeSetIds.data(), static_cast<int32_t>(m_State->probeSetIds.size()), id);
    return index >= 0 ? m_State->probeSets[index] : nullptr;
}

void MultithreadCpuWorker::UpdateLight(const LightUpdateRecord& record)
{
    if (record.m_Light == nullptr || record.m_Type < kLightDirectional || record.m_Type > kLightSpot)
        return;
    StoredLight light;
    light.type = record.m_Type;
    light.flags = record.m_Flags;
    light.visible = record.m_Visible != 0;
    switch (record.m_Type)
    {
        case kLightDirectional: light.directional = *static_cast<const DirectionalLight*>(record.m_Light); break;
        case kLightPoint: light.point = *static_cast<const PointLight*>(record.m_Light); break;
        default: light.spot = *static_cast<const Spotlight*>(record.m_Light); break;
    }
    m_State->lights[record.m_Id] = light;
    m_State->MarkSystemsChanged();
}

void MultithreadCpuWorker::RemoveLight(const Geo::GeoGuid& id)
{
    if (m_State->lights.erase(id) > 0)
        m_State->MarkSystemsChanged();
}

// ---- Update manager -----------------------------------------------------------------------------

namespace
{
// Commands the manager queues for itself.
template<class Function>
class CallCommand : public Command
{
public:
    explicit CallCommand(Function function) : m_Function(function) {}
    void Execute(MultithreadCpuWorker* worker) override { m_Function(worker); }

private:
    Function m_Function;
};

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Irradiance (as outgoing radiance of a white surface) and the dominant incoming direction at one
// texel.
void ShadeTexel(const OutputTexel* texel, const float* sh, const std::map<Geo::GeoGuid, StoredLight>& lights,
                float outColour[3], float outDirection[3])
{
    float dir[3] = {0, 0, 0};
    if (texel == nullptr)
    {
        for (int ch = 0; ch < 3; ++ch)
            outColour[ch] = std::max(0.0f, sh[ch * 9]);
        for (const auto& [id, light] : lights)
            if ((light.flags & kLightFlagEnabled) && light.visible && light.type == kLightDirectional)
                for (int ch = 0; ch < 3; ++ch)
                    outColour[ch] += 0.25f * light.directional.m_Colour[ch];
        outDirection[0] = outDirection[1] = outDirection[2] = 0.0f;
        return;
    }
    const float* n = texel->m_Normal;
    float poly[9];
    ShPolynomials(n, poly);
    for (int ch = 0; ch < 3; ++ch)
    {
        float e = 0;
        for (int k = 0; k < 9; ++k)
            e += sh[ch * 9 + k] * poly[k];
        outColour[ch] = std::max(0.0f, e);
    }
    // The linear band points toward the brighter side of the environment.
    const float luminance[3] = {0.2126f, 0.7152f, 0.0722f};
    for (int ch = 0; ch < 3; ++ch)
    {
        dir[0] += luminance[ch] * sh[ch * 9 + 3];
        dir[1] += luminance[ch] * sh[ch * 9 + 1];
        dir[2] += luminance[ch] * sh[ch * 9 + 2];
    }
    for (const auto& [id, light] : lights)
    {
        if (!(light.flags & kLightFlagEnabled) || !light.visible)
            continue;
        float toLight[3];
        float scale = 1.0f;
        const float* colour = light.directional.m_Colour;
        if (light.type == kLightDirectional)
        {
            for (int c = 0; c < 3; ++c)
                toLight[c] = -light.directional.m_Direction[c];
            const float len = std::sqrt(Dot3(toLight, toLight));
            if (len <= 0)
                continue;
            for (float& c : toLight)
                c /= len;
        }
        else
        {
            const PointLight& point = light.point;
            colour = point.m_Colour;
            for (int c = 0; c < 3; ++c)
                toLight[c] = point.m_Position[c] - texel->m_Position[c];
            const float distance = std::sqrt(Dot3(toLight, toLight));
            if (distance <= 0 || point.m_Radius <= 0)
                continue;
            for (float& c : toLight)
                c /= distance;
            scale = point.m_Falloff.Evaluate(distance / point.m_Radius);
            if (light.type == kLightSpot)
            {
                const Spotlight& spot = light.spot;
                float axis[3] = {spot.m_Direction[0], spot.m_Direction[1], spot.m_Direction[2]};
                const float axisLength = std::sqrt(Dot3(axis, axis));
                if (axisLength <= 0)
                    continue;
                const float cosAngle = -Dot3(axis, toLight) / axisLength;
                const float angle = std::acos(std::clamp(cosAngle, -1.0f, 1.0f));
                const float outer = spot.m_ConeAngle * 0.5f, inner = spot.m_InnerAngle * 0.5f;
                if (angle >= outer)
                    continue;
                if (angle > inner && outer > inner)
                    scale *= (outer - angle) / (outer - inner);
            }
        }
        const float cosine = Dot3(n, toLight);
        if (cosine <= 0 || scale <= 0)
            continue;
        float strength = 0;
        for (int ch = 0; ch < 3; ++ch)
        {
            const float add = colour[ch] * cosine * scale;
            outColour[ch] += add;
            strength += luminance[ch] * add;
        }
        for (int c = 0; c < 3; ++c)
            dir[c] += toLight[c] * strength;
    }
    std::memcpy(outDirection, dir, sizeof(dir));
}

void EncodeRGBM(const float colour[3], uint8_t out[4])
{
    float m = std::max({colour[0], colour[1], colour[2]}) / kRgbmRange;
    m = std::clamp(m, 0.0f, 1.0f);
    // Round the multiplier up to the next representable step so that rgb stays <= 1.
    const float mq = std::ceil(m * 255.0f) / 255.0f;
    out[3] = static_cast<uint8_t>(mq * 255.0f + 0.5f);
    for (int ch = 0; ch < 3; ++ch)
    {
        const float v = mq > 0 ? colour[ch] / (mq * kRgbmRange) : 0.0f;
        out[ch] = static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
}

void EncodeDirection(const float direction[3], uint8_t out[4])
{
    const float len = std::sqrt(Dot3(direction, direction));
    for (int c = 0; c < 3; ++c)
    {
        const float v = len > 0 ? direction[c] / len : 0.0f;
        out[c] = static_cast<uint8_t>(std::clamp(v * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    out[3] = static_cast<uint8_t>(std::clamp(len, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

struct MultithreadCpuUpdateManager::Solver
{
    MultithreadCpuUpdateManager* owner = nullptr;
    std::thread thread;
    IThreadGroup* group = nullptr;

    // One solve's work list.
    struct Job : TaskWorkerContext
    {
        std::vector<BaseSystem*> systems;
        std::vector<BaseProbeSet*> probeSets;
        MultithreadCpuWorker::State* state = nullptr;
        std::atomic<size_t> next{0};
        size_t perStep = 1;
        bool ExecuteStep(int32_t) override
        {
            const size_t total = systems.size() + probeSets.size();
            const size_t first = next.fetch_add(perStep);
            for (size_t i = first; i < first + perStep && i < total; ++i)
            {
                if (i < systems.size())
                    SolveSystem(systems[i]);
                else
                    SolveProbeSet(probeSets[i - systems.size()]);
            }
            return first + perStep < total;
        }
        const float* EnvironmentOf(const Geo::GeoGuid& id) const
        {
            static const float kBlack[27] = {};
            auto it = state->environments.find(id);
            return it != state->environments.end() ? it->second.sh : kBlack;
        }
        void SolveSystem(BaseSystem* system);
        void SolveProbeSet(BaseProbeSet* probeSet)
        {
            float sh[27];
            const float* env = EnvironmentOf(probeSet->GetEnvironment());
            for (int k = 0; k < 27; ++k)
                sh[k] = env[k] * state->properties.m_IndirectOutputScale;
            probeSet->SolveEnvironment(sh);
        }
    };
};

void MultithreadCpuUpdateManager::Solver::Job::SolveSystem(BaseSystem* system)
{
    SystemSolutionSpace* space = system->GetCurrentSolutionSpace();
    if (space == nullptr || space->m_Core == nullptr)
        return;
    const uint32_t version = space->m_InputVersion.load();
    const RadSystemCoreHeader& header = space->m_Core->m_Header;
    const int32_t width = header.m_OutputWidth, height = header.m_OutputHeight;
    const RadDataBlock& precomp = space->m_Core->m_Blocks[RadSystemCore::kRadiosityPrecompBlock];
    const OutputTexel* texels = nullptr;
    if (width > 0 && height > 0 && precomp.m_Data != nullptr &&
        int64_t(precomp.m_Length) == int64_t(width) * height * int64_t(sizeof(OutputTexel)))
        texels = static_cast<const OutputTexel*>(precomp.m_Data);
    const float* env = EnvironmentOf(system->GetEnvironment());
    const float scale = state->properties.m_IndirectOutputScale;

    IGpuTextureUpdater* irradiance =
        space->m_Irradiance != nullptr ? space->m_Irradiance->GetTextureUpdater() : nullptr;
    IGpuTextureUpdater* directionality =
        space->m_Directionality != nullptr ? space->m_Directionality->GetTextureUpdater() : nullptr;
    uint8_t* irradianceBase = irradiance != nullptr ? static_cast<uint8_t*>(irradiance->GetTextureData()) : nullptr;
    uint8_t* directionBase =
        directionality != nullptr ? static_cast<uint8_t*>(directionality->GetTextureData()) : nullptr;
    for (IGpuTextureUpdater* updater : {irradiance, directionality})
        if (updater != nullptr)
            updater->BeginSystem();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            float colour[3], direction[3];
            ShadeTexel(texels != nullptr ? texels + size_t(y) * width + x : nullptr, env, state->lights, colour,
                       direction);
            for (float& c : colour)
                c *= scale;
            if (irradianceBase != nullptr)
                EncodeRGBM(colour, irradianceBase + size_t(y) * irradiance->GetRowPitch() + size_t(x) * 4);
            if (directionBase != nullptr)
                EncodeDirection(direction, directionBase + size_t(y) * directionality->GetRowPitch() + size_t(x) * 4);
        }
    for (IGpuTextureUpdater* updater : {irradiance, directionality})
        if (updater != nullptr)
            updater->EndSystem();
    space->m_SolvedVersion.store(version);
    system->NotifyOutputWritten();
}

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : m_Worker(new MultithreadCpuWorker()), m_Solver(new Solver()), m_Properties(properties)
{
    m_Solver->owner = this;
    m_Solver->group = properties.m_ThreadGroup;
    if (m_Solver->group != nullptr)
        m_Solver->group->StartThreads();
    m_Worker->m_Queuing.store(true);
    MultithreadCpuWorker* worker = m_Worker;
    m_Solver->thread = std::thread([worker] {
        pthread_setname_np(pthread_self(), "EnlightenSolve");
        MultithreadCpuWorker::State& state = *worker->m_State;
        std::unique_lock<std::mutex> lock(state.bufferLock);
        for (;;)
        {
            state.wake.wait(lock, [&] { return !state.queue.empty() || state.stopRequested; });
            if (state.queue.empty() && state.stopRequested)
                break;
            Command* command = state.queue.front();
            state.queue.pop_front();
            lock.unlock();
            command->Execute(worker);
            command->~Command();
            Geo::AlignedFree(command);
            lock.lock();
            ++state.executed;
            state.executedSignal.notify_all();
        }
    });
}

void MultithreadCpuUpdateManager::Release()
{
    this->~MultithreadCpuUpdateManager();
    Geo::AlignedFree(this);
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    StopWorker();
    MultithreadCpuWorker::State& state = *m_Worker->m_State;
    {
        std::lock_guard<std::mutex> lock(state.registryLock);
        for (BaseSystem* system : state.systems)
            if (system != nullptr)
                system->Release();
        for (BaseProbeSet* probeSet : state.probeSets)
            if (probeSet != nullptr)
                probeSet->Release();
        state.systems.clear();
        state.systemIds.clear();
        state.probeSets.clear();
        state.probeSetIds.clear();
    }
    if (m_Solver->group != nullptr)
    {
        m_Solver->group->StopThreads();
        m_Solver->group->Release();
    }
    delete m_Solver;
    delete m_Worker;
}

namespace
{
template<class Function>
void Dispatch(MultithreadCpuWorker* worker, Function function)
{
    CallCommand<Function> command(function);
    if (worker->IsQueuingCommands())
        worker->EnqueueCommand(command);
    else
        command.Execute(worker);
}
} // namespace

void MultithreadCpuUpdateManager::Update()
{
    MultithreadCpuWorker::State* state = m_Worker->m_State;
    state->outstanding.fetch_add(1);
    Solver* solver = m_Solver;
    Dispatch(m_Worker, [state, solver](MultithreadCpuWorker*) {
        const bool allowed = state->updateCounter != 0;
        Solver::Job job;
        job.state = state;
        job.perStep = static_cast<size_t>(std::max<int32_t>(1, solver->owner->m_Properties.m_MaxSystemsPerTask));
        if (allowed)
        {
            if (state->properties.m_UpdateSystems && !state->properties.m_FreezeSystems)
                for (BaseSystem* system : state->systems)
                {
                    SystemSolutionSpace* space = system != nullptr ? system->GetCurrentSolutionSpace() : nullptr;
                    if (space != nullptr && !IsSolutionSpaceSettled(space))
                        job.systems.push_back(system);
                }
            if (state->properties.m_UpdateProbeSets && !state->properties.m_FreezeProbeSets)
                for (BaseProbeSet* probeSet : state->probeSets)
                    if (probeSet != nullptr && probeSet->NeedsSolve())
                        job.probeSets.push_back(probeSet);
        }
        const bool work = !job.systems.empty() || !job.probeSets.empty();
        if (work)
        {
            IThreadGroup* group = solver->group;
            const int32_t threads = group != nullptr ? group->GetNumThreads() : 0;
            if (threads > 0)
            {
                std::vector<ThreadGroupTask> tasks(static_cast<size_t>(threads));
                for (int32_t i = 0; i < threads; ++i)
                {
                    tasks[i].m_WorkerContext = &job;
                    tasks[i].m_WorkerIndex = i;
                }
                group->RunTasks(tasks.data());
            }
            // Whatever the group did not take (no group, or a group that ran nothing) runs here.
            while (job.ExecuteStep(0))
            {
            }
            for (BaseSystem* system : job.systems)
                system->CommitOutput();
            if (state->updateCounter > 0)
                --state->updateCounter;
        }
        state->outstanding.fetch_sub(1);
        state->completed.fetch_add(1);
    });
}

CpuSystem* MultithreadCpuUpdateManager::CreateCpuSystem()
{
    void* memory = Geo::AlignedMalloc(sizeof(CpuSystem), 16, "CpuSystem");
    return memory != nullptr ? new (memory) CpuSystem() : nullptr;
}

void MultithreadCpuUpdateManager::FlushCommands()
{
    if (!m_Worker->IsQueuingCommands())
        return;
    MultithreadCpuWorker::State& state = *m_Worker->m_State;
    std::unique_lock<std::mutex> lock(state.bufferLock);
    const uint64_t target = state.committed;
    state.executedSignal.wait(lock, [&] { return state.executed >= target; });
}

void MultithreadCpuUpdateManager::StopWorker()
{
    if (!m_Solver->thread.joinable())
        return;
    MultithreadCpuWorker::State& state = *m_Worker->m_State;
    {
        std::lock_guard<std::mutex> lock(state.bufferLock);
        state.stopRequested = true;
    }
    state.wake.notify_one();
    m_Solver->thread.join();
    m_Worker->m_Queuing.store(false);
}

bool MultithreadCpuUpdateManager::IsBusy() const
{
    const MultithreadCpuWorker::State& state = *m_Worker->m_State;
    return state.outstanding.load() >= state.maxOutstanding.load();
}

uint32_t MultithreadCpuUpdateManager::GetCompletedUpdateCount() const
{
    return m_Worker->m_State->completed.load();
}

void MultithreadCpuUpdateManager::EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    MultithreadCpuWorker::State* state = m_Worker->m_State;
    state->maxOutstanding.store(std::max<int32_t>(1, properties.m_MaxUpdatesOutstanding));
    Dispatch(m_Worker, [state, properties](MultithreadCpuWorker*) {
        const bool rescale = properties.m_IndirectOutputScale != state->properties.m_IndirectOutputScale;
        state->properties = properties;
        if (rescale)
        {
            state->MarkSystemsChanged();
            state->MarkProbeSetsChanged();
        }
    });
}

void MultithreadCpuUpdateManager::EnqueueSetUpdateCounter(int32_t updates)
{
    MultithreadCpuWorker::State* state = m_Worker->m_State;
    Dispatch(m_Worker, [state, updates](MultithreadCpuWorker*) { state->updateCounter = updates < 0 ? -1 : updates; });
}

BaseSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* workspace,
                                                        const PrecomputedVisibilityData* visibility)
{
    if (workspace == nullptr)
        return nullptr;
    CpuSystem* system = CreateCpuSystem();
    if (system != nullptr)
        system->InitialiseSystem(GetInputWorkspaceGUID(workspace), workspace, visibility);
    return system;
}

SystemSolutionSpace* MultithreadCpuUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core,
                                                                              IGpuTexture* irradiance,
                                                                              IGpuTexture* directionality,
                                                                              int32_t irradianceOutputFormat)
{
    auto refuse = [&]() -> SystemSolutionSpace* {
        if (irradiance != nullptr)
            irradiance->Release();
        if (directionality != nullptr)
            directionality->Release();
        return nullptr;
    };
    if (core == nullptr || irradianceOutputFormat != kIrradianceOutputFormatRGBM)
        return refuse();
    for (IGpuTexture* texture : {irradiance, directionality})
    {
        IGpuTextureUpdater* updater = texture != nullptr ? texture->GetTextureUpdater() : nullptr;
        if (updater != nullptr && !updater->IsFormatCompatible(kTextureFormatRGBA8))
        {
            Geo::Message(Geo::kMessageError, "SetGpuTexture: incompatible texture format");
            return refuse();
        }
    }
    void* memory = Geo::AlignedMalloc(sizeof(SystemSolutionSpace), 16, "SystemSolutionSpace");
    if (memory == nullptr)
        return refuse();
    SystemSolutionSpace* space = new (memory) SystemSolutionSpace();
    space->m_Core = core;
    space->m_Irradiance = irradiance;
    space->m_Directionality = directionality;
    space->m_OutputFormat = irradianceOutputFormat;
    return space;
}

BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core,
                                                            const ProbeSetOutputProperties& output)
{
    if (core == nullptr || output.m_Use8BitOutput || output.m_Output == nullptr ||
        (output.m_NumShCoefficients != 1 && output.m_NumShCoefficients != 4 && output.m_NumShCoefficients != 9) ||
        output.m_OutputCapacity < GetNumProbes(core))
        return nullptr;
    void* memory = Geo::AlignedMalloc(sizeof(BaseProbeSet), 16, "BaseProbeSet");
    return memory != nullptr ? new (memory) BaseProbeSet(core, output) : nullptr;
}

bool MultithreadCpuUpdateManager::EnqueueAddSystem(BaseSystem* system)
{
    if (system == nullptr)
        return false;
    MultithreadCpuWorker::State* state = m_Worker->m_State;
    Dispatch(m_Worker, [state, system](MultithreadCpuWorker*) {
        std::lock_guard<std::mutex> lock(state->registryLock);
        MultithreadCpuWorker::State::Insert(state->systemIds, state->systems, system);
        system->MarkInputChanged();
    });
    return true;
}

void MultithreadCpuUpdateManager::EnqueueRemoveSystem(const Geo::GeoGuid& id)
{
    MultithreadCpuWorker::State* state = m_Worker->m_State;
    Dispatch(m_Worker, [state, id](MultithreadCpuWorker*) {
        std::lock_guard<std::mutex> lock(state->registryLock);
        MultithreadCpuWorker::State::Erase(state->systemIds, state->systems, id);
    });
}

void MultithreadCpuUpdateManager::EnqueueReleaseSolutionSpace(const Geo::GeoGuid& systemId, int32_t index)
{
    Dispatch(m_Worker, [systemId, index](MultithreadCpuWorker* worker) {
        if (BaseSystem* system = worker->FindSystem(systemId))
            system->ReleaseSolutionSpace(index);
    });
}

bool MultithreadCpuUpdateManager::EnqueueAddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    MultithreadCpuWorker::State* state = m_Worker->m_State;
    Dispatch(m_Worker, [state, probeSet](MultithreadCpuWorker*) {
        std::lock_guard<std::mutex> lock(state->registryLock);
        MultithreadCpuWorker::State::Insert(state->probeSetIds, state->probeSets, probeSet);
        probeSet->MarkInputChanged();
    });
    return true;
}

void MultithreadCpuUpdateManager::EnqueueRemoveProbeSet(const Geo::GeoGuid& id)
{
    MultithreadCpuWorker::State* state = m_Worker->m_State;
    Dispatch(m_Worker, [state, id](MultithreadCpuWorker*) {
        std::lock_guard<std::mutex> lock(state->registryLock);
        MultithreadCpuWorker::State::Erase(state->probeSetIds, state->probeSets, id);
    });
}

void MultithreadCpuUpdateManager::EnqueueRemoveLight(const Geo::GeoGuid& id)
{
    Dispatch(m_Worker, [id](MultithreadCpuWorker* worker) { worker->RemoveLight(id); });
}

void MultithreadCpuUpdateManager::EnqueueUpdateEnvironment(const Geo::GeoGuid& id, int32_t faceSize, const float* data)
{
    if (data == nullptr || faceSize <= 0 || faceSize > 4096)
        return;
    MultithreadCpuWorker::State* state = m_Worker->m_State;
    Dispatch(m_Worker, [state, id, faceSize, data](MultithreadCpuWorker*) {
        StoredEnvironment environment;
        ProjectEnvironment(faceSize, data, environment.sh);
        state->environments[id] = environment;
        state->MarkEnvironmentUsersChanged(id);
    });
}

void MultithreadCpuUpdateManager::EnqueueRemoveEnvironment(const Geo::GeoGuid& id)
{
    MultithreadCpuWorker::State* state = m_Worker->m_State;
    Dispatch(m_Worker, [state, id](MultithreadCpuWorker*) {
        if (state->environments.erase(id) > 0)
            state->MarkEnvironmentUsersChanged(id);
    });
}

void MultithreadCpuUpdateManager::EnqueueSetAllObjectsDirty()
{
    MultithreadCpuWorker::State* state = m_Worker->m_State;
    Dispatch(m_Worker, [state](MultithreadCpuWorker*) {
        state->MarkSystemsChanged();
        state->MarkProbeSetsChanged();
    });
}

bool MultithreadCpuUpdateManager::FindSystemById(const Geo::GeoGuid& id) const
{
    std::lock_guard<std::mutex> lock(m_Worker->m_State->registryLock);
    return m_Worker->FindSystem(id) != nullptr;
}
} // namespace Enlighten
