#include "Kits/SystemShell/UIKit/Motion.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Kits/SystemShell/Foundation/OperationQueue.h"

namespace plat
{
// ---- Motion -----------------------------------------------------------------------------------------------

void MotionManager::startAccelerometerUpdates(OperationQueue* queue, AccelerometerHandler handler)
{
    m_Queue = queue;
    m_Handler = std::move(handler);
    m_NextSample = -1.0;
}

void MotionManager::stopAccelerometerUpdates()
{
    m_Handler = nullptr;
    m_Queue = nullptr;
}

void MotionManager::setRotationRate(const Vector3d& rate)
{
    m_RotationRate = rate;
    m_HasRotation = true;
}

bool MotionManager::gyroRotationRate(Vector3d& rate) const
{
    if (!m_GyroActive || !m_HasRotation)
        return false;
    rate = m_RotationRate;
    return true;
}

bool MotionManager::deviceMotion(Quaterniond& attitude, Vector3d& rotationRate, Vector3d& userAcceleration,
                                 Vector3d& gravity) const
{
    if (!m_DeviceMotionActive || !m_HasRotation)
        return false;
    attitude = Quaterniond{};
    rotationRate = m_RotationRate;
    // The part of the measured acceleration that is not gravity's 1 g along its own direction.
    const double length = std::sqrt(m_Acceleration.x * m_Acceleration.x + m_Acceleration.y * m_Acceleration.y +
                                    m_Acceleration.z * m_Acceleration.z);
    gravity = length > 0 ? Vector3d{m_Acceleration.x / length, m_Acceleration.y / length, m_Acceleration.z / length}
                         : Vector3d{0, 0, -1};
    userAcceleration =
        Vector3d{m_Acceleration.x - gravity.x, m_Acceleration.y - gravity.y, m_Acceleration.z - gravity.z};
    return true;
}

void MotionManager::tick(double now)
{
    if (!m_Handler)
        return;
    if (m_NextSample >= 0.0 && now < m_NextSample)
        return;
    const double interval = m_AccelerometerInterval > 0 ? m_AccelerometerInterval : 0.01;
    m_NextSample = (m_NextSample < 0.0 ? now : std::max(m_NextSample, now - interval)) + interval;
    const Vector3d sample = m_Acceleration;
    AccelerometerHandler handler = m_Handler;
    if (m_Queue != nullptr)
        m_Queue->addOperationWithBlock([handler, sample, now] { handler(sample, now); });
    else
        handler(sample, now);
}

// ---- Location -------------------------------------------------------------------------------------------

void LocationManager::startUpdatingLocation()
{
    m_UpdatingLocation = true;
    if (m_HasLocation && m_Delegate != nullptr)
        m_Delegate->didUpdateLocations(*this, {m_Location});
}

void LocationManager::startUpdatingHeading()
{
    m_UpdatingHeading = true;
    if (m_HasHeading && m_Delegate != nullptr)
        m_Delegate->didUpdateHeading(*this, m_Heading);
}

void LocationManager::updateLocation(const Location& location)
{
    m_Location = location;
    m_HasLocation = true;
    if (m_UpdatingLocation && m_Delegate != nullptr)
        m_Delegate->didUpdateLocations(*this, {location});
}

void LocationManager::updateHeading(const Heading& heading)
{
    m_Heading = heading;
    m_HasHeading = true;
    if (m_UpdatingHeading && m_Delegate != nullptr)
        m_Delegate->didUpdateHeading(*this, heading);
}

void LocationManager::fail(int32_t code)
{
    if (m_Delegate != nullptr)
        m_Delegate->didFailWithError(*this, code);
}

// ---- Controllers ---------------------------------------------------------------------------------------

namespace
{
bool s_ControllersReady = false;
std::vector<std::shared_ptr<GameController>> s_Controllers;

float AxisValue(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    const Sint16 raw = SDL_GameControllerGetAxis(controller, axis);
    return std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
}

bool Button(SDL_GameController* controller, SDL_GameControllerButton button)
{
    return SDL_GameControllerGetButton(controller, button) != 0;
}
} // namespace

bool GameController::initialize(std::string* error)
{
    if (s_ControllersReady)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0)
    {
        if (error != nullptr)
            *error = SDL_GetError();
        return false;
    }
    s_ControllersReady = true;
    return true;
}

void GameController::shutdown()
{
    if (!s_ControllersReady)
        return;
    for (size_t i = s_Controllers.size(); i-- > 0;)
        detachVirtual(i);
    s_Controllers.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    s_ControllersReady = false;
}

const std::vector<std::shared_ptr<GameController>>& GameController::controllers()
{
    return s_Controllers;
}

GameController::~GameController()
{
    if (m_Controller != nullptr)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(m_Controller));
}

void GameController::pump()
{
    if (!s_ControllersReady)
        return;
    SDL_GameControllerUpdate();
    // Gone controllers leave the list; new ones join its end.
    s_Controllers.erase(std::remove_if(s_Controllers.begin(), s_Controllers.end(),
                                       [](const std::shared_ptr<GameController>& c) {
                                           return !SDL_GameControllerGetAttached(
                                               static_cast<SDL_GameController*>(c->m_Controller));
                                       }),
                        s_Controllers.end());
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index)
    {
        if (!SDL_IsGameController(index))
            continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        const bool known =
            std::any_of(s_Controllers.begin(), s_Controllers.end(),
                        [id](const std::shared_ptr<GameController>& c) { return c->m_InstanceId == id; });
        if (known)
            continue;
        SDL_GameController* opened = SDL_GameControllerOpen(index);
        if (opened == nullptr)
            continue;
        std::shared_ptr<GameController> controller(new GameController());
        controller->m_Controller = opened;
        controller->m_InstanceId = id;
        controller->m_VirtualIndex = SDL_JoystickIsVirtual(index) ? index : -1;
        const char* name = SDL_GameControllerName(opened);
        controller->m_Name = name != nullptr ? name : "";
        controller->m_Profile = SDL_GameControllerHasAxis(opened, SDL_CONTROLLER_AXIS_LEFTX) ? kExtended : kBasic;
        controller->m_Attached =
            SDL_JoystickCurrentPowerLevel(SDL_GameControllerGetJoystick(opened)) == SDL_JOYSTICK_POWER_WIRED;
        if (SDL_GameControllerHasSensor(opened, SDL_SENSOR_ACCEL))
            SDL_GameControllerSetSensorEnabled(opened, SDL_SENSOR_ACCEL, SDL_TRUE);
        if (SDL_GameControllerHasSensor(opened, SDL_SENSOR_GYRO))
            SDL_GameControllerSetSensorEnabled(opened, SDL_SENSOR_GYRO, SDL_TRUE);
        s_Controllers.push_back(std::move(controller));
    }
    for (const std::shared_ptr<GameController>& controller : s_Controllers)
    {
        const bool menu =
            Button(static_cast<SDL_GameController*>(controller->m_Controller), SDL_CONTROLLER_BUTTON_START);
        if (menu && !controller->m_MenuWasDown && controller->pausedHandler)
            controller->pausedHandler();
        controller->m_MenuWasDown = menu;
    }
}

std::shared_ptr<GameController> GameController::attachVirtual(Profile profile, const std::string& name,
                                                              std::string* error)
{
    if (!initialize(error))
        return nullptr;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.name = name.c_str();
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    if (profile == kExtended)
    {
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.button_mask = (1u << desc.nbuttons) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    }
    else
    {
        // A d-pad, the four face buttons, two shoulders and the menu button.
        desc.naxes = 0;
        for (SDL_GameControllerButton b :
             {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
              SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
              SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
              SDL_CONTROLLER_BUTTON_DPAD_RIGHT})
            desc.button_mask |= 1u << b;
        desc.nbuttons = static_cast<Uint16>(__builtin_popcount(desc.button_mask));
    }
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
    {
        if (error != nullptr)
            *error = SDL_GetError();
        return nullptr;
    }
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    pump();
    for (const std::shared_ptr<GameController>& controller : s_Controllers)
        if (controller->m_InstanceId == id)
        {
            controller->m_Attached = true; // a virtual controller stands for one plugged in
            return controller;
        }
    if (error != nullptr)
        *error = "the virtual joystick has no controller mapping";
    SDL_JoystickDetachVirtual(index);
    return nullptr;
}

bool GameController::detachVirtual(size_t index)
{
    if (index >= s_Controllers.size() || s_Controllers[index]->m_VirtualIndex < 0)
        return false;
    std::shared_ptr<GameController> controller = s_Controllers[index];
    s_Controllers.erase(s_Controllers.begin() + static_cast<std::ptrdiff_t>(index));
    const SDL_JoystickID id = controller->m_InstanceId;
    if (controller->m_Controller != nullptr)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(controller->m_Controller));
    controller->m_Controller = nullptr;
    // The device index may have moved since the attach: look it up by instance.
    for (int device = 0; device < SDL_NumJoysticks(); ++device)
        if (SDL_JoystickGetDeviceInstanceID(device) == id)
        {
            SDL_JoystickDetachVirtual(device);
            break;
        }
    return true;
}

GameController::State GameController::state() const
{
    State s;
    auto* controller = static_cast<SDL_GameController*>(m_Controller);
    if (controller == nullptr)
        return s;
    s.up = Button(controller, SDL_CONTROLLER_BUTTON_DPAD_UP);
    s.down = Button(controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    s.left = Button(controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    s.right = Button(controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    s.dpadX = (s.right ? 1.0f : 0.0f) - (s.left ? 1.0f : 0.0f);
    s.dpadY = (s.up ? 1.0f : 0.0f) - (s.down ? 1.0f : 0.0f);
    s.a = Button(controller, SDL_CONTROLLER_BUTTON_A) ? 1.0f : 0.0f;
    s.b = Button(controller, SDL_CONTROLLER_BUTTON_B) ? 1.0f : 0.0f;
    s.x = Button(controller, SDL_CONTROLLER_BUTTON_X) ? 1.0f : 0.0f;
    s.y = Button(controller, SDL_CONTROLLER_BUTTON_Y) ? 1.0f : 0.0f;
    s.leftShoulder = Button(controller, SDL_CONTROLLER_BUTTON_LEFTSHOULDER) ? 1.0f : 0.0f;
    s.rightShoulder = Button(controller, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) ? 1.0f : 0.0f;
    if (m_Profile == kExtended)
    {
        // SDL's sticks are y down; the framework's are y up.
        s.leftX = AxisValue(controller, SDL_CONTROLLER_AXIS_LEFTX);
        s.leftY = -AxisValue(controller, SDL_CONTROLLER_AXIS_LEFTY);
        s.rightX = AxisValue(controller, SDL_CONTROLLER_AXIS_RIGHTX);
        s.rightY = -AxisValue(controller, SDL_CONTROLLER_AXIS_RIGHTY);
        s.leftTrigger = std::max(0.0f, AxisValue(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        s.rightTrigger = std::max(0.0f, AxisValue(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    }
    return s;
}

bool GameController::hasMotion() const
{
    auto* controller = static_cast<SDL_GameController*>(m_Controller);
    return controller != nullptr && SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL) &&
           SDL_GameControllerHasSensor(controller, SDL_SENSOR_GYRO);
}

bool GameController::motion(Vector3d& gravity, Vector3d& rotationRate) const
{
    if (!hasMotion())
        return false;
    auto* controller = static_cast<SDL_GameController*>(m_Controller);
    float accel[3] = {0, 0, 0};
    float gyro[3] = {0, 0, 0};
    SDL_GameControllerGetSensorData(controller, SDL_SENSOR_ACCEL, accel, 3);
    SDL_GameControllerGetSensorData(controller, SDL_SENSOR_GYRO, gyro, 3);
    // SDL gives m/s^2; the device's sensors give g.
    const double g = SDL_STANDARD_GRAVITY;
    gravity = Vector3d{accel[0] / g, accel[1] / g, accel[2] / g};
    rotationRate = Vector3d{gyro[0], gyro[1], gyro[2]};
    return true;
}

bool GameController::setVirtualAxis(int32_t axis, float value)
{
    auto* controller = static_cast<SDL_GameController*>(m_Controller);
    if (controller == nullptr || m_VirtualIndex < 0 || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX ||
        !SDL_GameControllerHasAxis(controller, static_cast<SDL_GameControllerAxis>(axis)))
        return false;
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    return SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(controller), axis,
                                      static_cast<Sint16>(std::lround(clamped * 32767.0f))) == 0;
}

bool GameController::setVirtualButton(int32_t button, bool pressed)
{
    auto* controller = static_cast<SDL_GameController*>(m_Controller);
    if (controller == nullptr || m_VirtualIndex < 0 || button < 0 || button > SDL_CONTROLLER_BUTTON_DPAD_RIGHT ||
        !SDL_GameControllerHasButton(controller, static_cast<SDL_GameControllerButton>(button)))
        return false;
    // The virtual joystick numbers only the buttons it has, in the controller's button order.
    const SDL_GameControllerButtonBind bind =
        SDL_GameControllerGetBindForButton(controller, static_cast<SDL_GameControllerButton>(button));
    if (bind.bindType != SDL_CONTROLLER_BINDTYPE_BUTTON)
        return false;
    return SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(controller), bind.value.button,
                                        pressed ? SDL_PRESSED : SDL_RELEASED) == 0;
}

// ---- Replay ---------------------------------------------------------------------------------------------

bool ReadSensorReplay(const std::string& path, std::vector<SensorReplayLine>& lines, std::string& error,
                      std::vector<std::string>* problems)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot read -sensor-replay '" + path + "'";
        return false;
    }
    std::string line;
    int number = 0;
    auto bad = [&](const std::string& reason) {
        if (problems != nullptr)
            problems->push_back("bad -sensor-replay line " + std::to_string(number) + ": " + reason);
    };
    while (std::getline(file, line))
    {
        ++number;
        std::istringstream words(line);
        std::string frameText;
        if (!(words >> frameText) || frameText[0] == '#')
            continue;
        SensorReplayLine entry;
        char* end = nullptr;
        errno = 0;
        entry.frame = std::strtoll(frameText.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || entry.frame < 0 || !(words >> entry.kind))
        {
            bad("expected FRAME KIND VALUES");
            continue;
        }
        const int wanted = entry.kind == "accel" || entry.kind == "gyro" ? 3
                           : entry.kind == "heading"                     ? 1
                           : entry.kind == "location"                    ? 2
                                                                         : -1;
        if (wanted < 0)
        {
            bad("unknown kind " + entry.kind);
            continue;
        }
        double* values[3] = {&entry.a, &entry.b, &entry.c};
        bool ok = true;
        for (int i = 0; i < wanted && ok; ++i)
        {
            std::string word;
            ok = static_cast<bool>(words >> word);
            if (ok)
            {
                errno = 0;
                *values[i] = std::strtod(word.c_str(), &end);
                ok = errno == 0 && *end == '\0' && end != word.c_str() && std::isfinite(*values[i]);
            }
        }
        std::string rest;
        if (!ok || (words >> rest))
        {
            bad("expected " + std::to_string(wanted) + " numbers after " + entry.kind);
            continue;
        }
        if (entry.kind == "location" && (std::fabs(entry.a) > 90 || std::fabs(entry.b) > 180))
        {
            bad("location out of range");
            continue;
        }
        lines.push_back(entry);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const SensorReplayLine& a, const SensorReplayLine& b) { return a.frame < b.frame; });
    return true;
}
} // namespace plat
