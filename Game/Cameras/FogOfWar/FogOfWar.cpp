#include "Game/Cameras/FogOfWar/FogOfWar.h"

#include <chrono>
#include <cmath>

#include "Game/BattleUnits/BattleUnit.h"
#include "Game/Cameras/FogOfWar/FogOfWarHideable.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/Threads.h"

namespace Game
{
using QuellinEngine::Color32;
using QuellinEngine::Texture2D;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using System::String;

namespace
{
constexpr int32_t kIdle = int32_t(FogOfWarState::Idle);
constexpr int32_t kRequested = int32_t(FogOfWarState::ComputeRequested);
constexpr int32_t kComputed = int32_t(FogOfWarState::Computed);
constexpr int32_t kPreviousUploaded = int32_t(FogOfWarState::PreviousUploaded);
// Past this many cells per side a grid would take hundreds of megabytes: scene data asking for it
// is refused like any other impossible setting.
constexpr int32_t kMaxResolution = 4096;
constexpr int64_t kWorkerPollMicroseconds = 1000;

uint8_t LoadByte(const uint8_t& byte)
{
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(byte)).load(std::memory_order_relaxed);
}

void StoreByte(uint8_t& byte, uint8_t value)
{
    std::atomic_ref<uint8_t>(byte).store(value, std::memory_order_relaxed);
}

// The engine's 8-bit colour interpolation of one channel (t already in 0..1): a + (b - a) * t,
// truncated toward zero.
inline void LerpChannel(uint8_t& a, uint8_t b, float t)
{
    const uint8_t from = LoadByte(a);
    StoreByte(a, uint8_t(int32_t(float(from) + float(int32_t(b) - int32_t(from)) * t)));
}

Ref<String> Number(int64_t value)
{
    return String::Concat(scriptrt::Box(value));
}
} // namespace

// ---- Set-up and frames ----

void FogOfWar::ctor()
{
    volumeSize = Vector3{1, 1, 1};
    unexploredColor = QuellinEngine::Color{0.05f, 0.05f, 0.05f, 1.0f};
    exploredColor = QuellinEngine::Color{0.2f, 0.2f, 0.2f, 1.0f};
    worldSize = 256;
    resolution = 128;
    updateInterval = 0.25f;
    blendTime = 1.0f;
    blurPasses = 2;
    heightRange = QuellinEngine::Vector2{0, 10};
    groundMask = -1;
    probeRadius = 1.0f;
    sightTolerance = 0.4f;
}

void FogOfWar::Awake()
{
    S().Instance = this;
    opponentView = OpponentView::New();
    opponentView->fog = this;
    IBattleFog::S().fog = Ref<IBattleFog>(opponentView);
}

bool FogOfWar::SettingsValid()
{
    Ref<String> fault;
    if (resolution < 1 || resolution > kMaxResolution)
        fault = String::Concat("FogOfWar: resolution must lie between 1 and "_s, Number(kMaxResolution), ", not "_s,
                               Number(resolution));
    else if (worldSize <= 0)
        fault = String::Concat("FogOfWar: worldSize must be above 0, not "_s, Number(worldSize));
    else if (!(heightRange.y > heightRange.x) || !std::isfinite(heightRange.y - heightRange.x))
        fault = "FogOfWar: heightRange must rise from its first value to its second"_s;
    if (fault == nullptr)
        return true;
    QuellinEngine::Debug::LogError(fault);
    if (ReferenceEquals(S().Instance, Ref<FogOfWar>(this)))
        S().Instance = nullptr;
    if (opponentView != nullptr && ReferenceEquals(IBattleFog::S().fog, Ref<IBattleFog>(opponentView)))
        IBattleFog::S().fog = nullptr;
    set_enabled(false);
    return false;
}

void FogOfWar::Start()
{
    if (!SettingsValid())
        return;
    cachedTransform = get_transform();
    heights = scriptrt::Array2<int32_t>::New(resolution, resolution);
    volumeSize = Vector3{float(worldSize), heightRange.y - heightRange.x, float(worldSize)};
    const Vector3 p = cachedTransform->get_position();
    origin = Vector3{p.x - worldSize * 0.5f, p.y, p.z - worldSize * 0.5f};
    const int64_t cells = int64_t(resolution) * resolution;
    // Explored data restored before the set-up stays: a resumed battle keeps its explored area.
    const bool restored = previousCells != nullptr && currentCells != nullptr && previousCells->get_Length() == cells &&
                          currentCells->get_Length() == cells;
    if (!restored)
    {
        previousCells = CellArray::New(cells);
        currentCells = CellArray::New(cells);
    }
    scratchCells = CellArray::New(cells);
    BuildHeightMap();
    if (S().Started != nullptr)
        S().Started->Invoke();
    Compute();
    RecreateTextures();
    nextUpdateTime = QuellinEngine::Time::get_time() + updateInterval;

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
    std::atomic_ref<bool>(handedOver_).store(false);
    worker_ =
        System::Threading::Thread::New(Ref<System::Threading::ThreadStart>(scriptrt::Lambda([this] { WorkerLoop(); })));
    worker_->Start();
    started_ = true;
}

FogOfWar::Revealer::Hold::Hold(Revealer* record) : record_(record)
{
    System::Threading::Monitor::Enter(Ref<System::Object>(record_));
}

FogOfWar::Revealer::Hold::~Hold()
{
    System::Threading::Monitor::Exit(Ref<System::Object>(record_));
}

void FogOfWar::HandOver()
{
    std::atomic_ref<bool>(handedOver_).store(true, std::memory_order_release);
}

void FogOfWar::WaitForComputed()
{
    while (StateRef().load(std::memory_order_acquire) == kRequested)
        scriptrt::SleepFor(50);
}

void FogOfWar::Update()
{
    if (!started_)
        return;
    if (lockstep_ && StateRef().load(std::memory_order_acquire) == kRequested)
    {
        lastComputeSeconds = QuellinEngine::Time::get_deltaTime();
        HandOver();
        WaitForComputed();
    }
    const float delta = QuellinEngine::Time::get_deltaTime();
    BlendRef().store(blendTime > 0 ? QuellinEngine::Mathf::Clamp01(get_Blend() + delta / blendTime) : 1.0f,
                     std::memory_order_relaxed);
    const int32_t now = StateRef().load(std::memory_order_acquire);
    if (now == kIdle)
    {
        const float time = QuellinEngine::Time::get_time();
        if (nextUpdateTime < time)
        {
            nextUpdateTime = time + updateInterval;
            StateRef().store(kRequested, std::memory_order_release);
            if (!lockstep_)
                HandOver();
        }
    }
    else if (now == kComputed || now == kPreviousUploaded)
    {
        if (QuellinEngine::Screen::get_height() != textureScreenHeight || previousTexture == nullptr)
            RecreateTextures();
        else if (now == kComputed)
        {
            previousTexture->SetPixels32(previousCells);
            previousTexture->Apply();
            StateRef().store(kPreviousUploaded, std::memory_order_release);
            BlendRef().store(0.0f, std::memory_order_relaxed);
        }
        else
        {
            currentTexture->SetPixels32(currentCells);
            currentTexture->Apply();
            StateRef().store(kIdle, std::memory_order_release);
        }
    }
    PublishGlobals();
}

Vector4 FogOfWar::FogParameters(Vector3 p, int32_t worldSize, float blend)
{
    const float w = 1.0f / float(worldSize);
    return Vector4{-(w * (p.x - worldSize * 0.5f)), -(w * (p.z - worldSize * 0.5f)), w, blend};
}

Ref<String> FogOfWar::UnexploredColorName()
{
    return "_FogUnexploredColor"_s;
}
Ref<String> FogOfWar::ExploredColorName()
{
    return "_FogExploredColor"_s;
}
Ref<String> FogOfWar::ParametersName()
{
    return "_FogParams"_s;
}
Ref<String> FogOfWar::PreviousTextureName()
{
    return "_FogPreviousTex"_s;
}
Ref<String> FogOfWar::CurrentTextureName()
{
    return "_FogCurrentTex"_s;
}

void FogOfWar::PublishGlobals()
{
    using QuellinEngine::Shader;
    const QuellinEngine::Color u = unexploredColor, e = exploredColor;
    Shader::SetGlobalVector(UnexploredColorName(), Vector4{u.r, u.g, u.b, u.a});
    Shader::SetGlobalVector(ExploredColorName(), Vector4{e.r, e.g, e.b, e.a});
    const Vector4 params = FogParameters(get_transform()->get_position(), worldSize, get_Blend());
    Shader::SetGlobalColor(ParametersName(), QuellinEngine::Color{params.x, params.y, params.z, params.w});
    Shader::SetGlobalTexture(PreviousTextureName(), previousTexture);
    Shader::SetGlobalTexture(CurrentTextureName(), currentTexture);
}

void FogOfWar::RecreateTextures()
{
    textureScreenHeight = QuellinEngine::Screen::get_height();
    if (previousTexture != nullptr)
        QuellinEngine::Object::Destroy(previousTexture);
    if (currentTexture != nullptr)
        QuellinEngine::Object::Destroy(currentTexture);
    const auto make = [this](const Ref<CellArray>& cells) {
        Ref<Texture2D> texture = Texture2D::New(resolution, resolution, QuellinEngine::TextureFormat::ARGB32, false);
        texture->set_wrapMode(1);
        texture->SetPixels32(cells);
        return texture;
    };
    previousTexture = make(previousCells);
    currentTexture = make(currentCells);
    previousTexture->Apply();
    currentTexture->Apply();
    StateRef().store(kIdle, std::memory_order_release);
}

void FogOfWar::OnDisable()
{
    if (!started_)
        return;
    // A disabled manager runs no Update, so a computation waiting for its uploads would keep
    // IsIdle false for ever and the computer opponent waiting with it. Finish the computation
    // under way and drop its uploads; the queries answer from the cells as they are.
    const int32_t now = StateRef().load(std::memory_order_acquire);
    if (now == kRequested)
    {
        // A request not yet handed over (lockstep) never reached the worker.
        if (std::atomic_ref<bool>(handedOver_).load(std::memory_order_acquire))
            WaitForComputed();
    }
    StateRef().store(kIdle, std::memory_order_release);
}

void FogOfWar::StopWorker()
{
    if (worker_ == nullptr)
        return;
    std::atomic_ref<bool>(stop_).store(true, std::memory_order_release);
    worker_->Join();
    worker_ = nullptr;
}

void FogOfWar::OnDestroy()
{
    StopWorker();
    started_ = false;
    if (S().Destroyed != nullptr)
        S().Destroyed->Invoke();
    S().Started = nullptr;
    S().Destroyed = nullptr;
    S().Instance = nullptr;
    if (opponentView != nullptr && ReferenceEquals(IBattleFog::S().fog, Ref<IBattleFog>(opponentView)))
        IBattleFog::S().fog = nullptr;
}

// ---- The worker ----

void FogOfWar::WorkerLoop()
{
    // The script thread runs attached to the collector: the computation reads managed arrays and
    // records and may allocate sight masks.
    using Clock = std::chrono::steady_clock;
    while (!std::atomic_ref<bool>(stop_).load(std::memory_order_acquire))
    {
        if (std::atomic_ref<bool>(handedOver_).load(std::memory_order_acquire))
        {
            const Clock::time_point begin = Clock::now();
            Compute();
            const int64_t milliseconds =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
            if (logTimings)
                QuellinEngine::Debug::Log(Number(milliseconds));
            // In lockstep the main thread gave one frame time; a measured duration would make the
            // fade depend on the machine.
            if (!lockstep_)
                lastComputeSeconds = float(milliseconds) * 0.001f;
            std::atomic_ref<bool>(handedOver_).store(false, std::memory_order_relaxed);
            StateRef().store(kComputed, std::memory_order_release);
        }
        scriptrt::SleepFor(kWorkerPollMicroseconds);
    }
}

void FogOfWar::Compute()
{
    Statics& s = S();
    {
        // Additions and removals are taken in together: a revealer made and deleted between two
        // separate takings was added after its removal had found nothing to remove, and stayed.
        std::scoped_lock hold(s.pendingAddLock, s.pendingRemoveLock);
        while (s.pendingAdd->get_Count() > 0)
        {
            const int32_t last = s.pendingAdd->get_Count() - 1;
            s.revealers->Add(s.pendingAdd->get_Item(last));
            s.pendingAdd->RemoveAt(last);
        }
        while (s.pendingRemove->get_Count() > 0)
        {
            const int32_t last = s.pendingRemove->get_Count() - 1;
            Ref<Revealer> gone = s.pendingRemove->get_Item(last);
            s.pendingRemove->RemoveAt(last);
            for (int32_t i = 0; i < s.revealers->get_Count(); ++i)
                if (ReferenceEquals(s.revealers->get_Item(i), gone))
                {
                    s.revealers->RemoveAt(i);
                    break;
                }
        }
    }
    float t = blendTime > 0 ? QuellinEngine::Mathf::Clamp01(get_Blend() + lastComputeSeconds / blendTime) : 1.0f;
    if (!(t == t))
        t = 1.0f; // a NaN reaches no integer cast
    Color32* previous = LoadCells(previousCells)->data();
    Color32* current = LoadCells(currentCells)->data();
    const int64_t cells = int64_t(resolution) * resolution;
    for (int64_t i = 0; i < cells; ++i)
    {
        LerpChannel(previous[i].r, LoadByte(current[i].r), t);
        LerpChannel(previous[i].g, LoadByte(current[i].g), t);
        LerpChannel(previous[i].b, LoadByte(current[i].b), t);
        LerpChannel(previous[i].a, LoadByte(current[i].a), t);
        StoreByte(current[i].r, 0);
    }
    for (int32_t i = 0; i < s.revealers->get_Count(); ++i)
    {
        Ref<Revealer> revealer = s.revealers->get_Item(i);
        if (revealer == nullptr)
            continue;
        Revealer::Hold hold(revealer);
        if (!revealer->active)
            continue;
        if (revealer->mode == kCircle)
            RevealCircle(*revealer);
        else if (revealer->mode == kCachedSight)
            RevealCachedSight(*revealer);
        else
            RevealLiveSight(*revealer);
    }
    const int32_t passes = BlurPassesRef().load(std::memory_order_relaxed);
    for (int32_t i = 0; i < passes; ++i)
        Blur();
    AccumulateExplored();
}

FogOfWar::CellArray* FogOfWar::LoadCells(Ref<CellArray>& field) const
{
    static_assert(sizeof(Ref<CellArray>) == sizeof(System::Object*));
    System::Object* object =
        std::atomic_ref<System::Object*>(*reinterpret_cast<System::Object**>(&field)).load(std::memory_order_acquire);
    return static_cast<CellArray*>(object);
}

void FogOfWar::SwapCurrentAndScratch()
{
    System::Object** current = reinterpret_cast<System::Object**>(&currentCells);
    System::Object** scratch = reinterpret_cast<System::Object**>(&scratchCells);
    System::Object* oldCurrent = std::atomic_ref<System::Object*>(*current).load(std::memory_order_relaxed);
    System::Object* oldScratch = std::atomic_ref<System::Object*>(*scratch).load(std::memory_order_relaxed);
    std::atomic_ref<System::Object*>(*current).store(oldScratch, std::memory_order_release);
    std::atomic_ref<System::Object*>(*scratch).store(oldCurrent, std::memory_order_release);
}

// ---- Queries ----

bool FogOfWar::IsPositionVisible(Vector3 position)
{
    Ref<FogOfWar> fog = S().Instance;
    if (!fog)
        return true;
    CellArray* previous = fog->LoadCells(fog->previousCells);
    CellArray* current = fog->LoadCells(fog->currentCells);
    if (previous == nullptr || current == nullptr)
        return false;
    const int32_t res = fog->resolution;
    const float s = float(res) / float(fog->worldSize);
    const int64_t i =
        int64_t(CellOf(position.x - fog->origin.x, s, res)) + int64_t(CellOf(position.z - fog->origin.z, s, res)) * res;
    if (i >= current->get_Length() || i >= previous->get_Length())
        return false;
    return LoadByte(current->data()[i].r) != 0 || LoadByte(previous->data()[i].r) != 0;
}

bool FogOfWar::IsPositionExplored(Vector3 position)
{
    Ref<FogOfWar> fog = S().Instance;
    if (!fog)
        return true;
    CellArray* previous = fog->LoadCells(fog->previousCells);
    if (previous == nullptr)
        return false;
    const int32_t res = fog->resolution;
    const float s = float(res) / float(fog->worldSize);
    const int64_t i =
        int64_t(CellOf(position.x - fog->origin.x, s, res)) + int64_t(CellOf(position.z - fog->origin.z, s, res)) * res;
    if (i >= previous->get_Length())
        return false;
    return LoadByte(previous->data()[i].g) != 0;
}

bool FogOfWar::get_IsIdle()
{
    // A disabled manager makes no requests and no uploads: nothing is pending that anyone could
    // wait for.
    if (!get_enabled())
        return true;
    return StateRef().load(std::memory_order_acquire) == kIdle;
}

// ---- Revealers ----

Ref<FogOfWar::Revealer> FogOfWar::CreateRevealer()
{
    Ref<Revealer> revealer = Revealer::New();
    std::lock_guard<std::mutex> hold(S().pendingAddLock);
    S().pendingAdd->Add(revealer);
    return revealer;
}

void FogOfWar::DeleteRevealer(Ref<Revealer> revealer)
{
    std::lock_guard<std::mutex> hold(S().pendingRemoveLock);
    S().pendingRemove->Add(revealer);
}

// ---- Explored area ----

Ref<scriptrt::Array<uint8_t>> FogOfWar::GetExploredData()
{
    Ref<FogOfWar> fog = S().Instance;
    if (!fog)
        return nullptr;
    CellArray* current = fog->LoadCells(fog->currentCells);
    const int64_t cells = int64_t(fog->resolution) * fog->resolution;
    Ref<scriptrt::Array<uint8_t>> data = scriptrt::Array<uint8_t>::New(cells);
    for (int64_t i = 0; current != nullptr && i < cells && i < current->get_Length(); ++i)
        data->data()[i] = LoadByte(current->data()[i].g);
    return data;
}

void FogOfWar::SetExploredData(Ref<scriptrt::Array<uint8_t>> data)
{
    Ref<FogOfWar> fog = S().Instance;
    if (!fog || data == nullptr)
        return;
    const int64_t cells = int64_t(fog->resolution) * fog->resolution;
    if (data->get_Length() != cells)
    {
        QuellinEngine::Debug::LogError(String::Concat("FogOfWar: explored data must hold one byte per cell, "_s,
                                                      Number(cells), " expected, given "_s,
                                                      Number(data->get_Length())));
        return;
    }
    if (fog->previousCells == nullptr || fog->previousCells->get_Length() != cells || fog->currentCells == nullptr ||
        fog->currentCells->get_Length() != cells)
    {
        fog->previousCells = CellArray::New(cells);
        fog->currentCells = CellArray::New(cells);
    }
    for (int64_t i = 0; i < cells; ++i)
    {
        StoreByte(fog->previousCells->data()[i].g, data->data()[i]);
        StoreByte(fog->currentCells->data()[i].g, data->data()[i]);
    }
}

// ---- The computer opponent's view ----

bool FogOfWar::OpponentView::IsPositionVisible(Vector3 position)
{
    return FogOfWar::IsPositionVisible(position);
}

bool FogOfWar::OpponentView::IsIdle()
{
    return !fog || fog->get_IsIdle();
}

bool FogOfWar::OpponentView::IsUnitVisible(Ref<BattleUnit> unit)
{
    if (unit == nullptr || unit->unitTag == nullptr)
        return true;
    return unit->unitTag->get_IsVisible();
}
} // namespace Game

SCRIPT_REFLECT(Game::FogOfWar::Revealer, "Game", SCRIPT_FIELD(sightValid), SCRIPT_FIELD(active), SCRIPT_FIELD(mode),
               SCRIPT_FIELD(position), SCRIPT_FIELD(innerRadius), SCRIPT_FIELD(outerRadius), SCRIPT_FIELD(sightMask),
               SCRIPT_FIELD(maskSize), SCRIPT_FIELD(maskX), SCRIPT_FIELD(maskZ), SCRIPT_NESTED_IN(Game::FogOfWar));
SCRIPT_REFLECT(Game::FogOfWar::OpponentView, "Game", SCRIPT_FIELD(fog), SCRIPT_IMPLEMENTS(Game::IBattleFog),
               SCRIPT_METHOD(IsPositionVisible), SCRIPT_METHOD(IsIdle), SCRIPT_METHOD(IsUnitVisible),
               SCRIPT_NESTED_IN(Game::FogOfWar));
SCRIPT_REFLECT(Game::FogOfWar, "Game", SCRIPT_FIELD(heights), SCRIPT_FIELD(cachedTransform), SCRIPT_FIELD(origin),
               SCRIPT_FIELD(volumeSize), SCRIPT_FIELD(previousCells), SCRIPT_FIELD(currentCells),
               SCRIPT_FIELD(scratchCells), SCRIPT_FIELD(previousTexture), SCRIPT_FIELD(currentTexture),
               SCRIPT_FIELD(blend), SCRIPT_FIELD(nextUpdateTime), SCRIPT_FIELD(textureScreenHeight),
               SCRIPT_FIELD(state), SCRIPT_FIELD(lastComputeSeconds), SCRIPT_FIELD(unexploredColor),
               SCRIPT_FIELD(exploredColor), SCRIPT_FIELD(worldSize), SCRIPT_FIELD(resolution),
               SCRIPT_FIELD(updateInterval), SCRIPT_FIELD(blendTime), SCRIPT_FIELD(blurPasses),
               SCRIPT_FIELD(heightRange), SCRIPT_FIELD(groundMask), SCRIPT_FIELD(probeRadius),
               SCRIPT_FIELD(sightTolerance), SCRIPT_FIELD(logTimings), SCRIPT_FIELD(opponentView),
               SCRIPT_PRIVATE_FIELD(worker_, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(stop_, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(handedOver_, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(lockstep_, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(started_, SCRIPT_NONSERIALIZED), SCRIPT_STATIC_FIELD(Instance), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(OnDisable),
               SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(get_IsIdle), SCRIPT_METHOD(get_Blend),
               SCRIPT_METHOD(get_PreviousTexture), SCRIPT_METHOD(get_CurrentTexture), SCRIPT_METHOD(CreateRevealer),
               SCRIPT_METHOD(DeleteRevealer), SCRIPT_METHOD(GetExploredData), SCRIPT_METHOD(SetExploredData));
