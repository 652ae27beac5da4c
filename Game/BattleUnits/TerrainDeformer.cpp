#include "Game/BattleUnits/TerrainDeformer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Game/BattleUnits/GameLog.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GeometryUtility.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Threads.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Debug;
using QuellinEngine::Mathf;
using QuellinEngine::Terrain;
using QuellinEngine::TerrainData;
using QuellinEngine::Vector3;
using System::String;
using System::Threading::Monitor;

namespace
{
// Holds an object's monitor for a scope.
class Locked
{
public:
    explicit Locked(System::Object* gate) : gate_(gate) { Monitor::Enter(Ref<System::Object>(gate_)); }
    ~Locked() { Monitor::Exit(Ref<System::Object>(gate_)); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    System::Object* gate_;
};

// One axis of a crater's block: its first sample, its count, and the part inside 0..limit.
struct Span
{
    int32_t first, count, clip, clippedCount;
};

Span BlockSpan(float fraction, float worldSize, int32_t samples, float craterSize)
{
    Span s{};
    s.first = Mathf::FloorToInt(fraction * float(samples));
    s.count = Mathf::FloorToInt(craterSize / (worldSize / float(samples)));
    s.first -= s.count / 2;
    const int32_t begin = std::max(s.first, 0);
    const int32_t end = std::min(s.first + s.count, samples);
    s.clip = begin - s.first;
    s.clippedCount = std::max(end - begin, 0);
    return s;
}

Ref<String> Number(float value)
{
    return scriptrt::ToStringOf(value);
}
} // namespace

// ---- TerrainDeformer ----

void TerrainDeformer::ctor()
{
    craterSize = 5.0f;
    pendingJobs = JobList::New();
    finishedJobs = JobList::New();
}

void TerrainDeformer::Start()
{
    if (brushTexture == nullptr)
    {
        Debug::LogError(String::Concat("TerrainDeformer: no crater brush on "_s, get_gameObject()->get_name()),
                        Ref<QuellinEngine::Object>(this));
        return;
    }
    terrain = GetComponent<Terrain>();
    terrainData = terrain == nullptr ? nullptr : terrain->get_terrainData();
    if (terrainData == nullptr)
    {
        Debug::LogError(String::Concat("TerrainDeformer: no terrain on "_s, get_gameObject()->get_name()),
                        Ref<QuellinEngine::Object>(this));
        return;
    }
    brushWidth = brushTexture->get_width();
    brushHeight = brushTexture->get_height();
    heightsBackup =
        terrainData->GetHeights(0, 0, terrainData->get_heightmapWidth(), terrainData->get_heightmapHeight());
    splatBackup = terrainData->GetAlphamaps(0, 0, terrainData->get_alphamapWidth(), terrainData->get_alphamapHeight());
    brushPixels = brushTexture->GetPixels(0);

    int32_t pacing = S().pacing;
    if (pacing == kPacingAuto)
    {
        // A clock that does not move while the frame sleeps is the virtual one.
        const float before = QuellinEngine::Time::get_realtimeSinceStartup();
        scriptrt::SleepFor(2000);
        pacing = QuellinEngine::Time::get_realtimeSinceStartup() == before ? kPacingLockstep : kPacingPolling;
    }
    lockstep_ = pacing == kPacingLockstep;
    std::atomic_ref<bool>(stop_).store(false);
    std::atomic_ref<bool>(workerEnded_).store(false);
    endLogged_ = false;
    worker = System::Threading::Thread::New(scriptrt::Bind<&TerrainDeformer::RunWorker>(this));
    worker->Start();
    StartCoroutine(ApplyFinishedCraters());
}

void TerrainDeformer::AddCrater(Vector3 worldPosition, float depth)
{
    if (terrainData == nullptr || heightsBackup == nullptr)
    {
        Debug::LogWarning("TerrainDeformer: a crater on a deformer that is not running is dropped"_s,
                          Ref<QuellinEngine::Object>(this));
        return;
    }
    if (!(craterSize > 0) || !(depth > 0) || !std::isfinite(craterSize) || !std::isfinite(depth))
    {
        Debug::LogWarning(String::Concat(String::Concat("TerrainDeformer: a crater of size "_s, Number(craterSize)),
                                         String::Concat(" and depth "_s, Number(depth), " is dropped"_s)),
                          Ref<QuellinEngine::Object>(this));
        return;
    }
    const Vector3 size = terrainData->get_size();
    const Vector3 local = worldPosition - get_transform()->get_position();
    const float u = Mathf::InverseLerp(0, size.x, local.x);
    const float v = Mathf::InverseLerp(0, size.z, local.z);
    const Span hx = BlockSpan(u, size.x, terrainData->get_heightmapWidth(), craterSize);
    const Span hy = BlockSpan(v, size.z, terrainData->get_heightmapHeight(), craterSize);
    const Span sx = BlockSpan(u, size.x, terrainData->get_alphamapWidth(), craterSize);
    const Span sy = BlockSpan(v, size.z, terrainData->get_alphamapHeight(), craterSize);
    // The fractions are clamped, so a point off the terrain lands on its edge: such a point is
    // outside when its square does not reach the terrain at all.
    const float half = craterSize * 0.5f;
    const bool reaches = local.x + half >= 0 && local.x - half <= size.x && local.z + half >= 0 &&
                         local.z - half <= size.z && std::isfinite(local.x) && std::isfinite(local.z);
    if (!reaches || hx.clippedCount == 0 || hy.clippedCount == 0)
    {
        Debug::LogWarning(String::Concat("TerrainDeformer: a crater at "_s, worldPosition.ToString(),
                                         " lies outside the terrain and is dropped"_s),
                          Ref<QuellinEngine::Object>(this));
        return;
    }
    Ref<CraterJob> job = CraterJob::New();
    job->heightX = hx.first;
    job->heightY = hy.first;
    job->heightWidth = hx.count;
    job->heightHeight = hy.count;
    job->heightClipX = hx.clip;
    job->heightClipY = hy.clip;
    job->splatX = sx.first;
    job->splatY = sy.first;
    job->splatWidth = sx.count;
    job->splatHeight = sy.count;
    job->splatClipX = sx.clip;
    job->splatClipY = sy.clip;
    job->brushChannel = QuellinEngine::Random::Range(0, 3);
    // The worker computes the crater's change on blocks of zeros; the ground is read when the change
    // is written, so a crater queued before an earlier one over the same ground is written digs
    // into that one's hole instead of into the untouched ground.
    job->heights = scriptrt::Array2<float>::New(hy.clippedCount, hx.clippedCount);
    job->layerCount = terrainData->get_alphamapLayers();
    if (sx.clippedCount > 0 && sy.clippedCount > 0 && job->layerCount > 0)
        job->splats = scriptrt::Array3<float>::New(sy.clippedCount, sx.clippedCount, job->layerCount);
    job->depth = depth / size.y;
    std::atomic_ref<int32_t>(inFlight_).fetch_add(1);
    std::atomic_ref<int32_t>(unfinished_).fetch_add(1);
    Locked hold(pendingJobs.get());
    pendingJobs->Add(job);
}

void TerrainDeformer::RunWorker()
{
    Ref<String> ending;
    try
    {
        for (;;)
        {
            if (std::atomic_ref<bool>(stop_).load(std::memory_order_acquire))
            {
                ending = "stopped"_s;
                break;
            }
            Ref<CraterJob> job;
            {
                Locked hold(pendingJobs.get());
                if (pendingJobs->get_Count() > 0)
                {
                    job = pendingJobs->get_Item(0);
                    pendingJobs->RemoveAt(0);
                }
            }
            if (job == nullptr)
            {
                System::Threading::Thread::Sleep(10);
                continue;
            }
            ComputeCrater(job);
            Locked hold(finishedJobs.get());
            finishedJobs->Add(job);
            std::atomic_ref<int32_t>(unfinished_).fetch_sub(1, std::memory_order_release);
        }
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        ending = e->get_Message();
    }
    Locked hold(finishedJobs.get());
    workerEndText = String::Concat("TerrainDeformer: the crater worker ended: "_s, ending);
    std::atomic_ref<bool>(workerEnded_).store(true, std::memory_order_release);
}

int32_t TerrainDeformer::BrushCoordinate(int32_t index, int32_t samples, int32_t brushSize)
{
    const int32_t c = Mathf::RoundToInt(Mathf::InverseLerp(0, float(samples), float(index)) * float(brushSize));
    // A block with more than about twice the brush's samples rounds up to the brush's size: that
    // reads the last row or column.
    return std::clamp(c, 0, brushSize - 1);
}

float TerrainDeformer::BrushWeight(int32_t a, int32_t b, int32_t rows, int32_t cols, int32_t channel)
{
    const int32_t x = BrushCoordinate(a, rows, brushWidth), y = BrushCoordinate(b, cols, brushHeight);
    const Color& c = (*brushPixels)[int64_t(y) * brushWidth + x];
    return channel == 0 ? c.r : channel == 1 ? c.g : c.b;
}

namespace
{
// The brush coordinates of a block's rows (along the brush's x) and columns (along its y, as a
// pixel offset), worked out once per block rather than once per sample.
struct BrushLookup
{
    std::vector<int32_t> rowX, columnOffset;
};
} // namespace

void TerrainDeformer::ComputeCrater(Ref<CraterJob> job)
{
    if (brushPixels == nullptr || brushWidth < 1 || brushHeight < 1 ||
        brushPixels->get_Length() < int64_t(brushWidth) * brushHeight)
        scriptrt::Throw(System::InvalidOperationException::New("the crater brush's pixels are missing"_s));
    const int32_t channel = std::clamp(job->brushChannel, 0, 2);
    // Colours are four floats (r, g, b, a): the channel is an offset into each.
    const float* pixels = reinterpret_cast<const float*>(brushPixels->data()) + channel;
    const auto lookup = [&](int64_t rows, int64_t cols, int32_t clipRows, int32_t clipCols, int32_t wholeRows,
                            int32_t wholeCols) {
        BrushLookup l;
        l.rowX.resize(size_t(rows));
        l.columnOffset.resize(size_t(cols));
        for (int64_t a = 0; a < rows; ++a)
            l.rowX[size_t(a)] = BrushCoordinate(int32_t(a) + clipRows, wholeRows, brushWidth);
        for (int64_t b = 0; b < cols; ++b)
            l.columnOffset[size_t(b)] = BrushCoordinate(int32_t(b) + clipCols, wholeCols, brushHeight) * brushWidth;
        return l;
    };
    if (Ref<scriptrt::Array2<float>> heights = job->heights)
    {
        const int64_t rows = heights->GetLength(0), cols = heights->GetLength(1);
        const BrushLookup l =
            lookup(rows, cols, job->heightClipY, job->heightClipX, job->heightHeight, job->heightWidth);
        float* h = heights->data();
        const float depth = job->depth;
        for (int64_t a = 0; a < rows; ++a)
        {
            const int32_t x = l.rowX[size_t(a)];
            float* row = h + a * cols;
            for (int64_t b = 0; b < cols; ++b)
                row[b] -= pixels[int64_t(l.columnOffset[size_t(b)] + x) * 4] * depth;
        }
    }
    if (Ref<scriptrt::Array3<float>> splats = job->splats)
    {
        const int64_t rows = splats->GetLength(0), cols = splats->GetLength(1), layers = splats->GetLength(2);
        const BrushLookup l = lookup(rows, cols, job->splatClipY, job->splatClipX, job->splatHeight, job->splatWidth);
        float* s = splats->data();
        for (int64_t a = 0; a < rows; ++a)
        {
            const int32_t x = l.rowX[size_t(a)];
            for (int64_t b = 0; b < cols; ++b)
            {
                const float w = pixels[int64_t(l.columnOffset[size_t(b)] + x) * 4];
                float* texel = s + (a * cols + b) * layers;
                texel[0] += w;
                for (int64_t k = 1; k < layers; ++k)
                    texel[k] -= w;
            }
        }
    }
}

Ref<System::Collections::IEnumerator> TerrainDeformer::ApplyFinishedCraters()
{
    for (;;)
    {
        if (lockstep_)
            while (std::atomic_ref<int32_t>(unfinished_).load(std::memory_order_acquire) > 0 &&
                   !std::atomic_ref<bool>(workerEnded_).load(std::memory_order_acquire))
                scriptrt::SleepFor(200);
        for (;;)
        {
            Ref<CraterJob> job;
            {
                Locked hold(finishedJobs.get());
                if (finishedJobs->get_Count() > 0)
                {
                    job = finishedJobs->get_Item(0);
                    finishedJobs->RemoveAt(0);
                }
            }
            if (job == nullptr)
                break;
            ApplyCrater(job);
            std::atomic_ref<int32_t>(inFlight_).fetch_sub(1, std::memory_order_release);
        }
        LogWorkerEnd();
        co_yield nullptr;
    }
}

void TerrainDeformer::ApplyCrater(Ref<CraterJob> job)
{
    // The blocks are read now, after every earlier crater was written, and the job's changes added:
    // overlapping craters deepen one another in the order they were asked for.
    if (Ref<scriptrt::Array3<float>> change = job->splats)
    {
        const int32_t x = job->splatX + job->splatClipX, y = job->splatY + job->splatClipY;
        const int64_t rows = change->GetLength(0), cols = change->GetLength(1);
        Ref<scriptrt::Array3<float>> ground = terrainData->GetAlphamaps(x, y, int32_t(cols), int32_t(rows));
        // The layers present now and then (a layer added or removed since the crater was queued
        // keeps its weights where the two differ).
        const int64_t groundLayers = ground->GetLength(2), changeLayers = change->GetLength(2);
        const int64_t layers = std::min(groundLayers, changeLayers);
        float* g = ground->data();
        const float* c = change->data();
        for (int64_t i = 0; i < rows * cols; ++i)
            for (int64_t k = 0; k < layers; ++k)
                g[i * groundLayers + k] += c[i * changeLayers + k];
        terrainData->SetAlphamaps(x, y, ground);
    }
    if (Ref<scriptrt::Array2<float>> change = job->heights)
    {
        const int32_t x = job->heightX + job->heightClipX, y = job->heightY + job->heightClipY;
        const int64_t count = change->get_Length();
        Ref<scriptrt::Array2<float>> ground =
            terrainData->GetHeights(x, y, int32_t(change->GetLength(1)), int32_t(change->GetLength(0)));
        float* g = ground->data();
        const float* c = change->data();
        float deepest = 0;
        for (int64_t i = 0; i < count; ++i)
        {
            g[i] += c[i];
            deepest = std::min(deepest, c[i]);
        }
        terrainData->SetHeights(x, y, ground);
        if (!logWrites)
            return;
        // The turn log's line: where the crater was written (its block's first height sample and
        // size, inside the maps) and how deep it dug, in world units.
        char line[160];
        std::snprintf(line, sizeof line, "crater on %s at sample (%d, %d) size %dx%d deepest %.2f",
                      get_gameObject()->get_name()->ToUTF8().c_str(), x, y, int32_t(change->GetLength(1)),
                      int32_t(change->GetLength(0)), double(-deepest * terrainData->get_size().y));
        GameLog::LogBattle(String::FromUTF8(line));
    }
}

void TerrainDeformer::LogWorkerEnd()
{
    if (endLogged_ || !std::atomic_ref<bool>(workerEnded_).load(std::memory_order_acquire))
        return;
    Ref<String> line;
    {
        Locked hold(finishedJobs.get());
        line = workerEndText;
    }
    endLogged_ = true;
    Debug::Log(line);
}

void TerrainDeformer::StopWorker()
{
    if (worker == nullptr)
        return;
    std::atomic_ref<bool>(stop_).store(true, std::memory_order_release);
    worker->Join();
    worker = nullptr;
    LogWorkerEnd();
}

void TerrainDeformer::RestoreTerrain()
{
    if (terrainData == nullptr || heightsBackup == nullptr)
        return;
    terrainData->SetHeights(0, 0, heightsBackup);
    terrainData->SetAlphamaps(0, 0, splatBackup);
    StopWorker();
    // What was still queued or finished is dropped: the terrain is as it was at Start.
    {
        Locked hold(pendingJobs.get());
        pendingJobs->Clear();
    }
    {
        Locked hold(finishedJobs.get());
        finishedJobs->Clear();
    }
    std::atomic_ref<int32_t>(inFlight_).store(0);
    std::atomic_ref<int32_t>(unfinished_).store(0);
    // Restored once: quitting and the destruction that follows it find nothing more to do, and a
    // crater asked for afterwards is refused.
    heightsBackup = nullptr;
    splatBackup = nullptr;
}

int32_t TerrainDeformer::CratersInFlight()
{
    return std::atomic_ref<int32_t>(inFlight_).load(std::memory_order_acquire);
}

int32_t TerrainDeformer::CratersFinished()
{
    Locked hold(finishedJobs.get());
    return finishedJobs->get_Count();
}

bool TerrainDeformer::WorkerRunning()
{
    return worker != nullptr && !std::atomic_ref<bool>(workerEnded_).load(std::memory_order_acquire);
}

// ---- TerrainClickProbe ----

void TerrainClickProbe::Awake()
{
    deformer = GetComponent<TerrainDeformer>();
}

void TerrainClickProbe::Update()
{
    if (!QuellinEngine::Input::GetMouseButtonDown(0))
        return;
    Ref<QuellinEngine::Camera> eye = QuellinEngine::Camera::get_main();
    if (eye != nullptr)
        ProbeAt(eye->ScreenPointToRay(QuellinEngine::Input::get_mousePosition()));
}

bool TerrainClickProbe::ProbeAt(QuellinEngine::Ray ray)
{
    if (deformer == nullptr)
        return false;
    QuellinEngine::RaycastHit hit{};
    if (!QuellinEngine::Physics::Raycast(ray, hit, kReach))
        return false;
    deformer->AddCrater(hit.get_point(), kDepth);
    return true;
}

// ---- TerrainSetSampler ----

void TerrainSetSampler::ctor()
{
    terrains = TransformList::New();
}

void TerrainSetSampler::Start()
{
    terrains->Clear();
    if (terrainRoot == nullptr)
    {
        areas = scriptrt::Array<QuellinEngine::Rect>::New(0);
        return;
    }
    // The root itself, then its descendants in the engine's order, active ones only.
    Ref<scriptrt::Array<Ref<QuellinEngine::Transform>>> all =
        terrainRoot->GetComponentsInChildren<QuellinEngine::Transform>(false);
    for (const Ref<QuellinEngine::Transform>& t : *all)
    {
        Ref<Terrain> land = t->get_gameObject()->GetComponent<Terrain>();
        if (land != nullptr && land->get_terrainData() != nullptr)
            terrains->Add(t);
    }
    areas = scriptrt::Array<QuellinEngine::Rect>::New(terrains->get_Count());
    for (int32_t i = 0; i < terrains->get_Count(); ++i)
    {
        Ref<QuellinEngine::Transform> t = terrains->get_Item(i);
        const Vector3 p = t->get_position();
        const Vector3 size = t->get_gameObject()->GetComponent<Terrain>()->get_terrainData()->get_size();
        (*areas)[i] = QuellinEngine::Rect(p.x, p.z, size.x, size.z);
    }
}

Ref<Terrain> TerrainSetSampler::FindTerrainAt(float x, float z)
{
    if (areas == nullptr)
        return nullptr;
    for (int32_t i = 0; i < areas->get_Length() && i < terrains->get_Count(); ++i)
        if ((*areas)[i].Contains(QuellinEngine::Vector2{x, z}))
        {
            Ref<QuellinEngine::Transform> t = terrains->get_Item(i);
            return t == nullptr ? nullptr : t->get_gameObject()->GetComponent<Terrain>();
        }
    return nullptr;
}

float TerrainSetSampler::SampleHeight(Vector3 position)
{
    Ref<Terrain> land = FindTerrainAt(position.x, position.z);
    return land == nullptr ? -1.0f : land->SampleHeight(position);
}

void TerrainSetSampler::LogSample()
{
    const Vector3 at = probe == nullptr ? Vector3{} : probe->get_position();
    Debug::Log(String::Concat("Terrain sample at "_s, at.ToString(), String::Concat(": "_s, Number(SampleHeight(at)))));
}

// ---- TerrainFrustumCuller ----

void TerrainFrustumCuller::Start()
{
    viewCamera = GetComponent<QuellinEngine::Camera>();
    Ref<scriptrt::Array<Ref<QuellinEngine::Object>>> found =
        QuellinEngine::Resources::FindObjectsOfTypeAll(QuellinEngine::TypeObjectOf<Terrain>());
    const int32_t n = found == nullptr ? 0 : found->get_Length();
    terrains = scriptrt::Array<Ref<Terrain>>::New(n);
    bounds = scriptrt::Array<QuellinEngine::Bounds>::New(n);
    visible = scriptrt::Array<bool>::New(n);
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<Terrain> land = scriptrt::As<Terrain>((*found)[i]);
        (*terrains)[i] = land;
        (*visible)[i] = true;
        Ref<TerrainData> data = land == nullptr ? nullptr : land->get_terrainData();
        if (data == nullptr)
            continue;
        const Vector3 size = data->get_size();
        QuellinEngine::Bounds box{};
        box.ctor(land->get_transform()->get_position() + size * 0.5f, size);
        (*bounds)[i] = box;
    }
}

void TerrainFrustumCuller::RefreshPlanes()
{
    planes = viewCamera == nullptr ? nullptr : QuellinEngine::GeometryUtility::CalculateFrustumPlanes(viewCamera);
}

bool TerrainFrustumCuller::IsVisible(QuellinEngine::Bounds box)
{
    return QuellinEngine::GeometryUtility::TestPlanesAABB(planes, box);
}

void TerrainFrustumCuller::Update()
{
    if (viewCamera == nullptr || terrains == nullptr)
        return;
    RefreshPlanes();
    for (int32_t i = 0; i < terrains->get_Length(); ++i)
    {
        Ref<Terrain> land = (*terrains)[i];
        if (land == nullptr || land->get_terrainData() == nullptr)
            continue;
        const bool inside = IsVisible((*bounds)[i]);
        if (inside && !(*visible)[i])
        {
            land->set_enabled(true);
            (*visible)[i] = true;
        }
        else if (!inside && (*visible)[i])
        {
            land->set_enabled(false);
            (*visible)[i] = false;
        }
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::CraterJob, "Game", SCRIPT_FIELD(heightX), SCRIPT_FIELD(heightY), SCRIPT_FIELD(heightWidth),
               SCRIPT_FIELD(heightHeight), SCRIPT_FIELD(splatX), SCRIPT_FIELD(splatY), SCRIPT_FIELD(splatWidth),
               SCRIPT_FIELD(splatHeight), SCRIPT_FIELD(heightClipX), SCRIPT_FIELD(heightClipY),
               SCRIPT_FIELD(splatClipX), SCRIPT_FIELD(splatClipY), SCRIPT_FIELD(heights), SCRIPT_FIELD(splats),
               SCRIPT_FIELD(layerCount), SCRIPT_FIELD(brushChannel), SCRIPT_FIELD(depth), SCRIPT_METHOD(ctor));
SCRIPT_REFLECT(Game::TerrainDeformer, "Game", SCRIPT_FIELD(brushTexture), SCRIPT_FIELD(craterSize),
               SCRIPT_FIELD(logWrites), SCRIPT_FIELD(brushPixels, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(brushWidth, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(brushHeight, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(terrain, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(terrainData, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(heightsBackup, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(splatBackup, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(worker, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(pendingJobs, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(finishedJobs, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(inFlight_, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(unfinished_, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(stop_, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(workerEnded_, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(endLogged_, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(lockstep_, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(workerEndText, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(AddCrater), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(OnApplicationQuit),
               SCRIPT_METHOD(RestoreTerrain), SCRIPT_METHOD(RunWorker), SCRIPT_METHOD(ComputeCrater),
               SCRIPT_METHOD(ApplyFinishedCraters), SCRIPT_METHOD(ApplyCrater), SCRIPT_METHOD(BrushWeight),
               SCRIPT_METHOD(CratersInFlight), SCRIPT_METHOD(CratersFinished), SCRIPT_METHOD(WorkerRunning));
SCRIPT_REFLECT(Game::TerrainClickProbe, "Game", SCRIPT_FIELD(deformer), SCRIPT_METHOD(Awake), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(ProbeAt));
SCRIPT_REFLECT(Game::TerrainSetSampler, "Game", SCRIPT_FIELD(terrainRoot), SCRIPT_FIELD(probe),
               SCRIPT_FIELD(terrains, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(areas, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(FindTerrainAt), SCRIPT_METHOD(SampleHeight),
               SCRIPT_METHOD(LogSample));
SCRIPT_REFLECT(Game::TerrainFrustumCuller, "Game", SCRIPT_FIELD(viewCamera, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(terrains, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(bounds, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(visible, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(planes, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(RefreshPlanes), SCRIPT_METHOD(IsVisible));
