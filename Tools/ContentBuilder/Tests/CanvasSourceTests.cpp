// UI canvases in scene sources: an object with a "rect" member is made with a RectTransform laid
// out from it; canvases, canvas renderers and canvas groups are ordinary native components; and
// the refusals of broken rect members.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

const char* const kCanvasScene = R"({"objects": [
  {"name": "Hud", "rect": {},
   "components": [{"class": "Canvas", "m_RenderMode": 0, "m_SortingOrder": 3},
                  {"class": "CanvasGroup", "m_Alpha": 0.5}],
   "children": [
     {"name": "Panel",
      "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [10, 20],
               "sizeDelta": [100, 50]},
      "components": [{"class": "CanvasRenderer"}]}]}
]})";

class CanvasSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-canvas-sources-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        UnloadBuiltData(mapped);
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        fs::remove_all(folder);
    }
    fs::path Sources(const std::string& scene)
    {
        const fs::path copy = folder / "Content";
        WriteMinimalContent(copy);
        fs::create_directories(copy / "scenes");
        std::ofstream(copy / "scenes" / "Boot.json", std::ios::binary | std::ios::trunc) << scene;
        return copy;
    }
    static GameObject* Named(const char* name) { return FindGameObjectNamed(name); }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
};
} // namespace

TEST_F(CanvasSources, RectObjectsGetARectTransformAndTheCanvasClassesLoadAsComponents)
{
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(Sources(kCanvasScene).string(), data.string()), "");
    ASSERT_EQ(LoadBuiltData(data, mapped), "");
    GameObject* hud = Named("Hud");
    GameObject* panel = Named("Panel");
    ASSERT_TRUE(hud != nullptr && panel != nullptr);
    RectTransform* rect = panel->QueryComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(10, 20));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 50));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0, 0));
    auto* canvas = hud->QueryComponent<UI::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetStoredRenderMode(), UI::Canvas::kScreenSpaceOverlay);
    EXPECT_EQ(canvas->GetStoredSortingOrder(), 3);
    ASSERT_NE(hud->QueryComponent<UI::CanvasGroup>(), nullptr);
    EXPECT_FLOAT_EQ(hud->QueryComponent<UI::CanvasGroup>()->GetAlpha(), 0.5f);
    EXPECT_NE(panel->QueryComponent<UI::CanvasRenderer>(), nullptr);
}

TEST_F(CanvasSources, BrokenRectMembersNameTheFileAndMember)
{
    struct Case
    {
        const char* rect;
        const char* expected;
    };
    const Case cases[] = {
        {R"("wide")", "objects[0].rect: expected an object"},
        {R"({"size": [1, 2]})", "objects[0].rect.size: no field reads this member"},
        {R"({"pivot": [1]})", "objects[0].rect.pivot: expected two numbers"},
        {R"({"anchorMax": [0, "top"]})", "objects[0].rect.anchorMax: expected two numbers"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rect);
        fs::remove_all(folder / "Content");
        const std::string scene = std::string(R"({"objects": [{"name": "A", "rect": )") + c.rect + "}]}";
        const std::string error = BuildContentFolder(Sources(scene).string(), (folder / "Data").string());
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
