#pragma once
// VRSplashScreen: a textured quad floating in front of the headset while the first scene loads.
// It shows for at least its duration and until the load waits for activation, follows the gaze
// with a lag, then hides, lets the scene activate and reports that it is finished. The VR
// device's frame begin runs Update once a frame and destroys the splash when it returns false.
//
//     VRSplashScreen* splash = new (kMemVR) VRSplashScreen(true, 1, Vector3f(0, 0, 0), 4.5,
//                                                          0.3019608f, 0.3019608f, 0.3019608f, 1, 1);
//     while (splash->Update(nullptr)) ...          // once per frame
//     delete splash;
//
// Main thread only. Times are the monotonic clock's seconds (replaceable for tests).

#include <cstdint>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class GameObject;
class AsyncOperation;
class Texture;

class VRSplashScreen
{
public:
    typedef void FollowCallback(const Quaternionf& cameraRotation, const Vector3f& offset, const Vector3f& velocity);
    typedef double ClockFunction();
    // Starts the first scene's load (async: the operation, held by the caller; else null once
    // loaded). The engine's is StartFirstSceneLoad; tests give their own.
    typedef AsyncOperation* FirstSceneLoader(bool async);
    static constexpr float kFollowLimit = 0.05f;
    static constexpr float kFollowAngle = 7.5f;

    VRSplashScreen(bool loadAsync, int32_t followMode, const Vector3f& cameraPosition, double duration, float red,
                   float green, float blue, float alpha, float distance);
    virtual ~VRSplashScreen();
    VRSplashScreen(const VRSplashScreen&) = delete;
    VRSplashScreen& operator=(const VRSplashScreen&) = delete;

    // One step; false once finished.
    bool Update(FollowCallback* follow);

    // The quad's size for a picture of that size: the longer side 1, the proportions kept.
    static Vector2f QuadSize(int32_t width, int32_t height, float scale);
    // One follow step of the blend speed and the blend for a gaze angle (degrees) over dt.
    static void FollowStep(float angle, float dt, float& speed, float& blend);
    static void SetClock(ClockFunction* clock);
    static void SetFirstSceneLoader(FirstSceneLoader* loader);

    GameObject* GetCameraObject() const;
    GameObject* GetRootObject() const;
    GameObject* GetQuadObject() const;
    bool IsVisible() const { return m_Visible; }
    bool IsStarted() const { return m_Started; }
    AsyncOperation* GetLoadOperation() const { return m_Load; }
    float GetFollowBlend() const { return m_FollowBlend; }
    float GetFollowSpeed() const { return m_FollowSpeed; }

private:
    void BuildPicture(float pictureScale);
    void Follow(FollowCallback* follow);
    void DropObjects();

    int32_t m_Camera = 0;
    int32_t m_Root = 0;
    int32_t m_Quad = 0;
    int32_t m_Mesh = 0;
    int32_t m_Material = 0;
    AsyncOperation* m_Load = nullptr;
    bool m_Started = false;
    bool m_Visible = true;
    bool m_LoadAsync;
    double m_StartTime = 0.0;
    double m_Duration;
    float m_Distance;
    bool m_FollowHead;
    bool m_FollowInitialized = false;
    float m_FollowBlend = 0.0f;
    float m_FollowSpeed = 0.0f;
    double m_LastUpdateTime = 0.0;
    Quaternionf m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_LastOffset = Vector3f(0.0f, 0.0f, 0.0f);
};
