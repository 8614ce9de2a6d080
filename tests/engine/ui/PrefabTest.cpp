// UI objects made from prefab files: rectangle transforms, graphics, layout and buttons by type name.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/resources/Prefab.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UITestSupport.h"

namespace engine::testing {
namespace {

using UIPrefab = UIFixture;

TEST_F(UIPrefab, PopupFromJsonLaysOutAndClicks) {
    // The text becomes a template object, and the file name goes in as a separate argument. With
    // childControlHeight off, the group leaves each child the height of its own sizeDelta, 80 and
    // 120, while it still sets their widths.
    GameObject* popup = PrefabLoader::BuildFromText(R"({
      "name": "PopUpInfo",
      "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-100, -200]}},
        {"type": "Image", "fields": {"color": [0.2, 0.3, 0.4, 1], "type": 1}},
        {"type": "VerticalLayoutGroup", "fields": {"spacing": 10, "padding": {"left": 20, "right": 20, "top": 30, "bottom": 0},
                                                  "childControlHeight": false, "childForceExpandHeight": false}}
      ],
      "children": [
        {"name": "Title", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [0, 80]}},
          {"type": "Text", "fields": {"text": "Cost <color=#279C4C>100</color>", "fontSize": 40, "alignment": "MiddleCenter"}},
          {"type": "Shadow", "fields": {"effectColor": [0, 0, 0, 0.5], "effectDistance": [2, -2]}}]},
        {"name": "Ok", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [0, 120]}},
          {"type": "Image", "fields": {"raycastTarget": true}},
          {"type": "Button", "fields": {"targetGraphic": "#Ok:Image"}}]}
      ]
    })",
                                                    "PopUpInfo.json");
    ASSERT_NE(popup, nullptr);
    // The popup's anchors need a parent rectangle to stretch over, so the checks run on a copy
    // placed under the canvas root, not on the template.
    GameObject* go = GameObject::Instantiate(popup, root()->transform());
    // Sizes and positions below are read straight away, without a frame in between, so the layout
    // has to run here.
    Canvas::ForceUpdateCanvases();
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    ASSERT_NE(rt, nullptr);
    // Anchors from (0, 0) to (1, 1) span the parent and sizeDelta is added to that: a 1080 x 1920
    // root gives 980 x 1720.
    EXPECT_EQ(rt->size(), root()->size() - Vector2(100, 200));
    // Ok keeps the default centre pivot, so its anchored position lies half its 120-unit height
    // below its top edge: -120 - 60 = -180.
    auto* ok = go->transform()->Find("Ok");
    auto* okRect = dynamic_cast<RectTransform*>(ok);
    ASSERT_NE(okRect, nullptr);
    // Under the 30-unit padding, the 80-unit title and the 10-unit spacing.
    EXPECT_FLOAT_EQ(okRect->anchoredPosition().y, -(30 + 80 + 10) - 60.0f);
    // The left and right padding of 20 each come off the popup's width.
    EXPECT_FLOAT_EQ(okRect->size().x, rt->size().x - 40);
    auto* button = ok->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    // The "#Ok:Image" reference must lead to the image inside this copy, not to the one in the
    // template.
    EXPECT_EQ(button->targetGraphic(), ok->GetComponent<Image>());
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Click takes screen pixels, while rect() is in the button's local units.
    Vector2 centre = okRect->LocalPointToScreenPoint(okRect->rect().center());
    Click(centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(go->transform()->Find("Title")->GetComponent<Text>()->alignment(), TextAnchor::MiddleCenter);
}

// A UI prefab used once goes live without a copy: it is placed in its new parent just as a copy is, though
// its template was placed where it was built.
TEST_F(UIPrefab, ATakenTemplateIsPlacedInItsNewParentAsACopyIs) {
    const char* text = R"({
      "name": "Badge",
      "components": [{"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "sizeDelta": [40, 40],
                                                           "anchoredPosition": [-30, -20]}}],
      "children": [{"name": "Dot", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [5, 5]}}]}]
    })";
    // One template for each route, since the taken one goes live itself and could not also serve
    // as the source of the copy.
    GameObject* copyTemplate = PrefabLoader::BuildFromText(text, "Badge.json");
    GameObject* takeTemplate = PrefabLoader::BuildFromText(text, "Badge.json");
    // Added after a full layout: each is placed where it stands, with no other layout to do it.
    Canvas::ForceUpdateCanvases();
    GameObject* copied = GameObject::Instantiate(copyTemplate, root()->transform());
    GameObject* taken = GameObject::TakeFromTemplate(takeTemplate, root()->transform());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(taken, nullptr);
    Canvas::UpdateCanvases();
    // The empty path stands for the badge itself; Dot shows that children follow their parent to
    // the new place.
    for (const char* path : {"", "Dot"}) {
        Transform* a = path[0] ? copied->transform()->Find(path) : copied->transform();
        Transform* b = path[0] ? taken->transform()->Find(path) : taken->transform();
        EXPECT_EQ(b->position(), a->position()) << path;
    }
    // Local positions count from the root's central pivot, so the top-right anchor is half the
    // root's size away. For a 1080 x 1920 root that is (540 - 30, 960 - 20) = (510, 940).
    EXPECT_EQ(taken->transform()->localPosition(), Vector3(root()->size().x / 2 - 30, root()->size().y / 2 - 20, 0));
}

}  // namespace
}  // namespace engine::testing
