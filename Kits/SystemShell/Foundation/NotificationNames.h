#pragma once
// Names of the notifications the shell posts on the default centre: those native plug-ins
// listen for, the view events, and the application's life-cycle and keyboard notifications.

namespace plat
{
// For native plug-ins.
inline constexpr const char* kQuellinDidReceiveLocalNotification = "kQuellinDidReceiveLocalNotification";
inline constexpr const char* kQuellinDidReceiveRemoteNotification = "kQuellinDidReceiveRemoteNotification";
inline constexpr const char* kQuellinDidRegisterForRemoteNotificationsWithDeviceToken =
    "kQuellinDidRegisterForRemoteNotificationsWithDeviceToken";
inline constexpr const char* kQuellinDidFailToRegisterForRemoteNotificationsWithError =
    "kQuellinDidFailToRegisterForRemoteNotificationsWithError";
inline constexpr const char* kQuellinOnOpenURL = "kQuellinOnOpenURL";

// View events.
inline constexpr const char* kQuellinViewDidLayoutSubviews = "kQuellinViewDidLayoutSubviews";
inline constexpr const char* kQuellinViewWillAppear = "kQuellinViewWillAppear";
inline constexpr const char* kQuellinViewDidAppear = "kQuellinViewDidAppear";
inline constexpr const char* kQuellinViewWillDisappear = "kQuellinViewWillDisappear";
inline constexpr const char* kQuellinViewDidDisappear = "kQuellinViewDidDisappear";
inline constexpr const char* kQuellinInterfaceWillChangeOrientation = "kQuellinInterfaceWillChangeOrientation";
inline constexpr const char* kQuellinInterfaceDidChangeOrientation = "kQuellinInterfaceDidChangeOrientation";

// Application life cycle.
inline constexpr const char* kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* kApplicationSignificantTimeChangeNotification =
    "UIApplicationSignificantTimeChangeNotification";
inline constexpr const char* kApplicationWillChangeStatusBarFrameNotification =
    "UIApplicationWillChangeStatusBarFrameNotification";
inline constexpr const char* kApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";

// Keyboard.
inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
} // namespace plat
