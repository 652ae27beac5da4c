#pragma once
// The global shader property sheet: values every pass can read (the script API's global shader
// setters write here). The engine's graphics start-up creates it once and its shut-down frees it.
//
//     CreateGlobalShaderProperties();                 // graphics start-up
//     GetGlobalShaderProperties()->SetFloat(FastPropertyName("_WindStrength"), 0, 0.3f);
//     DestroyGlobalShaderProperties();                // graphics shut-down
//
// Main thread only.

class ShaderPropertySheet;

// Creates the empty sheet (shader memory label); a second call keeps the first sheet.
void CreateGlobalShaderProperties();
// Frees the sheet; nothing when there is none.
void DestroyGlobalShaderProperties();
// Null before creation and after destruction.
ShaderPropertySheet* GetGlobalShaderProperties();
