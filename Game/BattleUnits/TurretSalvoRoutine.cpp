#include "Game/BattleUnits/TurretSalvoRoutine.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

namespace
{
// The steps of the routine (`state`).
constexpr int32_t kStart = 0;
constexpr int32_t kAfterFirstWait = 1;
constexpr int32_t kWaitingForCamera = 2;
constexpr int32_t kAfterDelay = 3;
constexpr int32_t kDone = -1;
} // namespace

bool TurretSalvoRoutine::MoveNext()
{
    switch (state)
    {
        case kStart:
            current = QuellinEngine::WaitForSeconds::New(kFirstWait);
            state = kAfterFirstWait;
            return true;
        case kAfterFirstWait:
        {
            delay = 0;
            Ref<BattleManager> manager = BattleManager::Existing();
            if (manager != nullptr && manager->cameraDelayPending)
            {
                manager->cameraDelayPending = false;
                delay = kLongerDelay;
            }
            receiver = manager == nullptr ? nullptr : manager->activeUnit;
            // The VR rig keeps its own view: the turn goes on at once.
            if (PlatformFlags::get_Instance()->IsVrBuild())
            {
                SendEndOfShot();
                return false;
            }
            if (receiver != nullptr)
            {
                const Vector3 target = receiver->get_transform()->get_position();
                Ref<System::Action> arrived = scriptrt::Bind<&TurretSalvoRoutine::OnCameraArrived>(this);
                bool moving = false;
                ForEachView(manager->views, [&](const Ref<IBattleView>& v) {
                    if (!moving)
                        moving = v->MoveCameraAfterSalvo(target, delay, arrived);
                });
                if (moving)
                {
                    waitEnd = QuellinEngine::Time::get_time() + delay + kReportTimeout;
                    current = nullptr;
                    state = kWaitingForCamera;
                    return true;
                }
            }
            // No camera to wait for: the pause alone.
            current = QuellinEngine::WaitForSeconds::New(delay);
            state = kAfterDelay;
            return true;
        }
        case kWaitingForCamera:
            if (!cameraArrived && QuellinEngine::Time::get_time() < waitEnd)
            {
                current = nullptr; // one frame
                return true;
            }
            if (!cameraArrived)
                QuellinEngine::Debug::LogWarning(
                    "TurretSalvoRoutine: the camera view did not report its move; the shot ends without it"_s);
            SendEndOfShot();
            return false;
        case kAfterDelay: SendEndOfShot(); return false;
        default: return false;
    }
}

void TurretSalvoRoutine::SendEndOfShot()
{
    state = kDone;
    current = nullptr;
    Ref<GameObject> unit = receiver;
    if (unit == nullptr)
    {
        Ref<BattleManager> manager = BattleManager::Existing();
        unit = manager == nullptr ? nullptr : manager->activeUnit;
    }
    if (unit != nullptr)
        unit->SendMessage(BattleManager::Messages::WeaponDone(), nullptr,
                          QuellinEngine::SendMessageOptions::DontRequireReceiver);
}

void TurretSalvoRoutine::Reset()
{
    scriptrt::Throw(System::NotSupportedException::New());
}
} // namespace Game

SCRIPT_REFLECT(Game::TurretSalvoRoutine, "Game", SCRIPT_FIELD(delay), SCRIPT_PRIVATE_FIELD(state),
               SCRIPT_PRIVATE_FIELD(current), SCRIPT_PRIVATE_FIELD(receiver), SCRIPT_PRIVATE_FIELD(cameraArrived),
               SCRIPT_PRIVATE_FIELD(waitEnd), SCRIPT_IMPLEMENTS(System::Collections::IEnumerator),
               SCRIPT_METHOD(MoveNext), SCRIPT_METHOD(get_Current), SCRIPT_METHOD(Reset),
               SCRIPT_METHOD(OnCameraArrived));
