// The map viewer's projection and tile geometry: points, pixels, metres and tiles converted into
// one another at several zooms, wrapping, snapping regions to tiles and the small helpers.
#include <cmath>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"

namespace
{
using namespace Game::ScriptAssembly;

Ref<MapViewer> NewViewer()
{
    return MapViewer::New();
}

TEST(MapViewer, ProjectsTheEquatorAndTheDateLine)
{
    Ref<MapViewer> map = NewViewer();
    Ref<MapPixel> centre = map->LatLongToPixel(GeoPoint::New(0, 0), 0);
    EXPECT_NEAR(centre->x, 128, 1e-9);
    EXPECT_NEAR(centre->y, 128, 1e-4);
    EXPECT_NEAR(map->LatLongToPixel(GeoPoint::New(0, -180), 0)->x, 0, 1e-9);
    EXPECT_EQ(map->MapSize(0), 256);
    EXPECT_EQ(map->MapSize(17), 33554432);
}

TEST(MapViewer, WrapsPointsInTheCallersRecord)
{
    Ref<MapViewer> map = NewViewer();
    Ref<GeoPoint> beyond = GeoPoint::New(86, 10);
    map->LatLongToPixel(beyond, 3);
    EXPECT_DOUBLE_EQ(beyond->latitude, 86 - 170.10226440429688); // the caller sees the wrapped point

    struct Case
    {
        double longitude, expected;
    };
    for (const Case& c : {Case{190, -170}, Case{180, 180}, Case{-180, -180}, Case{-190, 170}})
    {
        Ref<GeoPoint> p = GeoPoint::New(0, c.longitude);
        EXPECT_EQ(map->WrapLatLong(p).get(), p.get());
        EXPECT_DOUBLE_EQ(p->longitude, c.expected) << c.longitude;
    }
    Ref<MapPixel> m = MapPixel::New(260, -5);
    map->WrapPixel(m, 0);
    EXPECT_DOUBLE_EQ(m->x, 5);
    EXPECT_DOUBLE_EQ(m->y, 250);
}

TEST(MapViewer, GeoToScreenCentresTheViewAndWrapsAFullTurn)
{
    Ref<MapViewer> map = NewViewer();
    Ref<GeoPoint> centre = GeoPoint::New(48.85, 2.35);
    const Vector2 middle = map->GeoToScreen(GeoPoint::New(48.85, 2.35), centre, 12, 800, 600);
    EXPECT_FLOAT_EQ(middle.x, 400);
    EXPECT_FLOAT_EQ(middle.y, 300);
    const Vector2 near = map->GeoToScreen(GeoPoint::New(48.86, 2.36), centre, 12, 800, 600);
    const Vector2 turned = map->GeoToScreen(GeoPoint::New(48.86, 2.36 + 360), centre, 12, 800, 600);
    EXPECT_NEAR(turned.x, near.x, 1e-3);
    EXPECT_NEAR(turned.y, near.y, 1e-3);
    EXPECT_GT(near.x, 400); // east is right
    EXPECT_LT(near.y, 300); // north is up
}

TEST(MapViewer, RotatesClampsAndPicks)
{
    Ref<MapViewer> map = NewViewer();
    const Vector2 r = map->RotatePointAround(Vector2(10, 0), Vector2(0, 0), 90);
    EXPECT_NEAR(r.x, 0, 1e-5);
    EXPECT_NEAR(r.y, -10, 1e-5);
    const Vector2 same = map->RotatePointAround(Vector2(3, 4), Vector2(3, 4), 45);
    EXPECT_FLOAT_EQ(same.x, 3);
    EXPECT_FLOAT_EQ(same.y, 4);
    EXPECT_DOUBLE_EQ(map->ClampDouble(5, 0, 2), 2);
    EXPECT_DOUBLE_EQ(map->ClampDouble(-5, 0, 2), 0);
    EXPECT_DOUBLE_EQ(map->MinDouble(1, 2), 1);
    EXPECT_DOUBLE_EQ(map->MaxDouble(1, 2), 2);
    EXPECT_EQ(map->Remainder(7.5f, 2), 1);
    EXPECT_EQ(map->Remainder(-7.5f, 2), -1);
}

TEST(MapViewer, PixelsPointsAndMetresRoundTripAtEveryZoom)
{
    Ref<MapViewer> map = NewViewer();
    for (double zoom : {0.0, 10.0, 19.0})
    {
        const double size = 256.0 * std::pow(2.0, zoom);
        for (double fx : {0.1, 0.37, 0.5, 0.83})
            for (double fy : {0.2, 0.5, 0.71})
            {
                Ref<MapPixel> m = MapPixel::New(fx * size, fy * size);
                Ref<GeoPoint> p = map->PixelToLatLong(MapPixel::New(m->x, m->y), zoom);
                Ref<MapPixel> back = map->LatLongToPixel(p, zoom);
                EXPECT_NEAR(back->x, m->x, 1e-6 * size) << zoom << " " << fx << " " << fy;
                EXPECT_NEAR(back->y, m->y, 1e-6 * size) << zoom << " " << fx << " " << fy;
            }
    }
    const double half = 20037508.0;
    for (double mx : {-0.9, -0.2, 0.0, 0.4, 0.95})
        for (double my : {-0.8, 0.0, 0.3, 0.9})
        {
            Ref<GeoPoint> p = map->MetersToLatLong(MapPixel::New(mx * half, my * half));
            Ref<MapPixel> back = map->LatLongToMeters(p);
            EXPECT_NEAR(back->x, mx * half, 1e-6 * half) << mx << " " << my;
            EXPECT_NEAR(back->y, my * half, 1e-6 * half) << mx << " " << my;
        }
}

TEST(MapViewer, GroundResolutionAndDistances)
{
    Ref<MapViewer> map = NewViewer();
    EXPECT_NEAR(map->MetersPerPixel(GeoPoint::New(0, 0), 0), 156543.05, 0.1);
    EXPECT_NEAR(map->MetersPerPixel(GeoPoint::New(60, 0), 1), 156543.05 / 4, 0.5);
    // A tenth of a degree of longitude on the equator is about 11.1 km east.
    Ref<MapPixel> d = map->MetersBetween(GeoPoint::New(0, 0), GeoPoint::New(0, 0.1), GeoPoint::New(0, 0));
    EXPECT_NEAR(d->x, 11131.9, 5);
    EXPECT_NEAR(d->y, 0, 1);
    Ref<MapPixel> south = map->MetersBetween(GeoPoint::New(0.1, 0), GeoPoint::New(0, 0), GeoPoint::New(0, 0));
    EXPECT_GT(south->y, 11000); // south grows positive
}

TEST(MapViewer, SnapsRegionsToWholeTilesByTheDraggedEdge)
{
    Ref<MapViewer> map = NewViewer();
    const double zoom = 10;
    const int32_t tile = 256;
    // A region 2.4 tiles wide and 1.2 tiles high in pixels.
    Ref<MapPixel> ulPixel = MapPixel::New(100000, 120000);
    auto region = [&](double w, double h, Ref<GeoPoint>& ul, Ref<GeoPoint>& lr) {
        ul = map->PixelToLatLong(MapPixel::New(ulPixel->x, ulPixel->y), zoom);
        lr = map->PixelToLatLong(MapPixel::New(ulPixel->x + w, ulPixel->y + h), zoom);
    };
    struct Case
    {
        int32_t mode;
        bool left, right, top, bottom;
    };
    const Case cases[] = {
        {1, true, false, false, false}, {2, false, true, false, false}, {3, false, false, true, false},
        {4, false, false, false, true}, {5, true, false, true, false},  {6, false, true, true, false},
        {7, true, false, false, true},  {8, false, true, false, true},  {0, false, false, false, false}};
    for (const Case& c : cases)
    {
        Ref<GeoPoint> ul, lr;
        region(2.4 * tile, 1.2 * tile, ul, lr);
        Ref<MapPixel> a0 = map->LatLongToPixel(GeoPoint::New(ul->latitude, ul->longitude), zoom);
        Ref<MapPixel> b0 = map->LatLongToPixel(GeoPoint::New(lr->latitude, lr->longitude), zoom);
        Ref<GeoArea> area = map->SnapAreaToTiles(ul, lr, tile, false, c.mode, zoom);
        Ref<MapPixel> a = map->LatLongToPixel(area->upperLeft, zoom);
        Ref<MapPixel> b = map->LatLongToPixel(area->lowerRight, zoom);
        const double tol = 0.05;
        EXPECT_NEAR(a->x, c.left ? b0->x - 2 * tile : a0->x, tol) << c.mode;
        EXPECT_NEAR(b->x, c.right ? a0->x + 2 * tile : b0->x, tol) << c.mode;
        EXPECT_NEAR(a->y, c.top ? b0->y - tile : a0->y, tol) << c.mode;
        EXPECT_NEAR(b->y, c.bottom ? a0->y + tile : b0->y, tol) << c.mode;
    }

    // Never shorter than a tile, and square makes the height the rounded width.
    Ref<GeoPoint> ul, lr;
    region(0.2 * tile, 0.1 * tile, ul, lr);
    Ref<GeoArea> small = map->SnapAreaToTiles(ul, lr, tile, false, 8, zoom);
    Ref<MapPixel> sa = map->LatLongToPixel(small->upperLeft, zoom);
    Ref<MapPixel> sb = map->LatLongToPixel(small->lowerRight, zoom);
    EXPECT_NEAR(sb->x - sa->x, tile, 0.05);
    EXPECT_NEAR(sb->y - sa->y, tile, 0.05);
    region(3.4 * tile, 1.2 * tile, ul, lr);
    Ref<GeoArea> square = map->SnapAreaToTiles(ul, lr, tile, true, 8, zoom);
    Ref<MapPixel> qa = map->LatLongToPixel(square->upperLeft, zoom);
    Ref<MapPixel> qb = map->LatLongToPixel(square->lowerRight, zoom);
    EXPECT_NEAR(qb->x - qa->x, 3 * tile, 0.05);
    EXPECT_NEAR(qb->y - qa->y, 3 * tile, 0.05);

    Ref<TileCoord> count = map->TileCountBetween(square->upperLeft, square->lowerRight, tile, zoom);
    EXPECT_EQ(count->x, 3);
    EXPECT_EQ(count->y, 3);
    Ref<TileCoord> none = map->TileCountBetween(GeoPoint::New(10, 10), GeoPoint::New(10, 10), tile, zoom);
    EXPECT_EQ(none->x, 0);
    EXPECT_EQ(none->y, 0);
}

TEST(MapViewer, TileIndicesAreasAndCorners)
{
    Ref<MapViewer> map = NewViewer();
    Ref<TileCoord> grid = TileCoord::New();
    grid->x = 3;
    Ref<TileCoord> c = map->TileIndexToCoord(7, grid);
    EXPECT_EQ(c->x, 1);
    EXPECT_EQ(c->y, 2);
    grid->x = 0;
    c = map->TileIndexToCoord(7, grid);
    EXPECT_EQ(c->x, 7);
    EXPECT_EQ(c->y, 0);

    EXPECT_TRUE(map->RectCornerInside(Rect(0, 0, 10, 10), Rect(9, 9, 5, 5)));
    EXPECT_FALSE(map->RectCornerInside(Rect(0, 0, 10, 10), Rect(10, 10, 5, 5))); // max edges are open
    EXPECT_FALSE(map->RectCornerInside(Rect(0, 0, 10, 10), Rect(-5, -5, 20, 20)));

    // The second tile of a row at zoom 18 starts one zoom-19 pixel right of the first's end.
    Ref<GeoPoint> start = map->PixelToLatLong(MapPixel::New(1 << 20, 1 << 20), 18);
    Ref<TileCoord> second = TileCoord::New();
    second->x = 1;
    Ref<GeoArea> area = map->TileAreaAt(start, second, 256, 18, Vector2(256, 256), Vector2(0, 0));
    Ref<MapPixel> ul = map->LatLongToPixel(area->upperLeft, 19);
    Ref<MapPixel> s = map->LatLongToPixel(GeoPoint::New(start->latitude, start->longitude), 19);
    EXPECT_NEAR(ul->x - s->x, 512 + 2, 0.5);
    EXPECT_NEAR(ul->y - s->y, 0, 0.5);
    Ref<MapPixel> lr = map->LatLongToPixel(area->lowerRight, 19);
    EXPECT_NEAR(lr->x - s->x, 1024, 0.5);

    Ref<GeoPoint> mid = map->MidPoint(GeoPoint::New(10, 10), GeoPoint::New(-10, 30), 5);
    EXPECT_NEAR(mid->longitude, 20, 1e-4);
    EXPECT_NEAR(mid->latitude, 0, 1e-3);
}

TEST(MapViewer, MovesRegionsByACornerOrTheCentre)
{
    Ref<MapViewer> map = NewViewer();
    Ref<MapRegion> r = MapRegion::New("Region "_s, 3);
    EXPECT_EQ(r->name->ToUTF8(), "Region 3");
    r->upperLeft = GeoPoint::New(10, 10);
    r->lowerRight = GeoPoint::New(0, 20);
    r->center = GeoPoint::New(5, 15);
    map->MoveAreaToUpperLeft(r, GeoPoint::New(10, 30), 6);
    EXPECT_NEAR(r->lowerRight->longitude, 40, 1e-3);
    EXPECT_NEAR(r->center->longitude, 35, 1e-3);
    map->MoveAreaToLowerRight(r, GeoPoint::New(0, 20), 6);
    EXPECT_NEAR(r->upperLeft->longitude, 10, 1e-3);
    EXPECT_NEAR(r->upperLeft->latitude, 10, 1e-3);
    map->MoveAreaToCenter(r, GeoPoint::New(5, -15), 6, 100, 50);
    Ref<MapPixel> ul = map->LatLongToPixel(r->upperLeft, 6);
    Ref<MapPixel> lr = map->LatLongToPixel(r->lowerRight, 6);
    EXPECT_NEAR(lr->x - ul->x, 100, 1e-3);
    EXPECT_NEAR(lr->y - ul->y, 50, 1e-3);
    EXPECT_NEAR(r->upperLeft->longitude, -20, 1e-3);

    r->ResetPoints();
    EXPECT_EQ(r->upperLeft->latitude, 0);
    EXPECT_EQ(r->pixelSize->x, 0);
    Ref<Array<Keyframe>> keys = r->curve->get_keys();
    ASSERT_EQ(keys->get_Length(), 2);
    EXPECT_FLOAT_EQ((*keys)[0].get_inTangent(), 0);
    EXPECT_FLOAT_EQ((*keys)[0].get_outTangent(), 1);
    EXPECT_FLOAT_EQ((*keys)[1].get_inTangent(), 1);
    EXPECT_FLOAT_EQ((*keys)[1].get_outTangent(), 0);
}

TEST(MapViewer, ConstructsItsRecordsWithTheirDefaults)
{
    Ref<MapViewer> map = NewViewer();
    EXPECT_EQ(map->zoom, 17);
    EXPECT_FLOAT_EQ(map->viewMode->sizeB.x, 40);
    EXPECT_DOUBLE_EQ(map->maxLatitude, 85.05113220214844);
    EXPECT_EQ(map->exportSettings->compositor->passCount, 3);
    EXPECT_EQ(map->exportSettings->names->get_Length(), 0);
    EXPECT_FLOAT_EQ(map->exportSettings->overlayColor.r, 0.49803922f);
    map->viewMode->SelectModeB();
    EXPECT_TRUE(map->viewMode->modeB);
    EXPECT_FALSE(map->viewMode->modeA || map->viewMode->modeC);

    Ref<ExportEntryList> list = ExportEntryList::New();
    ASSERT_EQ(list->entries->get_Count(), 1);
    list->InsertEntry(0);
    list->InsertEntry(0);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(list->entries->get_Item(i)->number, i);
    EXPECT_EQ(list->caption->ToUTF8(), "Exports");
    Ref<ExportEntry> entry = list->entries->get_Item(2);
    entry->KeepFirstItem(); // empty: only the caption
    EXPECT_EQ(entry->caption->ToUTF8(), "Export item (0)");
    entry->items->Add(GeoPoint::New());
    entry->items->Add(GeoPoint::New());
    entry->UpdateCaption();
    EXPECT_EQ(entry->caption->ToUTF8(), "Export items (2)");
    entry->KeepFirstItem();
    EXPECT_EQ(entry->caption->ToUTF8(), "Export item (1)");
}
} // namespace
