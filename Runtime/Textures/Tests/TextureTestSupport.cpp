#include "Runtime/Textures/Tests/TextureTestSupport.h"

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(TestTexture, 90201, "")

// Stores what the texture classes that keep settings store after the name.
template<class TransferFunction>
void TestTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}

IMPLEMENT_OBJECT_SERIALIZE(TestTexture)

void RegisterTextureTestClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_Texture();
    RegisterClass_TestTexture();
    RegisterClass_Texture2D();
    RegisterClass_Cubemap();
    RegisterClass_Texture2DArray();
    RegisterClass_Texture3D();
    RegisterClass_RenderTexture();
    RegisterClass_Sprite();
    // The splash sequence reads the player settings.
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_PlayerSettings();
}
