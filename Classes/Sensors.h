#pragma once
// The shell's sensors, location and game controllers: every reading turned to the interface's
// orientation and the engine's conventions (joystick axes and button names), then handed to the
// engine through its entry points.
//
//     ShellStartSensors();          // graphics start-up: accelerometer (player setting), gyroscope, location
//     ShellFeedSensors(frame, scriptFrame); // each frame: replay lines of the frame and script lines of the
//                                           // script's frame (behind by what wait-signal lines held), a
//                                           // sample, gyroscope data
//     ShellUpdateJoysticks();       // each input update (the engine's touch update ends with it)
//     ShellStopSensors();           // termination
//
// Sources: constant gravity (0, 0, -1), the "-sensor-replay" file and the input script's sensor
// lines, a game controller's accelerometer and gyroscope; location from "-location", the replay or
// the script. Main thread only; accelerometer samples reach the engine from their queue's thread.

#include <cstdint>
#include <string>

#include "Kits/SystemShell/UIKit/Motion.h"

// ---- Orientation correction (engine orientation values 1-4) ---------------------------------------------
plat::Vector3d CorrectForOrientation(const plat::Vector3d& v, int32_t orientation);
// Degrees in 0-360 after the interface's turn.
double CorrectHeadingForOrientation(double degrees, int32_t orientation);
// q x c, c the orientation's constant quaternion.
plat::Quaterniond CorrectAttitudeForOrientation(const plat::Quaterniond& q, int32_t orientation);

// ---- Sensors --------------------------------------------------------------------------------------------------
void ShellStartSensors();
void ShellStopSensors();
void ShellUpdateGyroData();
bool ShellIsGyroAvailable();
// Whether one of the game controllers reports a gyroscope (the controllers are not started for it).
bool ShellControllerGyroscopeAttached();
bool ShellHeadingAvailable();
// The frame's sensor input: the replay's and the script's lines due by `frame`, then an
// accelerometer sample when due and the gyroscope data.
void ShellFeedSensors(int64_t frame, int64_t scriptFrame);
// The orientation the readings are turned to: the game view's, or `orientation` when set (tests;
// 0 goes back to the view's).
void ShellSetSensorOrientation(int32_t orientation);
int32_t ShellSensorOrientation();
// The motion manager (null before ShellStartSensors) and the location manager.
plat::MotionManager* ShellMotionManager();
plat::LocationManager& ShellLocationManager();
// Whether the gyroscope updates are on, and their interval (seconds); for the device settings.
void ShellSetGyroUpdates(bool enabled, double intervalSeconds);

// ---- Game controllers ----------------------------------------------------------------------------------------
void ShellInitJoysticks();
void ShellUpdateJoysticks();
// Sets "joystick J button B" and, when pressed, the generic "joystick button B". Buttons above
// 16, joysticks outside 1-11: one error each, nothing set.
void ReportAggregatedJoystickButton(int32_t joystick, int32_t button, bool pressed);
// The input script's controller lines: add (virtual, "basic" or "extended"), remove, SDL axis
// (0-5, -1..1) and button (0-14) of controller J (from 1). False with the reason.
bool ShellScriptControllerLine(const std::string& command, int64_t controller, int64_t index, double value,
                               const std::string& profile, std::string& reason);
// Tests: every controller detached, the pause flags and reported errors cleared.
void ShellResetJoysticks();
