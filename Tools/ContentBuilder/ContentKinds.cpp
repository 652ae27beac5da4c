// The list of source kinds, in the order a build runs them. Each entry is a call of the kind's own
// function, so the linker keeps every kind the builder names, and a kind is in the build exactly
// when it is listed here. A kind runs after the kinds its `after` names (checked when a build
// starts); the rest of the order only decides which error a build with several faults reports.
//
// To add a kind: its file pair beside this one, its header included here, one line in the list.
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/ShaderVariantSource.h"

#include "Tools/ContentBuilder/ArtSource.h"
#include "Tools/ContentBuilder/ClipSource.h"
#include "Tools/ContentBuilder/ControllerSource.h"
#include "Tools/ContentBuilder/AudioClipSource.h"
#include "Tools/ContentBuilder/AudioMixerSource.h"
#include "Tools/ContentBuilder/AvatarSource.h"
#include "Tools/ContentBuilder/DefaultResourceSource.h"
#include "Tools/ContentBuilder/EngineManagerSource.h"
#include "Tools/ContentBuilder/FlareSource.h"
#include "Tools/ContentBuilder/FontSource.h"
#include "Tools/ContentBuilder/GameSkinSource.h"
#include "Tools/ContentBuilder/ProceduralSource.h"
#include "Tools/ContentBuilder/MaterialSource.h"
#include "Tools/ContentBuilder/MeshSource.h"
#include "Tools/ContentBuilder/MovieSource.h"
#include "Tools/ContentBuilder/ModelSource.h"
#include "Tools/ContentBuilder/LevelPictureSource.h"
#include "Tools/ContentBuilder/PatternTextureSource.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"
#include "Tools/ContentBuilder/PrefabSource.h"
#include "Tools/ContentBuilder/RenderTextureSource.h"
#include "Tools/ContentBuilder/SceneSource.h"
#include "Tools/ContentBuilder/TermSource.h"
#include "Tools/ContentBuilder/TerrainSource.h"
#include "Tools/ContentBuilder/TextResourceSource.h"
#include "Tools/ContentBuilder/UnitPictureSource.h"

const std::vector<ContentKind>& ContentKinds()
{
    static const std::vector<ContentKind> kinds = {
        PhysicMaterialSourceKind(),  // physics/, physics2d/, lightprobes/
        TerrainSourceKind(),         // terrains/
        TreeWindSourceKind(),        // wind/
        MeshSourceKind(),            // meshes/
        ModelSourceKind(),           // models/
        EngineManagerSourceKind(),   // engine/: the global managers
        ArtSourceKind(),             // art/, images in resources/
        RenderTextureSourceKind(),   // art/**/*.rendertexture.json
        PatternTextureSourceKind(),  // textures/
        LevelPictureSourceKind(),    // the level set-up's pictures, from the map table and scenes
        TerrainSplatSourceKind(),    // terrains/: the splat layers, once the textures exist
        ProceduralSourceKind(),      // procedural/
        MaterialSourceKind(),        // shaders/, materials/
        ShaderVariantSourceKind(),   // shadervariants/: over the shaders
        BillboardSourceKind(),       // billboards/: after the materials they name
        FlareSourceKind(),           // flares/
        FontSourceKind(),            // fonts/
        EngineManagerAssetsKind(),   // engine/: members naming shaders, materials, flares
        ClipSourceKind(),            // clips/
        AudioClipSourceKind(),       // audio/: clips from synth recipes
        AudioMixerSourceKind(),      // audio/mixers/
        MovieSourceKind(),           // movies/: movie files in Raw/
        PrefabSourceKind(),          // prefabs/, resources/
        UnitPictureSourceKind(),     // the fleet cards' pictures, drawn from the checked unit prefabs
        TerrainDetailSourceKind(),   // terrains/: the detail layers, once the prefabs exist
        AvatarSourceKind(),          // avatars/: over the rig prefabs
        ClipGoalsKind(),             // clips/ that name an avatar: their goal curves
        ControllerSourceKind(),      // controllers/: over the clips, behaviours as data objects
        SceneSourceKind(),           // scenes/
        TextResourceSourceKind(),    // lists/, loc/
        TermSourceKind(),            // the terms scenes and prefabs use, against loc/English
        DefaultResourceSourceKind(), // quellin default resources
        DefaultFontSourceKind(),     // fonts/builtin/: the built-in font in the default resources
        GameSkinSourceKind(),        // art/builtin/GameSkin/: the GUI skin in the default resources
    };
    return kinds;
}
