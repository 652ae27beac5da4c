#include "Game/TerrainGenerator/TerrainGenerator.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::CopyHolder, "Game.ScriptAssembly", SCRIPT_FIELD(tileSlot),
               SCRIPT_FIELD(spareSlotA), SCRIPT_FIELD(groupSlot), SCRIPT_FIELD(layerSlot), SCRIPT_FIELD(filterSlot),
               SCRIPT_FIELD(maskSlot), SCRIPT_FIELD(rangesSlot), SCRIPT_FIELD(rangeSlot), SCRIPT_FIELD(treeEntrySlot),
               SCRIPT_FIELD(objectItemSlot), SCRIPT_FIELD(colorKeySlot), SCRIPT_FIELD(curveSlot),
               SCRIPT_FIELD(spareSlotB));
SCRIPT_REFLECT(Game::ScriptAssembly::LayerPackage, "Game.ScriptAssembly", SCRIPT_FIELD(filters), SCRIPT_FIELD(masks),
               SCRIPT_FIELD(layerGroups), SCRIPT_METHOD(ctor), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(
    Game::ScriptAssembly::TerrainGenerator, "Game.ScriptAssembly", SCRIPT_FIELD(colorMapResolution),
    SCRIPT_FIELD(captionText), SCRIPT_FIELD(layerMarkTotal), SCRIPT_FIELD(messageText), SCRIPT_FIELD(editorSelection),
    SCRIPT_FIELD(choiceLabelsA), SCRIPT_FIELD(choiceLabelsB), SCRIPT_FIELD(choiceLabelsC), SCRIPT_FIELD(choiceLabelsD),
    SCRIPT_FIELD(choiceLabelsE), SCRIPT_FIELD(runCounter), SCRIPT_FIELD(masks), SCRIPT_FIELD(filters),
    SCRIPT_FIELD(hostListA), SCRIPT_FIELD(maskResourceOwner), SCRIPT_FIELD(layerGroups), SCRIPT_FIELD(activeGroup),
    SCRIPT_FIELD(pendingGroups), SCRIPT_FIELD(hostListB), SCRIPT_FIELD(multiGroupRun), SCRIPT_FIELD(hostListC),
    SCRIPT_FIELD(countLayerKinds), SCRIPT_FIELD(hostFlagA), SCRIPT_FIELD(sampleOccupied),
    SCRIPT_FIELD(heightLayerCount), SCRIPT_FIELD(colorLayerCount), SCRIPT_FIELD(splatLayerCount),
    SCRIPT_FIELD(treeLayerCount), SCRIPT_FIELD(grassLayerCount), SCRIPT_FIELD(objectLayerCount),
    SCRIPT_FIELD(currentLayer), SCRIPT_FIELD(profileFilter), SCRIPT_FIELD(currentMask), SCRIPT_FIELD(terrainCountText),
    SCRIPT_FIELD(splatReferenceTile), SCRIPT_FIELD(terrainTiles), SCRIPT_FIELD(hostTextA), SCRIPT_FIELD(hostTextB),
    SCRIPT_FIELD(hostFlagB), SCRIPT_FIELD(terrainRoot), SCRIPT_FIELD(activateAllTiles), SCRIPT_FIELD(expandAllTiles),
    SCRIPT_FIELD(foldoutA), SCRIPT_FIELD(foldoutB), SCRIPT_FIELD(missingTileCount), SCRIPT_FIELD(gridShortfall),
    SCRIPT_FIELD(gridColumnSetting), SCRIPT_FIELD(gridTilesX), SCRIPT_FIELD(gridTilesZ), SCRIPT_FIELD(hostFlagC),
    SCRIPT_FIELD(tileParent), SCRIPT_FIELD(tileNamePrefix), SCRIPT_FIELD(hostTextC), SCRIPT_FIELD(snapSize),
    SCRIPT_FIELD(meshRoot), SCRIPT_FIELD(meshSources), SCRIPT_FIELD(layerFilter), SCRIPT_FIELD(includeAllMeshSources),
    SCRIPT_FIELD(hostFlagD), SCRIPT_FIELD(expandAllMeshSources), SCRIPT_FIELD(meshHeightRange), SCRIPT_FIELD(meshArea),
    SCRIPT_FIELD(hostTextD), SCRIPT_FIELD(surfaceProbe), SCRIPT_FIELD(choiceSelected), SCRIPT_FIELD(treeEntrySelected),
    SCRIPT_FIELD(objectItemSelected), SCRIPT_FIELD(folderASelected), SCRIPT_FIELD(folderBSelected),
    SCRIPT_FIELD(layerASelected), SCRIPT_FIELD(layerBSelected), SCRIPT_FIELD(filterASelected),
    SCRIPT_FIELD(filterBSelected), SCRIPT_FIELD(maskASelected), SCRIPT_FIELD(maskBSelected),
    SCRIPT_FIELD(rangeSelected), SCRIPT_FIELD(markedChoice), SCRIPT_FIELD(markedChoiceEntry),
    SCRIPT_FIELD(markedTreeEntry), SCRIPT_FIELD(markedTreeEntryIndex), SCRIPT_FIELD(markedObjectItem),
    SCRIPT_FIELD(markedObjectItemIndex), SCRIPT_FIELD(markedFolderAGroup), SCRIPT_FIELD(markedFolderA),
    SCRIPT_FIELD(markedFolderBGroup), SCRIPT_FIELD(markedFolderB), SCRIPT_FIELD(markedLayerAGroup),
    SCRIPT_FIELD(markedLayerA), SCRIPT_FIELD(markedLayerBGroup), SCRIPT_FIELD(markedLayerB),
    SCRIPT_FIELD(maskSelectionActive), SCRIPT_FIELD(currentTile), SCRIPT_FIELD(currentMeshSource),
    SCRIPT_FIELD(tileSize), SCRIPT_FIELD(hostValueA), SCRIPT_FIELD(rad2Deg), SCRIPT_FIELD(detailLayerBuffers),
    SCRIPT_FIELD(defaultSplatPrototype), SCRIPT_FIELD(channelIndex), SCRIPT_FIELD(imageLoopIndex),
    SCRIPT_FIELD(checkGroupIndex), SCRIPT_FIELD(checkLayerIndex), SCRIPT_FIELD(checkEntryIndex),
    SCRIPT_FIELD(checkFilterPosition), SCRIPT_FIELD(checkMaskPosition), SCRIPT_FIELD(checkInOutputEntry),
    SCRIPT_FIELD(sampleRandom), SCRIPT_FIELD(lastRandom), SCRIPT_FIELD(drawColor), SCRIPT_FIELD(generateHeights),
    SCRIPT_FIELD(keepHeights), SCRIPT_FIELD(generateColorMap), SCRIPT_FIELD(generateSplatMap),
    SCRIPT_FIELD(generateTrees), SCRIPT_FIELD(generateGrass), SCRIPT_FIELD(generateObjects), SCRIPT_FIELD(areaInWorld),
    SCRIPT_FIELD(objectsLinked), SCRIPT_FIELD(previewEnabled), SCRIPT_FIELD(hostTextE), SCRIPT_FIELD(previewTexture),
    SCRIPT_FIELD(rawHeightBytes), SCRIPT_FIELD(progressTemplate), SCRIPT_FIELD(progressText),
    SCRIPT_FIELD(treeTintEnabled), SCRIPT_FIELD(treeTint), SCRIPT_FIELD(separateChannelCurves), SCRIPT_FIELD(treeCurve),
    SCRIPT_FIELD(treeCurveRed), SCRIPT_FIELD(treeCurveGreen), SCRIPT_FIELD(treeCurveBlue), SCRIPT_FIELD(seed),
    SCRIPT_FIELD(generating), SCRIPT_FIELD(runFinished), SCRIPT_FIELD(rowLimit), SCRIPT_FIELD(runStopped),
    SCRIPT_FIELD(rowStartTime), SCRIPT_FIELD(runElapsed), SCRIPT_FIELD(runStartTime), SCRIPT_FIELD(hostFlagE),
    SCRIPT_FIELD(areaSpansTiles), SCRIPT_FIELD(hostValueB), SCRIPT_FIELD(hostValueC), SCRIPT_FIELD(stepRunning),
    SCRIPT_FIELD(previewDone), SCRIPT_FIELD(heightBuffer), SCRIPT_FIELD(treeInstances),
    SCRIPT_FIELD(currentDetailResolution), SCRIPT_FIELD(sampledColor), SCRIPT_FIELD(hostValueD),
    SCRIPT_FIELD(readTileColorMaps), SCRIPT_FIELD(instanceFlag), SCRIPT_FIELD(lastFrameTime), SCRIPT_FIELD(hostValueE),
    SCRIPT_FIELD(measuredFrameRate), SCRIPT_FIELD(framesPerSecond), SCRIPT_FIELD(heightsOnly), SCRIPT_FIELD(hostValueF),
    SCRIPT_FIELD(treeColor), SCRIPT_FIELD(gridX), SCRIPT_FIELD(gridZ), SCRIPT_FIELD(hostFlagF), SCRIPT_FIELD(hostFlagG),
    SCRIPT_FIELD(sharedBoxes), SCRIPT_FIELD(candidateBox), SCRIPT_PRIVATE_FIELD(ownGroupArea), SCRIPT_FIELD(heightX),
    SCRIPT_FIELD(heightZ), SCRIPT_FIELD(heightXUnclamped), SCRIPT_FIELD(heightZUnclamped), SCRIPT_FIELD(grassX),
    SCRIPT_FIELD(grassZ), SCRIPT_FIELD(mapX), SCRIPT_FIELD(mapZ), SCRIPT_FIELD(sampleNormals),
    SCRIPT_FIELD(placeMarked), SCRIPT_FIELD(placePosition), SCRIPT_FIELD(placeScale), SCRIPT_FIELD(sampleHeight),
    SCRIPT_FIELD(groundHeight), SCRIPT_FIELD(sampleSteepness), SCRIPT_FIELD(sampleNormal), SCRIPT_FIELD(localX),
    SCRIPT_FIELD(localZ), SCRIPT_FIELD(unrotatedX), SCRIPT_FIELD(unrotatedZ), SCRIPT_FIELD(random),
    SCRIPT_FIELD(hostFlagH), SCRIPT_FIELD(hostValueG), SCRIPT_FIELD(hostFlagI), SCRIPT_FIELD(hostFlagJ),
    SCRIPT_FIELD(hostValueH), SCRIPT_FIELD(hostCurve), SCRIPT_FIELD(hostValueI), SCRIPT_FIELD(hostFlagK),
    SCRIPT_FIELD(hostFlagL), SCRIPT_FIELD(hostValueJ), SCRIPT_FIELD(smoothIterations), SCRIPT_FIELD(smoothUseCurves),
    SCRIPT_FIELD(smoothStrength), SCRIPT_FIELD(applyHeightCurve), SCRIPT_FIELD(tileNames), SCRIPT_FIELD(tileNameChoice),
    SCRIPT_FIELD(smoothHeightCurve), SCRIPT_FIELD(smoothSteepnessCurve), SCRIPT_FIELD(hostFlagM),
    SCRIPT_FIELD(referenceRectEnabled), SCRIPT_FIELD(hostFlagN), SCRIPT_FIELD(referenceRect),
    SCRIPT_FIELD(referenceTerrain), SCRIPT_FIELD(hostFlagO), SCRIPT_FIELD(hostPair), SCRIPT_FIELD(hostFlagP),
    SCRIPT_FIELD(hostValueK), SCRIPT_FIELD(colorMapInput), SCRIPT_FIELD(paintTool), SCRIPT_FIELD(noiseTool),
    SCRIPT_FIELD(hostFlagQ), SCRIPT_FIELD(hostValueL), SCRIPT_FIELD(hostFlagR), SCRIPT_FIELD(hostFlagS),
    SCRIPT_FIELD(wireSource), SCRIPT_FIELD(wireTexture), SCRIPT_FIELD(wireOrigin), SCRIPT_FIELD(wireWidth),
    SCRIPT_FIELD(wireHeight), SCRIPT_FIELD(wireScale), SCRIPT_FIELD(wireStoreScale), SCRIPT_FIELD(wireShade),
    SCRIPT_FIELD(wireColor), SCRIPT_FIELD(wireBackground), SCRIPT_FIELD(objectsThisStep), SCRIPT_FIELD(stepTimedOut),
    SCRIPT_FIELD(hostValueM), SCRIPT_FIELD(hostFlagT), SCRIPT_FIELD(gridWidth), SCRIPT_FIELD(gridDepth),
    SCRIPT_FIELD(previewViewer), SCRIPT_FIELD(treeSource), SCRIPT_FIELD(grassSource), SCRIPT_FIELD(settings),
    SCRIPT_FIELD(probeHit), SCRIPT_FIELD(hitLayerBit), SCRIPT_FIELD(sampleValue), SCRIPT_FIELD(filterStrength),
    SCRIPT_FIELD(filterValue), SCRIPT_FIELD(filterCarry), SCRIPT_FIELD(filterHold), SCRIPT_FIELD(maskValue),
    SCRIPT_FIELD(heightTopByte), SCRIPT_FIELD(heightHighByte), SCRIPT_FIELD(heightLowByte), SCRIPT_FIELD(heightImages),
    SCRIPT_FIELD(dataVersion), SCRIPT_FIELD(linkedSceneObject), SCRIPT_FIELD(linkedSceneComponent),
    SCRIPT_FIELD(placedRecords), SCRIPT_FIELD(hiddenObjects), SCRIPT_FIELD(imagePixelX), SCRIPT_FIELD(imagePixelY),
    SCRIPT_FIELD(tileMeshes), SCRIPT_FIELD(tileMeshRecords), SCRIPT_METHOD(ctor), SCRIPT_METHOD(ResetMeshSources),
    SCRIPT_METHOD(MeshSourceRect), SCRIPT_METHOD(UpdateMeshSourceRects), SCRIPT_METHOD(UpdateMeshArea),
    SCRIPT_METHOD(RaycastDown), SCRIPT_METHOD(DrawMeshWireframe), SCRIPT_METHOD(DrawLine), SCRIPT_METHOD(ColorInRange),
    SCRIPT_METHOD(ColorRangePosition), SCRIPT_METHOD(RandomColorBetween), SCRIPT_METHOD(EncodeHeight16),
    SCRIPT_METHOD(EncodeHeight24), SCRIPT_METHOD(SourceKindToChoice), SCRIPT_METHOD(ChoiceToSourceKind),
    SCRIPT_METHOD(AnyTreePrototypeEnabled), SCRIPT_METHOD(AnyGrassPrototypeEnabled), SCRIPT_METHOD(ApplyFilter),
    SCRIPT_METHOD(RenderFilterPreview), SCRIPT_METHOD(ApplyMask), SCRIPT_METHOD(SampleImageColor),
    SCRIPT_METHOD(SampleImageSource), SCRIPT_METHOD(SampleHeightImage), SCRIPT_METHOD(SelectTileImage),
    SCRIPT_METHOD(Frac), SCRIPT_METHOD(SelectImagesForTile), SCRIPT_METHOD(FractalNoise),
    SCRIPT_METHOD(RenderNoisePreview), SCRIPT_METHOD(Lerp), SCRIPT_METHOD(Steepness), SCRIPT_METHOD(SmoothTileHeights),
    SCRIPT_METHOD(SmoothActiveTiles), SCRIPT_METHOD(MeasureTileRanges), SCRIPT_METHOD(MeasureMeshRanges),
    SCRIPT_METHOD(BlendTileSeamHeights), SCRIPT_METHOD(MatchTileSeamAlphamaps), SCRIPT_METHOD(FindTileAbove),
    SCRIPT_METHOD(FindTileLeft), SCRIPT_METHOD(NormalizeTileAlphamaps), SCRIPT_METHOD(LoadHeightImages),
    SCRIPT_METHOD(LoadMaskHeightImages), SCRIPT_METHOD(AddLayerGroup), SCRIPT_METHOD(RemoveLayerGroup),
    SCRIPT_METHOD(SwapLayerGroups), SCRIPT_METHOD(RepointGroupReference), SCRIPT_METHOD(UpdateGroupDepth),
    SCRIPT_METHOD(RenameReferences), SCRIPT_METHOD(SetGroupOutputKind), SCRIPT_METHOD(DeleteFolderWithLayers),
    SCRIPT_METHOD(DeleteFolder), SCRIPT_METHOD(SwapFolders), SCRIPT_METHOD(MoveLayerToFolder),
    SCRIPT_METHOD(FolderLayerPosition), SCRIPT_METHOD(FindFolderOfLayer), SCRIPT_METHOD(SelectionSortFolder),
    SCRIPT_METHOD(GnomeSortFolder), SCRIPT_METHOD(SortAllFolders), SCRIPT_METHOD(InsertLayer),
    SCRIPT_METHOD(RemoveLayer), SCRIPT_METHOD(RemoveAllLayers), SCRIPT_METHOD(ReleaseLayerGroups),
    SCRIPT_METHOD(SwapLayers), SCRIPT_METHOD(CountLayerKinds), SCRIPT_METHOD(ResetLayerMarks),
    SCRIPT_METHOD(LayerItemCount), SCRIPT_METHOD(ResetGenerator), SCRIPT_METHOD(ClearSelections),
    SCRIPT_METHOD(SelectOutput), SCRIPT_METHOD(ClearOutputFlags), SCRIPT_METHOD(CountObjectsStep),
    SCRIPT_METHOD(PrepareCanvas), SCRIPT_METHOD(PaintStep), SCRIPT_METHOD(PickPaintEntry), SCRIPT_METHOD(PaintStamp),
    SCRIPT_METHOD(RenderColorMapPreview), SCRIPT_METHOD(ColorByIndex), SCRIPT_METHOD(ResetTreeItemCounters),
    SCRIPT_METHOD(AddFilter), SCRIPT_METHOD(RemoveFilterRef), SCRIPT_METHOD(RemoveAllFilterRefs),
    SCRIPT_METHOD(RemoveFilterIndex), SCRIPT_METHOD(RemoveFilter), SCRIPT_METHOD(SwapFilters),
    SCRIPT_METHOD(SwapFilterRefs), SCRIPT_METHOD(AddMask), SCRIPT_METHOD(RemoveMaskRef),
    SCRIPT_METHOD(RemoveAllMaskRefs), SCRIPT_METHOD(RemoveMaskIndex), SCRIPT_METHOD(RemoveMask),
    SCRIPT_METHOD(SwapMasks), SCRIPT_METHOD(SwapMaskRefs), SCRIPT_METHOD(InsertCurve), SCRIPT_METHOD(RemoveCurve),
    SCRIPT_METHOD(SwapCurves), SCRIPT_METHOD(InsertShapeRecord), SCRIPT_METHOD(RemoveShapeRecord),
    SCRIPT_METHOD(InsertObjectItem), SCRIPT_METHOD(RemoveObjectItem), SCRIPT_METHOD(RemoveAllObjectItems),
    SCRIPT_METHOD(SwapObjectItems), SCRIPT_METHOD(SwapTreeItems), SCRIPT_METHOD(SwapColorRanges),
    SCRIPT_METHOD(SetFilterRefsFlagA), SCRIPT_METHOD(SetFilterRefsFlagB), SCRIPT_METHOD(SetMaskRefsFlagA),
    SCRIPT_METHOD(SetMaskRefsFlagB), SCRIPT_METHOD(SetAllTilesActive), SCRIPT_METHOD(SetAllTilesExpanded),
    SCRIPT_METHOD(SetAllMeshSourcesIncluded), SCRIPT_METHOD(SetAllMeshSourcesExpanded),
    SCRIPT_METHOD(SetAllTreeWeightsFlag), SCRIPT_METHOD(SetAllTreeItemsFlag), SCRIPT_METHOD(SetAllObjectWeightsFlag),
    SCRIPT_METHOD(SetAllObjectItemsFlag), SCRIPT_METHOD(SetAllRangeWeightsFlag), SCRIPT_METHOD(SetAllSplatTexturesFlag),
    SCRIPT_METHOD(SetAllSettingsSplatTexturesFlag), SCRIPT_METHOD(SetAllTreePrototypesFlag),
    SCRIPT_METHOD(SetAllDetailPrototypesFlag), SCRIPT_METHOD(SetTileCount), SCRIPT_METHOD(InsertTile),
    SCRIPT_METHOD(RemoveTile), SCRIPT_METHOD(ResetTileSize), SCRIPT_METHOD(ResetTiles), SCRIPT_METHOD(RemoveExtraTiles),
    SCRIPT_METHOD(DestroyTileTerrain), SCRIPT_METHOD(ReleaseDuplicateTerrain), SCRIPT_METHOD(UpdateTerrainCountText),
    SCRIPT_METHOD(PlaceOverTile), SCRIPT_METHOD(FitAreaToTiles), SCRIPT_METHOD(ClampAreaToBounds),
    SCRIPT_METHOD(ClearHeights), SCRIPT_METHOD(ClearSplatMap), SCRIPT_METHOD(ClearAllSplatMaps),
    SCRIPT_METHOD(ClearTrees), SCRIPT_METHOD(ClearGrass), SCRIPT_METHOD(ClearAllOutputs), SCRIPT_METHOD(FillTexture),
    SCRIPT_METHOD(FillTextureBlock), SCRIPT_METHOD(RemoveHeightImage), SCRIPT_METHOD(FindHeightImage),
    SCRIPT_METHOD(PurgeUnusedHeightImages), SCRIPT_METHOD(ScanHeightImageReferences), SCRIPT_METHOD(UnlinkHeightImage),
    SCRIPT_METHOD(ParseTileFileName), SCRIPT_METHOD(StoreReferenceNames), SCRIPT_METHOD(ResolveReferencesByName),
    SCRIPT_METHOD(CheckLayers), SCRIPT_METHOD(RemoveUnselectedEntries), SCRIPT_METHOD(RemoveDisabledCurves),
    SCRIPT_METHOD(ClearPlacedObjects), SCRIPT_METHOD(ClearGroupUseMarks), SCRIPT_METHOD(ClearFilterReachMarks),
    SCRIPT_METHOD(ClearMaskReachMarks), SCRIPT_METHOD(ReportUnusedGroups), SCRIPT_METHOD(ReportUnusedFilters),
    SCRIPT_METHOD(ReportUnusedMasks), SCRIPT_METHOD(IsFilterUsed), SCRIPT_METHOD(IsMaskUsed),
    SCRIPT_METHOD(ReplaceNewFilterIndex), SCRIPT_METHOD(ReplaceNewMaskIndex),
    SCRIPT_METHOD(RemoveIndexFromSplatFilters), SCRIPT_METHOD(ClearSplatFilterFlags),
    SCRIPT_METHOD(FirstFilterWithMarkA), SCRIPT_METHOD(FirstFilterWithMarkB), SCRIPT_METHOD(FirstMaskWithMarkA),
    SCRIPT_METHOD(FirstMaskWithMarkB), SCRIPT_METHOD(FindLayerWithMarkA), SCRIPT_METHOD(FindLayerWithMarkB),
    SCRIPT_METHOD(FindFolderWithMarkA), SCRIPT_METHOD(FindFolderWithMarkB), SCRIPT_METHOD(FindObjectItemWithMarkA),
    SCRIPT_METHOD(GetObjectItemWithMarkB), SCRIPT_METHOD(FindTreeEntryWithMarkA), SCRIPT_METHOD(GetTreeEntryWithMarkB),
    SCRIPT_METHOD(FindChoiceWithMarkA), SCRIPT_METHOD(GetChoiceWithMarkB), SCRIPT_METHOD(ClearLayerMarks),
    SCRIPT_METHOD(ClearReferredGroupMarks), SCRIPT_METHOD(CopyReferredGroups), SCRIPT_METHOD(ShareEntryFilters),
    SCRIPT_METHOD(ShareEntryChoice), SCRIPT_METHOD(UnloadSourceTextures), SCRIPT_METHOD(ImportObjectItemsFromChildren),
    SCRIPT_METHOD(CopyTile), SCRIPT_METHOD(CopyLayerGroup), SCRIPT_METHOD(CopyFolderAsGroup), SCRIPT_METHOD(CopyLayer),
    SCRIPT_METHOD(CopyFilter), SCRIPT_METHOD(CopyMask), SCRIPT_METHOD(CopyColorRanges), SCRIPT_METHOD(CopyColorRange),
    SCRIPT_METHOD(CopyTreeOutputEntry), SCRIPT_METHOD(CopyObjectItem), SCRIPT_METHOD(CopyCurve),
    SCRIPT_METHOD(CopySpareValueA), SCRIPT_METHOD(CopySpareValueB), SCRIPT_METHOD(CopyColorKey),
    SCRIPT_METHOD(CopyFilterSelection), SCRIPT_METHOD(CopyFolderToGroup), SCRIPT_METHOD(ExportLayer),
    SCRIPT_METHOD(ImportLayer), SCRIPT_METHOD(FloatToColor), SCRIPT_METHOD(ColorToFloat),
    SCRIPT_METHOD(ReadFloatFromTexture), SCRIPT_METHOD(RotatePoint), SCRIPT_METHOD(CountSmallerValues),
    SCRIPT_METHOD(FindTileAt), SCRIPT_METHOD(FindTileByGrid), SCRIPT_METHOD(FindTileByTerrainName),
    SCRIPT_METHOD(UpdateGridShortfall), SCRIPT_METHOD(SetGridColumnSetting), SCRIPT_METHOD(ResetTileGrids),
    SCRIPT_METHOD(AssignTileNeighbourIndices), SCRIPT_METHOD(BuildTileNameList), SCRIPT_METHOD(IndexToTileCoord),
    SCRIPT_METHOD(TileCoordToIndex), SCRIPT_METHOD(FindLinkedComponent), SCRIPT_METHOD(FindTileIndex),
    SCRIPT_METHOD(ChooseAreaOutput), SCRIPT_METHOD(UseSnapAsTileSize), SCRIPT_METHOD(SetupAreaGrid),
    SCRIPT_METHOD(SetupGroupAreas), SCRIPT_METHOD(SetAreaGridToSnap), SCRIPT_METHOD(ResetTileArea),
    SCRIPT_METHOD(ResolutionsToChoices), SCRIPT_METHOD(ChoicesToResolutions), SCRIPT_METHOD(SizeToChoice),
    SCRIPT_METHOD(ChoiceToSize), SCRIPT_METHOD(GetTileSizeRect), SCRIPT_METHOD(GetGridSizeRect),
    SCRIPT_METHOD(FetchTerrainArray), SCRIPT_METHOD(FetchAllTerrainArrays), SCRIPT_METHOD(UpdateTileRects),
    SCRIPT_METHOD(CollectChildEntries), SCRIPT_METHOD(AttachChildEntries), SCRIPT_METHOD(UpgradeSettings),
    SCRIPT_METHOD(RebuildRangeChoice), SCRIPT_METHOD(SyncSplatOutputs), SCRIPT_METHOD(LinearTangentCurve),
    SCRIPT_METHOD(FormatDuration), SCRIPT_METHOD(Truncate), SCRIPT_METHOD(Main), SCRIPT_METHOD(CreateTerrainGrid),
    SCRIPT_METHOD(CreateTerrains), SCRIPT_METHOD(AdoptSceneTerrains), SCRIPT_METHOD(StoreGridWidth),
    SCRIPT_METHOD(CopyAreaToAllTiles), SCRIPT_METHOD(RandomizeLayerOffsets), SCRIPT_METHOD(RefreshTileFromTerrain),
    SCRIPT_METHOD(RefreshAllTiles), SCRIPT_METHOD(ApplyTileToTerrain), SCRIPT_METHOD(ApplyToAllTiles),
    SCRIPT_METHOD(GatherTerrainSettings), SCRIPT_METHOD(CopyTerrainSettings), SCRIPT_METHOD(SetPixelError),
    SCRIPT_METHOD(SetMaximumLod), SCRIPT_METHOD(SetBasemapDistance), SCRIPT_METHOD(SetDetailDistance),
    SCRIPT_METHOD(SetDetailDensity), SCRIPT_METHOD(SetTreeDistance), SCRIPT_METHOD(SetBillboardDistance),
    SCRIPT_METHOD(SetCrossFadeLength), SCRIPT_METHOD(SetFullLodCount), SCRIPT_METHOD(SetCastShadows),
    SCRIPT_METHOD(SetDrawTreesAndDetails), SCRIPT_METHOD(SetMaterialTemplate), SCRIPT_METHOD(SetWavingGrassSpeed),
    SCRIPT_METHOD(SetWavingGrassAmount), SCRIPT_METHOD(SetWavingGrassStrength), SCRIPT_METHOD(SetWavingGrassTint),
    SCRIPT_METHOD(ApplyGeneratorSplats), SCRIPT_METHOD(ApplyGeneratorSplatsToAllTiles), SCRIPT_METHOD(ApplyTileSplats),
    SCRIPT_METHOD(ApplySplatsToAllTiles), SCRIPT_METHOD(ReadTileSplats), SCRIPT_METHOD(CheckTileSplats),
    SCRIPT_METHOD(CheckTileSplatsOf), SCRIPT_METHOD(CheckGeneratorSplats), SCRIPT_METHOD(ReadAndCheckAllTileSplats),
    SCRIPT_METHOD(CheckAllTileSplats), SCRIPT_METHOD(CheckAllTileSplatsDirect), SCRIPT_METHOD(CheckAllGeneratorSplats),
    SCRIPT_METHOD(CopySplatEntry), SCRIPT_METHOD(CopySplatEntries), SCRIPT_METHOD(SwapSplatEntries),
    SCRIPT_METHOD(SetColorMapLayer), SCRIPT_METHOD(ShiftSplatIndices), SCRIPT_METHOD(ResetLinkedObjects),
    SCRIPT_METHOD(RefreshLinkedObject), SCRIPT_METHOD(ApplyTreePrototypes), SCRIPT_METHOD(ShareTreePrototypes),
    SCRIPT_METHOD(ReadTreePrototypes), SCRIPT_METHOD(CheckTreePrototypes), SCRIPT_METHOD(ReadAndCheckAllTreePrototypes),
    SCRIPT_METHOD(CopyTreeEntry), SCRIPT_METHOD(CopyTreeEntries), SCRIPT_METHOD(SwapTreeEntries),
    SCRIPT_METHOD(CopyTreeBendFactor), SCRIPT_METHOD(ShareTreeBendFactor), SCRIPT_METHOD(ApplyDetailPrototypes),
    SCRIPT_METHOD(ShareDetailPrototypes), SCRIPT_METHOD(ReadDetailPrototypes), SCRIPT_METHOD(CheckDetailPrototypes),
    SCRIPT_METHOD(ReadAndCheckAllDetailPrototypes), SCRIPT_METHOD(CopyDetailEntry), SCRIPT_METHOD(CopyDetailEntries),
    SCRIPT_METHOD(SwapDetailEntries), SCRIPT_METHOD(ScaleDetailSizes), SCRIPT_METHOD(FindTerrains),
    SCRIPT_METHOD(SortTilesIntoGrid), SCRIPT_METHOD(GetTerrainsBounds), SCRIPT_METHOD(GetTilesBounds),
    SCRIPT_METHOD(AllTilesHaveTerrainData), SCRIPT_METHOD(IsSquareTileCount), SCRIPT_METHOD(CenterSingleTerrain),
    SCRIPT_METHOD(ArrangeTilesInGrid), SCRIPT_METHOD(ArrangeTilesInSquare), SCRIPT_METHOD(UpdateNeighbourComponents),
    SCRIPT_METHOD(UpdateSettingsComponents), SCRIPT_METHOD(CheckTileSize), SCRIPT_METHOD(CheckTileResolutions),
    SCRIPT_METHOD(CheckHeightmapResolutions), SCRIPT_METHOD(ConvertTilesToMeshes), SCRIPT_METHOD(CreateTileMesh),
    SCRIPT_METHOD(VertexNormalInner), SCRIPT_METHOD(VertexNormalLeftEdge), SCRIPT_METHOD(VertexNormalRightEdge),
    SCRIPT_METHOD(VertexNormalBottomEdge), SCRIPT_METHOD(VertexNormalTopEdge));

namespace Game::ScriptAssembly
{
void LayerPackage::ctor()
{
    filters = List<Ref<TerrainFilter>>::New();
    masks = List<Ref<TerrainMask>>::New();
    layerGroups = List<Ref<LayerGroup>>::New();
}

namespace
{
Ref<Array<Text>> Labels(std::initializer_list<const char*> texts)
{
    Ref<Array<Text>> labels = Array<Text>::New(int64_t(texts.size()));
    int32_t i = 0;
    for (const char* t : texts)
        (*labels)[i++] = Generator::Str(t);
    return labels;
}
} // namespace

void TerrainGenerator::ctor()
{
    using Generator::Str;
    captionText = Str("Terrain generator");
    choiceLabelsA = Labels({"Heights", "Colour map", "Splat map", "Trees", "Grass", "Objects", "Meshes", "All"});
    choiceLabelsB = Labels({"Off", "Heights", "Splat map", "Trees", "Grass", "Objects", "World units", "Fixed step"});
    choiceLabelsC = Array<Text>::New(9);
    for (int32_t i = 0; i < 8; ++i)
        (*choiceLabelsC)[i] = (*choiceLabelsB)[i];
    (*choiceLabelsC)[8] = Str("Colour map");
    choiceLabelsD = Array<Text>::New(5);
    for (int32_t i = 0; i < 5; ++i)
        (*choiceLabelsD)[i] = (*choiceLabelsC)[8 - i];
    choiceLabelsE = Array<Text>::New(8);
    for (int32_t i = 0; i < 7; ++i)
        (*choiceLabelsE)[i] = (*choiceLabelsB)[6 - i];
    (*choiceLabelsE)[7] = Str("None");
    masks = List<Ref<TerrainMask>>::New();
    filters = List<Ref<TerrainFilter>>::New();
    hostListA = List<Ref<System::Object>>::New();
    layerGroups = List<Ref<LayerGroup>>::New();
    pendingGroups = List<int32_t>::New();
    hostListB = List<Vector3>::New();
    hostListC = List<Ref<System::Object>>::New();
    terrainCountText = Str("Terrain (0)");
    terrainTiles = List<Ref<TerrainTile>>::New();
    hostTextA = Str("");
    hostTextB = Str("");
    foldoutA = FoldoutState::New();
    foldoutB = FoldoutState::New();
    tileNamePrefix = Str("Terrain");
    hostTextC = Str("Tiles");
    meshSources = List<Ref<MeshSource>>::New();
    meshArea = TerrainArea::New();
    hostTextD = Str("Meshes");
    surfaceProbe = SurfaceProbeRecord::New();
    defaultSplatPrototype = QuellinEngine::SplatPrototype::New();
    hostTextE = Str("Preview");
    progressTemplate = Str("");
    treeCurve = AnimationCurve::Linear(0, 0, 1, 1);
    treeCurveRed = AnimationCurve::Linear(0, 0, 1, 1);
    treeCurveGreen = AnimationCurve::Linear(0, 0, 1, 1);
    treeCurveBlue = AnimationCurve::Linear(0, 0, 1, 1);
    treeInstances = List<QuellinEngine::TreeInstance>::New();
    sharedBoxes = List<Ref<PlacementBox>>::New();
    candidateBox = PlacementBox::New();
    random = System::Random::New();
    hostCurve = AnimationCurve::Linear(0, 0, 1, 1);
    smoothHeightCurve = TerrainCurve::New();
    smoothSteepnessCurve = TerrainCurve::New();
    colorMapInput = ColorMapInput::New();
    paintTool = PaintTool::New();
    noiseTool = NoiseTool::New();
    settings = GeneratorSettings::New();
    heightImages = List<Ref<FilePathRecord>>::New();
    placedRecords = List<Ref<PlacedObjectRecord>>::New();
    hiddenObjects = List<Ref<GameObject>>::New();
    tileMeshes = List<Ref<QuellinEngine::Mesh>>::New();
    tileMeshRecords = List<Ref<TileMeshRecord>>::New();
}
} // namespace Game::ScriptAssembly
