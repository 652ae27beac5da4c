#pragma once
// FogOfWar: the battle's visibility grid. A square grid of cells over the sea area says which cells
// the side on turn sees now (red byte, softened by a blur) and which it has ever seen (green byte).
// The cells are recomputed on a worker thread of the manager's own, at most every
// `updateInterval`, from the revealing sources registered through CreateRevealer; the result is
// published as two textures (the state fading out and the new one) plus shader globals so that a
// fog pass can cross-fade between them.
//
//     Ref<FogOfWar> fog = object->AddComponent<FogOfWar>();   // once per battle scene
//     Ref<FogOfWar::Revealer> eye = FogOfWar::CreateRevealer();
//     { FogOfWar::Revealer::Hold hold(eye); eye->position = p; eye->outerRadius = 300; eye->active = true; }
//     if (FogOfWar::IsPositionVisible(target)) ...            // true when there is no manager
//     FogOfWar::DeleteRevealer(eye);
//
// Threads: the main thread runs the engine messages, the queries, the revealer queues and the
// explored import and export; the worker runs every computation but the first. `state` hands the
// cells back and forth (release stores, acquire loads); the queries read the cells with atomic byte
// loads and take no lock. Each revealer record is its own monitor, held by the computation while it
// reads the record and by every writer of its fields (Revealer::Hold).
//
// Determinism: on a clock that stands still while a frame runs (the virtual clock of tests and of
// the headless battle) a requested computation starts only at the next frame's Update, which waits
// for it and handles its result in that same frame; the fade then counts one frame time for the
// computation. Thread timing cannot change a seeded battle that way. On the real clock the worker
// starts at once and the main thread polls, as the fog is meant to run on a device.
//
// Scene data is checked at set-up: a resolution below 1, a world size of 0 or less or an empty
// height range is refused with one error naming the field, and the manager stands down (the queries
// answer as without a manager).
#include <atomic>
#include <cstdint>
#include <mutex>

#include "Game/BattleFlow/IBattleFog.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Threading.h"

namespace Game
{
using scriptrt::Ref;

SCRIPT_DELEGATE(FogOfWarNotification, "Game", void());

enum class FogOfWarState : int32_t
{
    Idle = 0,
    ComputeRequested = 1,
    Computed = 2,
    PreviousUploaded = 3,
};

class FogOfWar : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FogOfWar, QuellinEngine::CodeBehaviour);

public:
    using Color32 = QuellinEngine::Color32;
    using Vector3 = QuellinEngine::Vector3;
    using CellArray = scriptrt::Array<Color32>;

    // How a revealer marks cells.
    static constexpr int32_t kCircle = 0;      // the outer radius, no heights
    static constexpr int32_t kCachedSight = 1; // line of sight, kept in the record until invalidated
    // Any other mode is live sight: line of sight evaluated at every computation.
    static constexpr int32_t kLiveSight = 2;

    // How the worker is paced (`Statics::pacing`).
    static constexpr int32_t kPacingAuto = 0;     // measured at set-up: does the clock move within a frame?
    static constexpr int32_t kPacingPolling = 1;  // the worker starts at once; the main thread polls
    static constexpr int32_t kPacingLockstep = 2; // the next frame hands the request over and waits for it

    // One revealing source. The caller fills and activates it under `lock`.
    class Revealer : public System::Object
    {
        SCRIPT_CLASS(Revealer, System::Object);

    public:
        bool sightValid; // the cached sight mask is up to date
        bool active;     // takes part in computations
        int32_t mode;
        Vector3 position; // the eye
        float innerRadius;
        float outerRadius;
        Ref<scriptrt::Array<bool>> sightMask; // maskSize x maskSize, row-major by z
        int32_t maskSize, maskX, maskZ;

        // Holds the record's monitor for the scope.
        class Hold
        {
        public:
            explicit Hold(Revealer* record);
            explicit Hold(const Ref<Revealer>& record) : Hold(record.get()) {}
            ~Hold();
            Hold(const Hold&) = delete;
            Hold& operator=(const Hold&) = delete;

        private:
            Revealer* record_;
        };
    };
    using RevealerList = System::Collections::Generic::List<Ref<Revealer>>;

    struct Statics
    {
        Ref<FogOfWarNotification> Started;
        Ref<FogOfWarNotification> Destroyed;
        Ref<FogOfWar> Instance;
        Ref<RevealerList> revealers = RevealerList::New();
        Ref<RevealerList> pendingAdd = RevealerList::New();
        Ref<RevealerList> pendingRemove = RevealerList::New();
        std::mutex pendingAddLock;
        std::mutex pendingRemoveLock;
        int32_t pacing = kPacingAuto;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // ---- Fields (scene settings from `unexploredColor` on) ----
    Ref<scriptrt::Array2<int32_t>> heights; // [x, z], height bytes 0-255
    Ref<QuellinEngine::Transform> cachedTransform;
    Vector3 origin;     // world position of the grid's lower corner
    Vector3 volumeSize; // (worldSize, height span, worldSize)
    Ref<CellArray> previousCells;
    Ref<CellArray> currentCells;
    Ref<CellArray> scratchCells;
    Ref<QuellinEngine::Texture2D> previousTexture;
    Ref<QuellinEngine::Texture2D> currentTexture;
    float blend;
    float nextUpdateTime;
    int32_t textureScreenHeight;
    int32_t state; // FogOfWarState; read and written through StateRef()
    float lastComputeSeconds;
    QuellinEngine::Color unexploredColor;
    QuellinEngine::Color exploredColor;
    int32_t worldSize;
    int32_t resolution;
    float updateInterval;
    float blendTime;
    int32_t blurPasses;
    QuellinEngine::Vector2 heightRange;
    int32_t groundMask;
    float probeRadius;
    float sightTolerance;
    bool logTimings;

    void ctor();
    void Awake();
    void Start();
    void Update();
    void OnDisable();
    void OnDestroy();

    // ---- Queries (main thread, lock-free) ----
    static bool IsPositionVisible(Vector3 position);
    static bool IsPositionExplored(Vector3 position);
    bool get_IsIdle();
    float get_Blend() { return BlendRef().load(std::memory_order_relaxed); }
    Ref<QuellinEngine::Texture2D> get_PreviousTexture() { return previousTexture; }
    Ref<QuellinEngine::Texture2D> get_CurrentTexture() { return currentTexture; }

    // ---- Revealers ----
    static Ref<Revealer> CreateRevealer();
    static void DeleteRevealer(Ref<Revealer> revealer);

    // ---- Explored area ----
    static Ref<scriptrt::Array<uint8_t>> GetExploredData();
    static void SetExploredData(Ref<scriptrt::Array<uint8_t>> data);

    // The computer opponent's view through the fog: registered in Awake, removed in OnDestroy
    // (a static query and an interface method cannot share one name, hence a small adapter).
    class OpponentView : public System::Object, public IBattleFog
    {
        SCRIPT_CLASS(OpponentView, System::Object);

    public:
        Ref<FogOfWar> fog;
        bool IsPositionVisible(QuellinEngine::Vector3 position) override;
        bool IsIdle() override;
        bool IsUnitVisible(Ref<BattleUnit> unit) override;
    };
    Ref<OpponentView> opponentView;

    // ---- The computation (the sight steps are in FogOfWarSight.cpp) ----
    void Compute();
    void WorkerLoop();
    void RecreateTextures();
    virtual void BuildHeightMap();
    int32_t HeightToByte(float y) const;
    bool HasLineOfSight(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t eye, int32_t tolerance,
                        float distance) const;
    void RevealCircle(Revealer& revealer);
    void RevealLiveSight(Revealer& revealer);
    void RevealCachedSight(Revealer& revealer);
    void BuildSightMask(Revealer& revealer);
    void Blur();
    void AccumulateExplored();

    // The integer nearest to v, halves to even; NaN gives 0 and huge values saturate, so no
    // outside number reaches an integer cast unchecked.
    static int32_t Nearest(float v);

    // The pacing in force for this manager (auto resolved at set-up).
    bool Lockstep() const { return lockstep_; }
    // The fog-parameter global for a manager at `position`: maps world (x, z) to (0..1, 0..1).
    static QuellinEngine::Vector4 FogParameters(Vector3 position, int32_t worldSize, float blend);

    // Names of the shader globals the fog publishes each frame.
    static Ref<System::String> UnexploredColorName();
    static Ref<System::String> ExploredColorName();
    static Ref<System::String> ParametersName();
    static Ref<System::String> PreviousTextureName();
    static Ref<System::String> CurrentTextureName();

    std::atomic_ref<int32_t> StateRef() { return std::atomic_ref<int32_t>(state); }
    std::atomic_ref<float> BlendRef() { return std::atomic_ref<float>(blend); }
    std::atomic_ref<int32_t> BlurPassesRef() { return std::atomic_ref<int32_t>(blurPasses); }
    // The cell arrays as the queries see them (the worker swaps current and scratch).
    CellArray* LoadCells(Ref<CellArray>& field) const;

private:
    bool SettingsValid();
    void StopWorker();
    void HandOver();
    void WaitForComputed();
    void PublishGlobals();
    void SwapCurrentAndScratch();
    // The centre cell of a revealer and the common values of the sight modes.
    struct Sight
    {
        int32_t cx, cz, innerSq, outerSq, eye, tolerance;
        float s, inner;
    };
    Sight SightOf(const Revealer& revealer) const;
    bool Sees(const Sight& sight, int32_t x, int32_t z) const;
    void Bounds(const Revealer& revealer, int32_t& x0, int32_t& x1, int32_t& z0, int32_t& z1) const;
    static int32_t CellOf(float d, float s, int32_t res);

    // The worker and its two flags (read and written through atomic references).
    Ref<System::Threading::Thread> worker_;
    bool stop_ = false;
    bool handedOver_ = false;
    bool lockstep_ = false;
    bool started_ = false;
};
} // namespace Game
