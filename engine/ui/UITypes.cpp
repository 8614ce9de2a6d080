// The UI types as data, scripts and the console reach them by name: prefab components and their fields.
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::reflect {
namespace {

// Turns the raw pointer reflection hands over into a shared owner, for setters that store a
// shared_ptr. Null stays null. An object that no shared_ptr owns also gives null, because locking
// an empty weak_ptr does not throw, whereas shared_from_this would.
template <class T> std::shared_ptr<T> Shared(T* p) { return p ? p->weak_from_this().lock() : nullptr; }

// These constants are initialised from top to bottom, so the enums and structs are described
// before the classes below them. Keep a new enum above the classes that use it. The quoted strings
// are the names data uses: renaming a C++ enumerator is harmless to data, changing its string is
// not.
const auto RENDER_MODE = Enum<RenderMode>("RenderMode")
                             .Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
                             .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
                             .Value("WorldSpace", RenderMode::WorldSpace);
// An enumerator has a name only if it is listed, so a value added to ScaleMode needs a line here
// as well.
const auto SCALE_MODE = Enum<ScaleMode>("ScaleMode")
                            .Value("ConstantPixelSize", ScaleMode::ConstantPixelSize)
                            .Value("ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize)
                            .Value("ConstantPhysicalSize", ScaleMode::ConstantPhysicalSize);
// The registered name follows the C++ type, ScreenMatchMode, and not the constant MATCH_MODE,
// which plays no part in lookups.
const auto MATCH_MODE = Enum<ScreenMatchMode>("ScreenMatchMode")
                            .Value("MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight)
                            .Value("Expand", ScreenMatchMode::Expand)
                            .Value("Shrink", ScreenMatchMode::Shrink);
// Names join a row (Upper, Middle, Lower) to a column (Left, Center, Right), three by three. This
// is the one enum in the file marked Scriptable; an enum added for scripts needs the same mark.
const auto TEXT_ANCHOR = Enum<TextAnchor>("TextAnchor")
                             .Value("UpperLeft", TextAnchor::UpperLeft)
                             .Value("UpperCenter", TextAnchor::UpperCenter)
                             .Value("UpperRight", TextAnchor::UpperRight)
                             .Value("MiddleLeft", TextAnchor::MiddleLeft)
                             .Value("MiddleCenter", TextAnchor::MiddleCenter)
                             .Value("MiddleRight", TextAnchor::MiddleRight)
                             .Value("LowerLeft", TextAnchor::LowerLeft)
                             .Value("LowerCenter", TextAnchor::LowerCenter)
                             .Value("LowerRight", TextAnchor::LowerRight)
                             .Scriptable();
const auto FIT_MODE = Enum<FitMode>("FitMode")
                          .Value("Unconstrained", FitMode::Unconstrained)
                          .Value("MinSize", FitMode::MinSize)
                          .Value("PreferredSize", FitMode::PreferredSize);
// A nested enum is registered under a flat name: Image::Type becomes "ImageType", since a bare
// "Type" would not tell whose it is.
const auto IMAGE_TYPE = Enum<Image::Type>("ImageType")
                            .Value("Simple", Image::Type::Simple)
                            .Value("Sliced", Image::Type::Sliced)
                            .Value("Filled", Image::Type::Filled);
// Also nested in Image, but registered without the owner's name: data must say "FillMethod", not
// "ImageFillMethod".
const auto FILL_METHOD = Enum<Image::FillMethod>("FillMethod")
                             .Value("Horizontal", Image::FillMethod::Horizontal)
                             .Value("Vertical", Image::FillMethod::Vertical)
                             .Value("Radial90", Image::FillMethod::Radial90)
                             .Value("Radial180", Image::FillMethod::Radial180)
                             .Value("Radial360", Image::FillMethod::Radial360);
// Bold and italic together is a value with a name of its own, so data gives one name,
// "BoldAndItalic", instead of combining two.
const auto FONT_STYLE = Enum<FontStyle>("FontStyle")
                            .Value("Normal", FontStyle::Normal)
                            .Value("Bold", FontStyle::Bold)
                            .Value("Italic", FontStyle::Italic)
                            .Value("BoldAndItalic", FontStyle::BoldAndItalic);
// Value names need to be distinct only within their own enum: "Overflow" here and in
// VerticalWrapMode are separate entries, told apart by the enum they are looked up in.
const auto H_WRAP = Enum<HorizontalWrapMode>("HorizontalWrapMode")
                        .Value("Wrap", HorizontalWrapMode::Wrap)
                        .Value("Overflow", HorizontalWrapMode::Overflow);
const auto V_WRAP = Enum<VerticalWrapMode>("VerticalWrapMode")
                        .Value("Truncate", VerticalWrapMode::Truncate)
                        .Value("Overflow", VerticalWrapMode::Overflow);
// Registered with the owner in front, "SelectableTransition", as are the nested enums of
// ScrollRect, Slider, GridLayoutGroup and InputField below.
const auto TRANSITION = Enum<Selectable::Transition>("SelectableTransition")
                            .Value("None", Selectable::Transition::None)
                            .Value("ColorTint", Selectable::Transition::ColorTint);
const auto MOVEMENT = Enum<ScrollRect::MovementType>("ScrollRectMovementType")
                          .Value("Unrestricted", ScrollRect::MovementType::Unrestricted)
                          .Value("Elastic", ScrollRect::MovementType::Elastic)
                          .Value("Clamped", ScrollRect::MovementType::Clamped);
const auto SLIDER_DIRECTION = Enum<Slider::Direction>("SliderDirection")
                                  .Value("LeftToRight", Slider::Direction::LeftToRight)
                                  .Value("RightToLeft", Slider::Direction::RightToLeft)
                                  .Value("BottomToTop", Slider::Direction::BottomToTop)
                                  .Value("TopToBottom", Slider::Direction::TopToBottom);
// Shares the names UpperLeft, UpperRight, LowerLeft and LowerRight with TextAnchor, yet the two
// are different types: "MiddleCenter" is valid there and unknown here.
const auto GRID_CORNER = Enum<GridLayoutGroup::Corner>("GridLayoutGroupCorner")
                             .Value("UpperLeft", GridLayoutGroup::Corner::UpperLeft)
                             .Value("UpperRight", GridLayoutGroup::Corner::UpperRight)
                             .Value("LowerLeft", GridLayoutGroup::Corner::LowerLeft)
                             .Value("LowerRight", GridLayoutGroup::Corner::LowerRight);
const auto GRID_AXIS = Enum<GridLayoutGroup::Axis>("GridLayoutGroupAxis")
                           .Value("Horizontal", GridLayoutGroup::Axis::Horizontal)
                           .Value("Vertical", GridLayoutGroup::Axis::Vertical);
// The two fixed modes differ in whether columns or rows are counted; the count itself is a
// separate field, constraintCount, on GridLayoutGroup.
const auto GRID_CONSTRAINT = Enum<GridLayoutGroup::Constraint>("GridLayoutGroupConstraint")
                                 .Value("Flexible", GridLayoutGroup::Constraint::Flexible)
                                 .Value("FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount)
                                 .Value("FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount);
// The names are matched to InputField's own enumerators, so the order of these lines need not
// follow the C++ declaration.
const auto CONTENT_TYPE = Enum<InputField::ContentType>("InputFieldContentType")
                              .Value("Standard", InputField::ContentType::Standard)
                              .Value("IntegerNumber", InputField::ContentType::IntegerNumber)
                              .Value("DecimalNumber", InputField::ContentType::DecimalNumber)
                              .Value("Alphanumeric", InputField::ContentType::Alphanumeric)
                              .Value("Password", InputField::ContentType::Password);

// A plain value type: its entries are member pointers, with no base and no setters. Changing one
// side is a bare store, which by itself notifies nobody.
const auto RECT_OFFSET = Struct<RectOffset>("RectOffset")
                             .Field("left", &RectOffset::left)
                             .Field("right", &RectOffset::right)
                             .Field("top", &RectOffset::top)
                             .Field("bottom", &RectOffset::bottom);
// All entries are direct members, so a write through reflection changes the number and runs no
// code of the component that holds the block.
const auto COLOR_BLOCK = Struct<ColorBlock>("ColorBlock")
                             .Field("normalColor", &ColorBlock::normalColor)
                             .Field("highlightedColor", &ColorBlock::highlightedColor)
                             .Field("pressedColor", &ColorBlock::pressedColor)
                             .Field("selectedColor", &ColorBlock::selectedColor)
                             .Field("disabledColor", &ColorBlock::disabledColor)
                             .Field("colorMultiplier", &ColorBlock::colorMultiplier)
                             .Field("fadeDuration", &ColorBlock::fadeDuration);

// NotSerialized marks the property just before it, so the two must move together; inserting a
// property between them would shift the mark to the wrong one. Here it covers anchoredPosition3D,
// offsetMin, offsetMax and rect. What is serialised beyond Transform's own data is therefore five
// values: both anchors, pivot, sizeDelta and anchoredPosition. The setters of the unmarked five
// are the way loaded values get in. rect has a getter only and cannot be assigned.
const auto RECT_TRANSFORM =
    Class<RectTransform>("RectTransform")
        .Base<Transform>()
        .Scriptable()
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D, &RectTransform::SetAnchoredPosition3D)
        .NotSerialized()
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
        .NotSerialized()
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax)
        .NotSerialized()
        .Property("rect", &RectTransform::rect)
        .NotSerialized();

// The three fields are serialised, while scaleFactor is for use at run time only. A scale meant to
// be kept in a prefab belongs in CanvasScaler's field of the same name, which carries no such
// mark.
const auto CANVAS = Class<Canvas>("Canvas")
                        .Base<Component>()
                        .Field("renderMode", &Canvas::renderMode)
                        .Field("sortingOrder", &Canvas::sortingOrder)
                        .Field("overrideSorting", &Canvas::overrideSorting)
                        .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor)
                        .NotSerialized();
// Every entry is a plain field, so assigning one runs no setter: a new reference resolution or
// match value takes effect when the scaler next reads it.
const auto CANVAS_SCALER = Class<CanvasScaler>("CanvasScaler")
                               .Base<Component>()
                               .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
                               .Field("referenceResolution", &CanvasScaler::referenceResolution)
                               .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
                               .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
                               .Field("scaleFactor", &CanvasScaler::scaleFactor)
                               .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
// alpha is the same public member that DOFade(CanvasGroup*) writes, so a running fade overwrites a
// value assigned from a script at its next step.
const auto CANVAS_GROUP = Class<CanvasGroup>("CanvasGroup")
                              .Base<Component>()
                              .Scriptable()
                              .Field("alpha", &CanvasGroup::alpha)
                              .Field("interactable", &CanvasGroup::interactable)
                              .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
                              .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);

// The lambdas fix the property's type as Color by value on both sides: a deduced return type drops
// any reference, so the getter hands out a copy, and changing that copy does not touch the graphic
// until it is set back. Image and Text name Graphic as their base and so do not list color and
// raycastTarget again.
const auto GRAPHIC =
    Class<Graphic>("Graphic")
        .Base<Component>()
        .Scriptable()
        .Property(
            "color", [](const Graphic& g) { return g.color(); }, [](Graphic& g, Color c) { g.SetColor(c); })
        .Field("raycastTarget", &Graphic::raycastTarget);
// The sprite crosses reflection as a raw pointer, though Image deals in shared_ptr. The getter
// lends the pointer without sharing ownership, so it must not be kept beyond the sprite's life.
// The setter regains ownership through Shared; passing null, or a sprite no shared_ptr owns, sets
// the image to no sprite. The other properties go through Image's setters, never straight to its
// members.
const auto IMAGE =
    Class<Image>("Image")
        .Base<Graphic>()
        .Scriptable()
        .Property(
            "sprite", [](const Image& i) { return i.sprite().get(); },
            [](Image& i, Sprite* s) { i.SetSprite(Shared(s)); })
        .Property("type", &Image::type, &Image::SetType)
        .Property("fillMethod", &Image::fillMethod, &Image::SetFillMethod)
        .Property("fillOrigin", &Image::fillOrigin, &Image::SetFillOrigin)
        .Property("fillClockwise", &Image::fillClockwise, &Image::SetFillClockwise)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Property("fillCenter", &Image::fillCenter, &Image::SetFillCenter)
        .Property("fillSliced", &Image::fillSliced, &Image::SetFillSliced)
        .Property("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect)
        .Property("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier, &Image::SetPixelsPerUnitMultiplier)
        .Method("SetNativeSize", &Image::SetNativeSize);
// The text getter returns a copy, and the setter takes its string by value so it can be moved into
// SetText without a further copy. All entries are properties, so a change from data or a script
// takes the same path as one from C++.
const auto TEXT =
    Class<Text>("Text")
        .Base<Graphic>()
        .Scriptable()
        .Property(
            "text", [](const Text& t) { return t.text(); }, [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Property("fontSize", &Text::fontSize, &Text::SetFontSize)
        .Property("fontStyle", &Text::fontStyle, &Text::SetFontStyle)
        .Property("alignment", &Text::alignment, &Text::SetAlignment)
        .Property("horizontalOverflow", &Text::horizontalOverflow, &Text::SetHorizontalOverflow)
        .Property("verticalOverflow", &Text::verticalOverflow, &Text::SetVerticalOverflow)
        .Property("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
        .Property("supportRichText", &Text::supportRichText, &Text::SetSupportRichText);
// effectColor uses by-value lambdas as Graphic's color does. useGraphicAlpha is a bare field, so
// unlike the colour and distance it changes without a setter being run.
const auto SHADOW = Class<Shadow>("Shadow")
                        .Base<Component>()
                        .Scriptable()
                        .Property(
                            "effectColor", [](const Shadow& s) { return s.effectColor(); },
                            [](Shadow& s, Color c) { s.SetEffectColor(c); })
                        .Property("effectDistance", &Shadow::effectDistance, &Shadow::SetEffectDistance)
                        .Field("useGraphicAlpha", &Shadow::useGraphicAlpha);
// Adds no entries: the effect's colour, distance and alpha switch come from Shadow. The Scriptable
// mark is on Shadow's registration, not on this one.
const auto OUTLINE = Class<Outline>("Outline").Base<Shadow>();
const auto MASK = Class<Mask>("Mask").Base<Component>().Field("showMaskGraphic", &Mask::showMaskGraphic);

// interactable and targetGraphic go through setters, whereas transition and colors are written in
// place. Button, Toggle, Slider, InputField and Dropdown build on this entry, so a name added here
// should not clash with any of theirs.
const auto SELECTABLE = Class<Selectable>("Selectable")
                            .Base<Component>()
                            .Scriptable()
                            .Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
                            .Field("transition", &Selectable::transition)
                            .Field("colors", &Selectable::colors)
                            .Property("targetGraphic", &Selectable::targetGraphic, &Selectable::SetTargetGraphic);
// Press is exposed as a method, so a script can press the button by name without a pointer event.
const auto BUTTON = Class<Button>("Button").Base<Selectable>().Scriptable().Method("Press", &Button::Press);
// The group lists no members here. A toggle joins from its own side, through its group property,
// so data sets the link on the Toggle.
const auto TOGGLE_GROUP =
    Class<ToggleGroup>("ToggleGroup").Base<Component>().Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
// isOn goes through SetIsOn, so switching a toggle from data or a script runs the same code as a
// C++ caller of that setter.
const auto TOGGLE = Class<Toggle>("Toggle")
                        .Base<Selectable>()
                        .Scriptable()
                        .Property("isOn", &Toggle::isOn, &Toggle::SetIsOn)
                        .Property("graphic", &Toggle::graphic, &Toggle::SetGraphic)
                        .Property("group", &Toggle::group, &Toggle::SetGroup);
// value stands after minValue, maxValue and wholeNumbers; keep it last, so that anything applying
// the properties in listed order has the limits in place before the value. For a range of 10 to 20
// and a value of 15, the value then never meets the old range. direction is a bare field, and
// setting it runs no setter.
const auto SLIDER = Class<Slider>("Slider")
                        .Base<Selectable>()
                        .Scriptable()
                        .Field("direction", &Slider::direction)
                        .Property("fillRect", &Slider::fillRect, &Slider::SetFillRect)
                        .Property("handleRect", &Slider::handleRect, &Slider::SetHandleRect)
                        .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
                        .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
                        .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
                        .Property("value", &Slider::value, &Slider::SetValue);
// NotSerialized belongs to normalizedPosition and has to stay directly after it, ahead of the
// Method call. The position can thus be read and set at run time but is not part of the saved
// data. content and viewport need their setters; the movement settings are plain fields that are
// simply read when next used.
const auto SCROLL_RECT =
    Class<ScrollRect>("ScrollRect")
        .Base<Component>()
        .Scriptable()
        .Property("content", &ScrollRect::content, &ScrollRect::SetContent)
        .Property("viewport", &ScrollRect::viewport, &ScrollRect::SetViewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Field("forwardCrossAxisDrags", &ScrollRect::forwardCrossAxisDrags)
        .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition)
        .NotSerialized()
        .Method("StopMovement", &ScrollRect::StopMovement);
// Only the type's name is registered, with no fields: a prefab can carry the component, but what
// it reacts to has to be set up in code.
const auto EVENT_TRIGGER = Class<EventTrigger>("EventTrigger").Base<Component>();
// The text is copied out and moved in, as for Text. characterLimit and contentType are bare
// fields, so assigning either does not send the present text through SetText again.
const auto INPUT_FIELD = Class<InputField>("InputField")
                             .Base<Selectable>()
                             .Scriptable()
                             .Property(
                                 "text", [](const InputField& f) { return f.text(); },
                                 [](InputField& f, std::string s) { f.SetText(std::move(s)); })
                             .Field("characterLimit", &InputField::characterLimit)
                             .Field("contentType", &InputField::contentType)
                             .Property("textComponent", &InputField::textComponent, &InputField::SetTextComponent)
                             .Property("placeholder", &InputField::placeholder, &InputField::SetPlaceholder);
// Options pass through reflection as a list of strings, and value comes after them so that a
// reader going in listed order has the options in place before one is selected.
const auto DROPDOWN = Class<Dropdown>("Dropdown")
                          .Base<Selectable>()
                          .Scriptable()
                          .Property("captionText", &Dropdown::captionText, &Dropdown::SetCaptionText)
                          .Property(
                              "options",
                              [](const Dropdown& d) {
                                  // Reduces each option to its text, in order. The list is a copy:
                                  // adding to it changes the dropdown only once the whole list is
                                  // assigned back.
                                  std::vector<std::string> out;
                                  for (auto& o : d.options()) out.push_back(o.text);
                                  return out;
                              },
                              [](Dropdown& d, std::vector<std::string> texts) {
                                  // Clearing first makes the assignment replace the list. Giving
                                  // "Low" and "High" to a dropdown that has three options leaves
                                  // two; without this line the old three would still be there. An
                                  // empty list leaves the dropdown with no options.
                                  d.ClearOptions();
                                  d.AddOptions(texts);
                              })
                          .Property("value", &Dropdown::value, &Dropdown::SetValue)
                          .Field("itemHeight", &Dropdown::itemHeight)
                          .Field("itemFontSize", &Dropdown::itemFontSize);

// The six size entries drop the Value suffix of their members: data writes "minWidth" and the
// number lands in minWidthValue. A lookup by the C++ name finds nothing.
const auto LAYOUT_ELEMENT = Class<LayoutElement>("LayoutElement")
                                .Base<Component>()
                                .Field("ignoreLayout", &LayoutElement::ignoreLayout)
                                .Field("minWidth", &LayoutElement::minWidthValue)
                                .Field("minHeight", &LayoutElement::minHeightValue)
                                .Field("preferredWidth", &LayoutElement::preferredWidthValue)
                                .Field("preferredHeight", &LayoutElement::preferredHeightValue)
                                .Field("flexibleWidth", &LayoutElement::flexibleWidthValue)
                                .Field("flexibleHeight", &LayoutElement::flexibleHeightValue);
// Holds what the row, column and grid groups have in common. Padding and alignment are registered
// once here, so the groups below must not add them again.
const auto LAYOUT_GROUP = Class<LayoutGroup>("LayoutGroup")
                              .Base<Component>()
                              .Field("padding", &LayoutGroup::padding)
                              .Field("childAlignment", &LayoutGroup::childAlignment);
// The settings shared by rows and columns sit on this middle class, and so does the Scriptable
// mark. Data names one of the two classes derived from it below.
const auto HV_GROUP = Class<HorizontalOrVerticalLayoutGroup>("HorizontalOrVerticalLayoutGroup")
                          .Base<LayoutGroup>()
                          .Scriptable()
                          .Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
                          .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
                          .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight)
                          .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
                          .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
                          .Field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
// Has nothing of its own to register: spacing, the expand and control switches and the reversal
// come from the base entry, and padding from LayoutGroup above that.
const auto H_GROUP = Class<HorizontalLayoutGroup>("HorizontalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
// Registered apart from the horizontal group although the entries are the same, because the type
// name is what tells data which direction to lay out in.
const auto V_GROUP = Class<VerticalLayoutGroup>("VerticalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
// Builds on LayoutGroup directly, not on the row and column class, so it registers a spacing of
// its own, a different member from the one above. constraint and constraintCount are independent
// fields: setting one does not adjust the other, so data that picks a fixed mode should give the
// count too.
const auto GRID_GROUP = Class<GridLayoutGroup>("GridLayoutGroup")
                            .Base<LayoutGroup>()
                            .Field("cellSize", &GridLayoutGroup::cellSize)
                            .Field("spacing", &GridLayoutGroup::spacing)
                            .Field("startCorner", &GridLayoutGroup::startCorner)
                            .Field("startAxis", &GridLayoutGroup::startAxis)
                            .Field("constraint", &GridLayoutGroup::constraint)
                            .Field("constraintCount", &GridLayoutGroup::constraintCount);
// The two axes are set separately, so a text box can keep its width Unconstrained while its height
// takes PreferredSize.
const auto FITTER = Class<ContentSizeFitter>("ContentSizeFitter")
                        .Base<Component>()
                        .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
                        .Field("verticalFit", &ContentSizeFitter::verticalFit);

}  // namespace
}  // namespace engine::reflect
