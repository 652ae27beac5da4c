#pragma once
// The native side of the script API's iOS notifications: local notification objects over the
// platform kit's record, received remote notifications, registration and the device token, and
// the conversion of user-info dictionaries between property-list values and managed collections.
//
//     RegisterNotificationInternalCalls();                  // engine start-up
//     InstallNotificationServices();                        // fired local notifications are kept
//     QuellinReceiveRemoteNotification(payload);            // the application's delegate, when one arrives
//
// Remote registration fails on this platform: the error text is kept
// ("remote notifications are not available on this platform") and no token ever arrives.

#include <optional>
#include <string>
#include <vector>

#include "Kits/SystemShell/Foundation/Value.h"
#include "Kits/SystemShell/UIKit/LocalNotifications.h"
#include "Runtime/Scripting/ScriptingApi.h"

void RegisterNotificationInternalCalls();
void InstallNotificationServices();
void UninstallNotificationServices();

// Received notifications, in arrival order (main thread).
void ReceiveLocalNotification(const plat::LocalNotification& notification);
void ReceiveRemoteNotification(const plat::Value& payload);
std::vector<plat::LocalNotification> GetReceivedLocalNotifications();
size_t GetReceivedRemoteNotificationCount();
// A managed RemoteNotification over the received record at `index` (null outside the list).
ScriptingObjectPtr CreateRemoteNotificationObject(size_t index);
void ClearReceivedNotifications();

// The token the system gave (none here) and the last registration error.
void SetDeviceToken(std::optional<std::vector<uint8_t>> token);
std::string GetNotificationRegistrationError();
// The registration's failure text ("unknown error" stands for an error without one).
void SetNotificationRegistrationError(const std::string& text);

// User-info conversions; unsupported keys or values raise "Invalid key/value type.".
ScriptingObjectPtr ValueToManaged(const plat::Value& value);
plat::Value ManagedToValue(ScriptingObjectPtr object);
// Seconds since 2001-01-01 UTC as the class library's ticks, and back.
int64_t ReferenceSecondsToTicks(double seconds);
double TicksToReferenceSeconds(int64_t ticks);
