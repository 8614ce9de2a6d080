/*
 * Runs the interface layer: message popups, floating texts, spawned effects, the back key and two
 * console commands. Awake publishes the component as the static instance and fits the canvas to
 * the screen shape; Start builds the text pool, so PopText does nothing until Start has run.
 * Message calls end in OpenFrom, which copies a template and opens it with the caller's callback.
 * The back key either closes a popup or asks about quitting through that same message path.
 */
#include "framework/IdleUI.h"

#include <algorithm>

#include "engine/console/Console.h"
#include "engine/input/Input.h"
#include "engine/reflect/Builder.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/services/Application.h"
#include "engine/services/Format.h"
#include "engine/services/Log.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "framework/GameManagerBase.h"
#include "framework/InternetTime.h"

namespace farm {

using namespace engine;

IdleUI* IdleUI::_instance = nullptr;
// HandleBackButton puts the product name in place of {0}. The text is not const because it is also
// registered as a reflected field at the end of the file.
std::string IdleUI::STRING_EXITMSG = "Do you really want to quit {0}?";

// Copies just the fields that are also registered for reflection below. The text pool, the list of
// opened popups and the cached canvas pointers belong to one live object, so a copy starts without
// them. A new reflected field has to be added to this list too, or copies lose its value.
IdleUI::IdleUI(const IdleUI& other)
    : Component(other),
      PopUpRoot(other.PopUpRoot),
      PopUpInfoRoot(other.PopUpInfoRoot),
      PopUpInfoPrefab(other.PopUpInfoPrefab),
      CustomRatingPopUp(other.CustomRatingPopUp),
      ParentPoppingTexts(other.ParentPoppingTexts),
      FXBack(other.FXBack),
      FXFront(other.FXFront),
      LoadingBGImage(other.LoadingBGImage),
      LoadingSplashImage(other.LoadingSplashImage),
      LoadingText(other.LoadingText),
      internetTime(other.internetTime),
      IphoneXHeaderOffset(other.IphoneXHeaderOffset),
      PoppingTextPrefab(other.PoppingTextPrefab),
      PoppingTextPoolAmountPrewarmed(other.PoppingTextPoolAmountPrewarmed),
      PoppingCoinsPoolAmountPrewarmed(other.PoppingCoinsPoolAmountPrewarmed) {}

IdleUI::~IdleUI() {
    // The static pointer is cleared only while it still points here, so destroying an old
    // component does not wipe out a newer one that took over in Awake.
    if (_instance == this) _instance = nullptr;
}

void IdleUI::Awake() {
    KeepFromScripts();
    _instance = this;
    // Must come before CheckDevice, which changes the scaler on tablet-shaped screens and skips
    // that step when the pointer is null.
    _canvasScaler = GetComponent<CanvasScaler>();
    CheckDevice();
    Console::Register(this, "ToggleUI", &IdleUI::ToggleUI);
    Console::Register(this, "TogglePopping", &IdleUI::TogglePopping).Params({"on"});
}

void IdleUI::OnDestroy() {
    // The console commands were registered with this object as their target, so they have to go
    // before it does.
    Console::UnregisterAll(this);
    if (_instance == this) _instance = nullptr;
}

namespace {

Text* FirstText(GameObject* go) { return go ? go->GetComponentInChildren<Text>(true) : nullptr; }
Shadow* ShadowOf(Text* text) { return text ? text->GetComponent<Shadow>() : nullptr; }

// PopText raises the label by 50 from wherever it stands. Without this reset, a label held in the
// first child would start 50 higher on each reuse.
void ResetFirstChild(GameObject* go) {
    if (go->children().empty()) return;
    if (auto* rect = dynamic_cast<RectTransform*>(go->children().front()->transform()))
        rect->SetAnchoredPosition(Vector2(0, 0));
}

}  // namespace

void IdleUI::Start() {
    // The factory lambda captures these references by value instead of the component, so making a
    // new text does not go through this object.
    Ref<GameObject> prefab = PoppingTextPrefab;
    Ref<Transform> parent = ParentPoppingTexts;
    Pool<GameObject*>::PoolEvent grab = [](GameObject* go) {
        go->SetActive(true);
        // A reused text starts small again, so that it grows like a new one.
        go->transform()->SetLocalScale(Vector3::one());
    };
    // Stops the fade and scale tweens before the object goes back, since a leftover one would go
    // on changing the text after its next use had begun.
    Pool<GameObject*>::PoolEvent drop = [](GameObject* go) {
        go->SetActive(false);
        Text* text = FirstText(go);
        if (text) Tweens::Kill(text);
        Tweens::Kill(go->transform());
        if (Shadow* shadow = ShadowOf(text)) shadow->SetEffectColor(Color(0, 0, 0, 0));
        ResetFirstChild(go);
    };
    _poppingTextPool = std::make_unique<Pool<GameObject*>>(
        [prefab, parent]() -> GameObject* {
            if (!prefab) return nullptr;
            return GameObject::Instantiate(prefab.get(), parent.get());
        },
        grab, drop, PoppingTextPoolAmountPrewarmed, "PoppingTexts");
}

void IdleUI::CheckDevice() {
    // Height over width, so a taller screen gives a larger ratio: 1920 by 1080 in portrait is
    // about 1.78. A ratio exactly at the tablet limit counts as a tablet, while one exactly at the
    // tall limit is still an ordinary phone.
    float ratio = static_cast<float>(Screen::height()) / static_cast<float>(Screen::width());
    if (ratio <= TABLET_RATIO) {
        _deviceType = DeviceType::iPad;
        if (_canvasScaler) _canvasScaler->matchWidthOrHeight = 1;
    } else if (ratio > TALL_PHONE_RATIO) {
        _deviceType = DeviceType::iPhoneX;
    } else {
        _deviceType = DeviceType::iPhone;
    }
}

void IdleUI::Update() {
    // Until the game is initialised the key is ignored, so the quit question, whose yes answer
    // saves the game, cannot come up during loading.
    if (!GameManagerBase::IsGameInitialized()) return;
    if (Input::GetKeyDown(KeyCode::Escape)) HandleBackButton();
}

void IdleUI::RegisterPopup(PopUp* popup) {
    // A popup is listed once however often it registers, and removing one that is not listed
    // changes nothing.
    if (std::find(OpenedPopUps.begin(), OpenedPopUps.end(), popup) == OpenedPopUps.end()) OpenedPopUps.push_back(popup);
}

void IdleUI::UnRegisterPopup(PopUp* popup) { std::erase(OpenedPopUps, popup); }

bool IdleUI::IsPointerOverUIObject() {
    // An open popup counts as covering the whole screen, wherever the pointer is.
    if (_instance && _instance->IsPopupOpened()) return true;
    Vector3 pointer = Input::mousePosition();
    return EventSystem::IsPointerOverUI(Vector2(pointer.x, pointer.y));
}

void IdleUI::HandleBackButton() {
    if (IsPopupOpened()) {
        if (!PopUpRoot) return;
        Transform* root = PopUpRoot->transform();
        // Goes from the last child to the first, because later siblings are drawn on top. One
        // press closes a single popup, the topmost active one; inactive children and those without
        // a PopUp are passed over.
        for (int i = root->childCount() - 1; i >= 0; --i) {
            GameObject* child = root->GetChild(i)->gameObject();
            PopUp* popup = child->GetComponent<PopUp>();
            if (popup && child->activeInHierarchy()) {
                popup->CloseWithBackButton();
                return;
            }
        }
        return;
    }
    std::string description = FormatComposite(STRING_EXITMSG, {Application::productName()});
    // The manager is looked up when the player answers, not when the question opens, and the game
    // is saved before quitting. Declining just leaves the game running.
    ShowMessage("", description, GameManagerBase::STRING_YES, GameManagerBase::STRING_NO, nullptr, [](bool accepted) {
        if (!accepted) return;
        if (GameManagerBase* manager = GameManagerBase::Instance()) manager->SaveGame();
        Application::Quit();
    });
}

namespace {
// Returns null after logging an error when the template is missing or holds no PopUpInfo. In both
// cases the callback is not called, so a caller waiting for an answer has to check the result.
PopUpInfo* OpenFrom(GameObject* prefab, GameObject* parent, const std::string& title, const std::string& description,
                    const std::string& acceptButton, const std::string& declineButton, std::shared_ptr<Sprite> image,
                    PopUpInfo::PopupCompleteCallback callback) {
    if (!prefab) {
        Log::Error("IdleUI: no message popup template");
        return nullptr;
    }
    GameObject* copy = GameObject::Instantiate(prefab, parent ? parent->transform() : nullptr);
    PopUpInfo* info = copy->GetComponentInChildren<PopUpInfo>(true);
    if (!info) {
        Log::Error("IdleUI: the message popup template has no PopUpInfo");
        // The copy is already in the scene at this point, so it is removed rather than left there
        // with nothing to close it.
        Object::Destroy(copy);
        return nullptr;
    }
    info->Open(title, description, acceptButton, declineButton, std::move(image), std::move(callback));
    return info;
}
}  // namespace

PopUpInfo* IdleUI::ShowMessage(const std::string& title, const std::string& description,
                               const std::string& acceptButton, const std::string& declineButton,
                               std::shared_ptr<Sprite> image, PopUpInfo::PopupCompleteCallback callback) {
    // Without a root of their own, messages go under the general popup root.
    GameObject* parent = PopUpInfoRoot ? PopUpInfoRoot.get() : PopUpRoot.get();
    return OpenFrom(PopUpInfoPrefab.get(), parent, title, description, acceptButton, declineButton, std::move(image),
                    std::move(callback));
}

PopUpInfo* IdleUI::ShowRatingMessage(const std::string& title, const std::string& description,
                                     const std::string& acceptButton, const std::string& declineButton,
                                     std::shared_ptr<Sprite> image, PopUpInfo::PopupCompleteCallback callback) {
    GameObject* parent = PopUpInfoRoot ? PopUpInfoRoot.get() : PopUpRoot.get();
    // The rating question uses the ordinary message template when no custom one is set.
    GameObject* prefab = CustomRatingPopUp ? CustomRatingPopUp.get() : PopUpInfoPrefab.get();
    return OpenFrom(prefab, parent, title, description, acceptButton, declineButton, std::move(image),
                    std::move(callback));
}

void IdleUI::OnPopUpInfoButtonClicked(const std::string& titleText, const std::string& descriptionText,
                                      const std::string& acceptButton, const std::string& declineButton,
                                      std::shared_ptr<Sprite> image, bool displayDeclineButton) {
    ShowMessage(titleText, descriptionText, acceptButton, declineButton, std::move(image), [this](bool accepted) {
        ShowMessage("Response", std::string("Popup was ") + (accepted ? "accepted." : "rejected."), "Ok");
    });
}

// Shows one floating text for half a second. It grows for 0.4 s and rises for 0.5 s; the shadow
// fades from 0.3 to 0.4 s and the label from 0.4 to 0.5 s, after which the object returns to the
// pool.
void IdleUI::PopText(const std::string& text, const Vector3& position, const Color& color, const Color& bevelColor,
                     bool worldPos) {
    if (!_PoppingObjectsShouldPop || !_poppingTextPool) return;
    GameObject* go = _poppingTextPool->Grab();
    if (!go) return;
    Vector3 point = position;
    if (worldPos) {
        Vector3 screen;
        // If the conversion fails, the position is used as it was given.
        if (RectTransformUtility::WorldToScreenPoint(position, screen, Camera::main())) point = screen;
    }
    go->transform()->SetPosition(point);

    // Unscaled, so that a paused game does not freeze the texts.
    DOScale(go->transform(), 1.3f, 0.4f).SetEase(Ease::InOutBack).SetUpdate(true).SetLink(go);
    Text* label = FirstText(go);
    if (!label) {
        // A template without a label has no fade to return it later, so the object is dropped at
        // once.
        _poppingTextPool->Drop(go);
        return;
    }
    if (auto* rect = dynamic_cast<RectTransform*>(label->transform()))
        DOAnchorPosY(rect, rect->anchoredPosition().y + 50, 0.5f).SetEase(Ease::OutBack).SetUpdate(true);
    Shadow* shadow = ShadowOf(label);
    if (shadow) shadow->SetEffectColor(bevelColor);
    label->SetColor(color);
    label->SetText(text);
    if (shadow) {
        Color start = bevelColor;
        // The shadow starts fully opaque whatever alpha the caller passed, so that the fade has
        // something to remove.
        start.a = 1;
        shadow->SetEffectColor(start);
        DOFade(shadow, 0, 0.1f).SetDelay(0.3f).SetUpdate(true);
    }
    DOFade(label, 0, 0.1f)
        .SetDelay(0.4f)
        .SetEase(Ease::InQuad)
        .SetUpdate(true)
        .OnComplete([owner = Ref<IdleUI>(this), text = Ref<GameObject>(go)] {
            // Either object may be destroyed during the fade, so both references are checked
            // before the pool is used.
            if (owner && text && owner->_poppingTextPool) owner->_poppingTextPool->Drop(text.get());
        });
}

// Places the effect by its anchored position, relative to its parent layer, using x and y alone.
// With a time of zero or less nothing here destroys the copy, so its removal is left to the
// caller.
GameObject* IdleUI::SpawnFX(const GameObject* fx, const Vector3& position, bool displayedInBack,
                            float timeToAutodestruct) {
    if (!fx) return nullptr;
    Transform* parent = displayedInBack ? FXBack.get() : FXFront.get();
    GameObject* copy = GameObject::Instantiate(fx, parent);
    if (auto* rect = dynamic_cast<RectTransform*>(copy->transform()))
        rect->SetAnchoredPosition(Vector2(position.x, position.y));
    // Game time: the effect's life stops with the game, as its animation does.
    if (timeToAutodestruct > 0) Object::Destroy(copy, timeToAutodestruct);
    return copy;
}

GameObject* IdleUI::SpawnFX(const GameObject* fx, const RectTransform* rectTransform, bool displayedInBack,
                            float timeToAutodestruct) {
    if (!fx) return nullptr;
    Transform* parent = displayedInBack ? FXBack.get() : FXFront.get();
    GameObject* copy = GameObject::Instantiate(fx, parent);
    // Unlike the other overload, this one takes over the position of an existing element. With no
    // element given, the copy stays where instantiating put it.
    if (rectTransform) copy->transform()->SetPosition(rectTransform->position());
    if (timeToAutodestruct > 0) Object::Destroy(copy, timeToAutodestruct);
    return copy;
}

void IdleUI::ToggleUI() {
    if (!_canvas) _canvas = GetComponent<Canvas>();
    // Switches the Canvas component alone; the game object stays active, so the same command can
    // bring the interface back.
    if (_canvas) _canvas->SetEnabled(!_canvas->enabled());
}

namespace {
// Registration happens as this constant is initialised. The quoted names are separate from the
// members, so renaming a member leaves its reflected name as it was.
const auto IDLE_UI = reflect::Class<IdleUI>("IdleUI")
                         .Base<Component>()
                         .Field("PopUpRoot", &IdleUI::PopUpRoot)
                         .Field("PopUpInfoRoot", &IdleUI::PopUpInfoRoot)
                         .Field("PopUpInfoPrefab", &IdleUI::PopUpInfoPrefab)
                         .Field("CustomRatingPopUp", &IdleUI::CustomRatingPopUp)
                         .Field("ParentPoppingTexts", &IdleUI::ParentPoppingTexts)
                         .Field("FXBack", &IdleUI::FXBack)
                         .Field("FXFront", &IdleUI::FXFront)
                         .Field("LoadingBGImage", &IdleUI::LoadingBGImage)
                         .Field("LoadingSplashImage", &IdleUI::LoadingSplashImage)
                         .Field("LoadingText", &IdleUI::LoadingText)
                         .Field("internetTime", &IdleUI::internetTime)
                         .Field("IphoneXHeaderOffset", &IdleUI::IphoneXHeaderOffset)
                         .Field("PoppingTextPrefab", &IdleUI::PoppingTextPrefab)
                         .Field("PoppingTextPoolAmountPrewarmed", &IdleUI::PoppingTextPoolAmountPrewarmed)
                         .Field("PoppingCoinsPoolAmountPrewarmed", &IdleUI::PoppingCoinsPoolAmountPrewarmed)
                         .Field("STRING_EXITMSG", &IdleUI::STRING_EXITMSG)
                         .Property("IsPopupOpened", &IdleUI::IsPopupOpened);
}  // namespace

}  // namespace farm
