/*
 * Edits a line of text while the field has focus. Update appends typed characters, handles
 * Backspace and Return and reports changes, then LateUpdate copies the result to the label,
 * placeholder and caret. Return, deselection, disabling and loss of interactable all end in
 * DeactivateInputField, which reports the final text.
 */
#include <cmath>

#include "platform/input.h"
#include "platform/ui.h"

namespace td {

namespace {
// UTF-8 continuation bytes have the top bits 10, so counting the other bytes counts characters: a
// two-byte letter counts once.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
void PopCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        // Stops once the lead byte is gone, so no partial character remains.
        if ((c & 0xC0) != 0x80) break;
    }
}
}  // namespace

void TextInput::ActivateInputField() {
    if (!interactable || !isActiveAndEnabled()) return;
    focused_ = true;
    if (EventSystem::Instance) EventSystem::Instance->SetSelectedGameObject(gameObject());
}

void TextInput::DeactivateInputField() {
    if (!focused_) return;
    // Cleared first, because dropping the selection below can lead back here through OnDeselect;
    // the second call then returns at once and onEndEdit fires once.
    focused_ = false;
    onEndEdit.Invoke(text);
    if (EventSystem::Instance && EventSystem::Instance->currentSelectedGameObject() == gameObject())
        EventSystem::Instance->SetSelectedGameObject(nullptr);
}

void TextInput::SetTextWithoutNotify(const std::string& value) {
    text = value;
}

void TextInput::OnPointerClick(const PointerEventData&) {
    if (CanvasGroup::AllowsInteraction(gameObject())) ActivateInputField();
}

void TextInput::OnDeselect() {
    DeactivateInputField();
}

void TextInput::OnDisable() {
    DeactivateInputField();
}

void TextInput::Update() {
    if (!focused_) return;
    if (!interactable) {
        DeactivateInputField();
        return;
    }
    std::string before = text;
    // Typed text arrives as UTF-8; control characters (tabs, newlines) are not part of a name.
    const std::string& typed = Input::textInput();
    for (size_t i = 0; i < typed.size();) {
        unsigned char c = static_cast<unsigned char>(typed[i]);
        // The lead byte tells the length: 0xC3 gives 2. An unexpected byte counts as 1, so the
        // loop still advances.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        std::string cp = typed.substr(i, len);
        i += len;
        if (c < 0x20 || c == 0x7F) continue;
        // Zero or less means no limit. Checked before each character, so a long paste is cut at
        // the limit.
        if (characterLimit > 0 && CodePoints(text) >= static_cast<size_t>(characterLimit)) break;
        text += cp;
    }
    if (Input::GetKeyDown(KeyCode::Backspace)) PopCodePoint(text);
    // One event covers the whole frame, and none is sent if Backspace undid what was typed.
    if (text != before) onValueChanged.Invoke(text);
    // Comes last so that characters typed in the same frame reach onEndEdit.
    if (Input::GetKeyDown(KeyCode::Return)) DeactivateInputField();
}

void TextInput::LateUpdate() {
    if (Label* l = textComponent.get()) {
        // Typed markup is shown as plain characters.
        l->richText = false;
        l->text = text;
    }
    if (Label* p = placeholder.get()) p->SetEnabled(text.empty());
    if (Image* c = caret.get()) {
        bool show = focused_ && std::fmod(Time::realtimeSinceStartup(), 1.f) < 0.5f;
        c->SetEnabled(show);
        Label* l = textComponent.get();
        auto* crt = c->GetComponent<RectTransform>();
        if (show && l && crt) {
            TextStyle style = l->StyleFor(1.f, 1.f);
            style.richText = false;
            float width = text.empty() ? 0.f : Draw2D::MeasureText(text, style).x;
            crt->anchorMin = crt->anchorMax = {0.f, 0.5f};
            crt->pivot = {0.f, 0.5f};
            crt->sizeDelta = {3.f, l->fontSize};
            crt->anchoredPosition = {width, 0.f};
        }
    }
}

}  // namespace td
