#pragma once
// The source kind "engine": Content/engine/<Manager>.json, one source per global manager, named
// by its class ("PhysicsManager.json"). Each manager is made with its reset values, then the
// members the source names overwrite its fields:
//
//     {"m_Gravity": {"x": 0, "y": -9.81, "z": 0}, "m_DefaultMaterial": "@asset:physics/ice"}
//
// A member naming an asset ("@asset:physics/ice") is resolved among the assets made by the kinds
// before it; a member whose nested values name assets made later (the graphics settings'
// "m_LightHalo": {"m_Mode": 1, "m_Shader": "@asset:shaders/Internal-Halo"}) is filled by the kind
// "engine-assets", once the shaders, materials and flares exist.

struct ContentKind;
ContentKind EngineManagerSourceKind();
ContentKind EngineManagerAssetsKind();
