#include "Runtime/ParticleModules/InitialModule.h"

void InitialModule::Reset()
{
    enabled = true;
    startLifetime.SetScalar(5.0f);
    startSpeed.SetScalar(5.0f);
    startColor.minMaxState = kMinMaxGradientColor;
    startColor.minColor = ColorRGBA32(255, 255, 255, 255);
    startColor.maxColor = ColorRGBA32(255, 255, 255, 255);
    startSize.SetScalar(1.0f);
    startSizeY.SetScalar(1.0f);
    startSizeZ.SetScalar(1.0f);
    startRotationX.SetScalar(0.0f);
    startRotationY.SetScalar(0.0f);
    startRotation.SetScalar(0.0f);
    gravityModifier.SetScalar(0.0f);
    randomizeRotationDirection = 0.0f;
    inheritVelocity = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    ResetCachedState();
}

void InitialModule::CheckConsistency()
{
    const float kLargest = 100000.0f;
    startLifetime.ClampScalar(0.05f, kLargest);
    startSpeed.ClampScalar(-kLargest, kLargest);
    startSize.ClampScalar(0.0f, kLargest);
    startSizeY.ClampScalar(0.0f, kLargest);
    startSizeZ.ClampScalar(0.0f, kLargest);
    gravityModifier.ClampScalar(-kLargest, kLargest);
    if (maxNumParticles < 0)
        maxNumParticles = 0;
    randomizeRotationDirection = randomizeRotationDirection < 0.0f   ? 0.0f
                                 : randomizeRotationDirection > 1.0f ? 1.0f
                                                                     : randomizeRotationDirection;
}
