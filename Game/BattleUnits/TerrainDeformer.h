#pragma once
// The battle terrain's behaviours.
//
// TerrainDeformer digs craters into the terrain on its own object. A crater lowers the heights of
// a square block by one of the brush texture's three channels and paints the same block with the
// first splat layer (layer 0 gains what every other layer loses). AddCrater queues a CraterJob
// with blocks of zeros; one worker thread of the deformer's own works out the crater's change in
// them; every job finished by a frame is written back in that frame, in the order it was queued:
// the main thread reads the blocks then, adds the change and writes them, so craters that overlap
// add up (each digs into the ground the earlier ones left). With `logWrites` set (a battle scene's
// terrain) each written crater leaves a turn-log line ("[battle] crater on Shore at sample
// (120, 64) size 6x2 deepest 1.97"). Destroying the
// deformer (or quitting) puts the heights and splats back as they were at Start, stops the worker
// and drops the craters still queued.
//
//     Ref<TerrainDeformer> craters = terrainObject->AddComponent<TerrainDeformer>();
//     craters->brushTexture = brush;                 // before Start
//     craters->craterSize = 35;                      // world size of the next crater's square
//     craters->AddCrater(hitPoint, 10);              // depth in world units
//
// Threads: the main thread makes every engine call (the blocks in and out, the log lines); the
// worker only computes on a job's arrays and the brush pixels read at Start. `pendingJobs` and
// `finishedJobs` are each guarded by their own monitor and never held together. The worker polls
// every 10 ms when idle; it stops at a flag read between jobs (set by RestoreTerrain, which then
// joins it) or at its first exception, and leaves one line that the main thread logs.
//
// Determinism: on a clock that stands still while a frame runs (the virtual clock of tests and of
// the headless battle) the frame after a crater was added waits for the worker to finish every
// queued crater, so a seeded battle writes each crater in the first frame after it was added
// whatever the thread timing. On the real clock the frame only takes what is finished.
//
// Edges: a block reaching past the maps is clipped to them (the brush keeps its place, so a crater
// at the edge is the inner part of a whole one); a crater wholly outside the terrain, or with a
// size or depth that is not a positive number, queues nothing and logs one warning.
//
// TerrainClickProbe: a debug probe; a press of mouse button 0 makes a crater of depth 10 where the
// main camera's ray meets a collider within 1,000 units.
//
// TerrainSetSampler: the ground height over several terrains laid side by side under one root;
// each terrain owns its area from its start edges (closed) to its far edges (open).
//
// TerrainFrustumCuller: switches every terrain off while its box lies outside the camera's view
// and on again when it comes back (terrains are taken as not moving after Start).
//
// All main thread, except TerrainDeformer's worker as said.
#include <cstdint>

#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Plane.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Terrain.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Threading.h"

namespace Game
{
using scriptrt::Ref;

// One crater on its way through the worker. Block origins and sizes are those of the whole crater;
// the arrays hold the part inside the maps, starting `heightClipX` columns and `heightClipY` rows
// into the whole block (and the same for the splats). They hold the crater's change to the ground
// (ComputeCrater adds it to what they hold; AddCrater gives it zeros), which ApplyCrater adds to
// the ground as it is when the crater is written.
class CraterJob : public System::Object
{
    SCRIPT_CLASS(CraterJob, System::Object);

public:
    int32_t heightX, heightY, heightWidth, heightHeight;
    int32_t splatX, splatY, splatWidth, splatHeight;
    int32_t heightClipX, heightClipY, splatClipX, splatClipY;
    Ref<scriptrt::Array2<float>> heights; // [row, column] = [z, x], normalised
    Ref<scriptrt::Array3<float>> splats;  // [row, column, layer]
    int32_t layerCount;
    int32_t brushChannel; // 0 red, 1 green, 2 blue
    float depth;          // normalised by the terrain's height

    void ctor() {}
};

class TerrainDeformer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainDeformer, QuellinEngine::CodeBehaviour);

public:
    using JobList = System::Collections::Generic::List<Ref<CraterJob>>;

    // How the frames meet the worker (`Statics::pacing`).
    static constexpr int32_t kPacingAuto = 0;     // measured at Start: does the clock move within a frame?
    static constexpr int32_t kPacingPolling = 1;  // a frame writes what is finished
    static constexpr int32_t kPacingLockstep = 2; // a frame first waits for every queued crater
    struct Statics
    {
        int32_t pacing = kPacingAuto;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    Ref<QuellinEngine::Texture2D> brushTexture;
    float craterSize;
    bool logWrites;                                         // a turn-log line for every crater written
    Ref<scriptrt::Array<QuellinEngine::Color>> brushPixels; // row after row, brushWidth a row
    int32_t brushWidth, brushHeight;
    Ref<QuellinEngine::Terrain> terrain;
    Ref<QuellinEngine::TerrainData> terrainData;
    Ref<scriptrt::Array2<float>> heightsBackup;
    Ref<scriptrt::Array3<float>> splatBackup;
    Ref<System::Threading::Thread> worker;
    Ref<JobList> pendingJobs;
    Ref<JobList> finishedJobs;

    void ctor();
    void Start();
    void AddCrater(QuellinEngine::Vector3 worldPosition, float depth);
    void OnDestroy() { RestoreTerrain(); }
    void OnApplicationQuit() { RestoreTerrain(); }
    void RestoreTerrain();

    // The worker's loop and its arithmetic (ComputeCrater touches nothing but the job and the
    // brush pixels, so it may run on any thread).
    void RunWorker();
    void ComputeCrater(Ref<CraterJob> job);
    Ref<System::Collections::IEnumerator> ApplyFinishedCraters();
    void ApplyCrater(Ref<CraterJob> job);
    // The brush weight for sample [a, b] of a block of rows x cols (the lookup kept inside the brush).
    float BrushWeight(int32_t a, int32_t b, int32_t rows, int32_t cols, int32_t channel);
    // The brush pixel coordinate of sample `index` of `samples` across a brush `brushSize` wide.
    static int32_t BrushCoordinate(int32_t index, int32_t samples, int32_t brushSize);

    // Craters queued and not yet written back.
    int32_t CratersInFlight();
    // Craters computed and waiting for a frame to write them.
    int32_t CratersFinished();
    bool WorkerRunning();

private:
    int32_t inFlight_;                 // queued and not yet written; atomic
    int32_t unfinished_;               // queued or computing; atomic
    bool stop_;                        // set by RestoreTerrain, read by the worker between jobs; atomic
    bool workerEnded_;                 // the worker has left its loop; atomic
    bool endLogged_;                   // the worker's line was logged (main thread)
    bool lockstep_;                    // the frame waits for the queue (main thread)
    Ref<System::String> workerEndText; // the worker's last line, under finishedJobs' monitor

    void LogWorkerEnd();
    void StopWorker();
};

class TerrainClickProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainClickProbe, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kReach = 1000.0f;
    static constexpr float kDepth = 10.0f;

    Ref<TerrainDeformer> deformer;

    void Awake();
    void Update();
    // What a press does with the main camera's ray through it: true when the ray met a collider
    // and a crater was asked for there.
    bool ProbeAt(QuellinEngine::Ray ray);
};

class TerrainSetSampler : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainSetSampler, QuellinEngine::CodeBehaviour);

public:
    using TransformList = System::Collections::Generic::List<Ref<QuellinEngine::Transform>>;

    Ref<QuellinEngine::GameObject> terrainRoot;
    Ref<QuellinEngine::Transform> probe;
    Ref<TransformList> terrains;
    Ref<scriptrt::Array<QuellinEngine::Rect>> areas;

    void ctor();
    void Start();
    Ref<QuellinEngine::Terrain> FindTerrainAt(float x, float z);
    float SampleHeight(QuellinEngine::Vector3 position);
    void LogSample();
};

class TerrainFrustumCuller : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainFrustumCuller, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Camera> viewCamera;
    Ref<scriptrt::Array<Ref<QuellinEngine::Terrain>>> terrains;
    Ref<scriptrt::Array<QuellinEngine::Bounds>> bounds;
    Ref<scriptrt::Array<bool>> visible;
    Ref<scriptrt::Array<QuellinEngine::Plane>> planes;

    void Start();
    void Update();
    void RefreshPlanes();
    bool IsVisible(QuellinEngine::Bounds box);
};
} // namespace Game
