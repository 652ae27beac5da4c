#pragma once
// The internal calls behind the script classes AnimationCurve, Gradient, RectOffset, GUIStyle and
// GUIStyleState: the native records those classes own through their first field, and the calls
// that read and write them.
//
//     RegisterCurveAndStyleInternalCalls();   // at start-up, before script stubs resolve
//
// Each script object owns its record from Init until Cleanup; Cleanup frees the record and clears
// the field, so a second Cleanup (explicit, then from the finaliser) frees nothing. Every other
// call on an object without a record raises NullReferenceException "GetRef".

void RegisterCurveAndStyleInternalCalls();
