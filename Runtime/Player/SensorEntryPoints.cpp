// The shell's sensor, location and controller readings into the engine's input.
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/TouchInput.h"

void QuellinAccelerationSample(float x, float y, float z, double timestamp)
{
    AddAccelerationEvent(Vector3f(x, y, z), timestamp);
}

void QuellinSetGyroRotationRate(float x, float y, float z)
{
    SetGyroRotationRate(Vector3f(x, y, z));
}

void QuellinSetGyroRotationRateUnbiased(float x, float y, float z)
{
    SetGyroRotationRateUnbiased(Vector3f(x, y, z));
}

void QuellinSetUserAcceleration(float x, float y, float z)
{
    SetUserAcceleration(Vector3f(x, y, z));
}

void QuellinSetGravity(float x, float y, float z)
{
    SetGravity(Vector3f(x, y, z));
}

void QuellinSetAttitude(float x, float y, float z, float w)
{
    SetAttitude(x, y, z, w);
}

void QuellinStoreLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                          float verticalAccuracy)
{
    LocationState location;
    location.timestamp = timestamp;
    location.latitude = latitude;
    location.longitude = longitude;
    location.altitude = altitude;
    location.horizontalAccuracy = horizontalAccuracy;
    location.verticalAccuracy = verticalAccuracy;
    StoreLocation(location);
}

void QuellinStoreHeading(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp)
{
    HeadingState heading;
    heading.magneticHeading = magneticHeading;
    heading.trueHeading = trueHeading;
    heading.raw = Vector3f(x, y, z);
    heading.timestamp = timestamp;
    StoreHeading(heading);
}
