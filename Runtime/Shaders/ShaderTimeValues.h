#pragma once
// The built-in time values shaders read ("_Time", "_SinTime", "_CosTime", "_PiTime",
// "quellin_DeltaTime"), written into the main device's built-in vectors. The time comes from the
// player's time manager through a function the engine start-up installs (this module sits below
// the player).
//
//     SetShaderTimeInputsFunction(&ReadTimeManager);  // start-up
//     SetShaderTimeValues(-1.0f);                     // graphics start-up, and each camera
//
// Main thread only.

struct ShaderTimeInputs
{
    double timeSinceLevelLoad = 0.0; // current time plus the level-load offset
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
};

typedef ShaderTimeInputs ShaderTimeInputsFunction();
// Null: every input reads 0.
void SetShaderTimeInputsFunction(ShaderTimeInputsFunction* function);

// time >= 0 is used as given; a negative time takes the time since the level loaded. Nothing
// happens while there is no main device.
void SetShaderTimeValues(float time);
