// The keyboard page's picture: a button per key of the layout description, the two
// key layers, and the key popup.

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>

#include "app/layout_description.h"
#include "keyboard/keyboard_records.h"
#include "knowledge/key_codes.h"
#include "macro/macro_store.h"
#include "macro/macro_transfer.h"
#include "platform/debug_log.h"
#include "ui/keyboard/key_popup_window.h"
#include "ui/keyboard/keyboard_page.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/layout_description_apply.h"
#include "ui/toolkit/qt_owned.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

// Object name of the picture widget that new key buttons are created under.
constexpr char kPicture[] = "kb_device_pic";
// The index is the layer number: 0 is the normal layer, 1 the Fn layer; showLayer and keyNotify
// both rely on this order.
constexpr char kLayerButtons[2][10] = {"btn_FnEn0", "btn_FnEn1"};

// Only controls with these prefixes become key buttons; placeKeys skips every other control of the
// layout description.
bool isKeyButtonName(const QString& name) {
  return name.startsWith(QLatin1String("btn_KBKey_")) || name.startsWith(QLatin1String("btn_KB_Scr"));
}

// Style-sheet selectors on dynamic properties are not re-evaluated on their own, so a changed flag
// needs an unpolish and polish; an unchanged flag returns early and avoids restyling every button
// on each refresh.
void setFlag(QWidget& widget, const char* property, bool value) {
  if (widget.property(property).toBool() == value) return;
  widget.setProperty(property, value);
  widget.style()->unpolish(&widget);
  widget.style()->polish(&widget);
}

}  // namespace

// Without a session, or for a button that is not a scroll control, the button name itself is the
// record name.
std::string KeyboardPage::recordName(const QString& buttonName) const {
  const std::string name = buttonName.toStdString();
  // The picture names a scroll control once; the records carry the profile's number.
  if (const auto control = keyboard::scrollControlOf(name); control && session_) {
    return keyboard::scrollControlName(*control, session_->model().currentProfile);
  }
  return name;
}

// A failed or partial read is logged but the description is still applied, so whatever controls it
// did yield get placed. A button the skin already has under the same name is reused; otherwise one
// is created under the picture.
void KeyboardPage::placeKeys() {
  auto* picture = child<QWidget>(QLatin1String(kPicture));
  if (!picture) {
    debugLog("keyboard page: the layout has no " + std::string(kPicture));
    return;
  }
  const LayoutDescription layout = readLayoutDescription(deviceFolder_, kKeyLayoutFile);
  if (layout.status != LayoutReadStatus::complete) {
    debugLog("keyboard page: " + deviceFolder_.string() + kKeyLayoutFile + ": " +
             (layout.error.empty() ? std::string("cannot be read") : layout.error));
  }
  // One button per key the description places (the skin draws none of them).
  for (const auto& record : layout.controls) {
    const QString name = QString::fromStdString(record->ctrlName);
    if (!isKeyButtonName(name)) continue;
    auto* button = root_->findChild<QPushButton*>(name);
    // New buttons take no focus, so clicking a key leaves focus where it was; the "keyButton"
    // property lets the style sheet pick them out.
    if (!button) {
      button = qtOwned<QPushButton>(picture);
      button->setObjectName(name);
      button->setFocusPolicy(Qt::NoFocus);
      button->setCursor(Qt::PointingHandCursor);
      button->setProperty("keyButton", true);
    }
    // Inserting replaces an earlier entry for the same name; attach and load clear the map before
    // a fresh placement.
    keyButtons_.insert(name, button);
  }
  applyLayoutDescription(*root_, layout, QString::fromStdString(deviceFolder_.string()));
  services_.window->adopt(*picture);
  LayoutDescription lighting = readLayoutDescription(deviceFolder_, kLightLayoutFile);
  // The lighting description may name a picture this skin does not show.
  if (lighting.container && !root_->findChild<QWidget*>(QString::fromStdString(lighting.container->containName))) {
    lighting.container.reset();
  }
  applyLayoutDescription(*root_, lighting, QString::fromStdString(deviceFolder_.string()));
}

// Codes from kFirstUserMacroCode up name a macro, shown by its text from the macro store, or by
// kMacroNullText without a store. Code 0 means no function. Any other code shows its display name,
// translated through the "Key_" plus name text when one exists, else untranslated.
QString KeyboardPage::functionText(int code, const keyboard::MacroRef& macro) const {
  if (code >= static_cast<int>(kFirstUserMacroCode)) {
    if (!services_.macros) return QString::fromLatin1(macro::kMacroNullText.data(), int(macro::kMacroNullText.size()));
    return QString::fromStdString(macro::macroKeyText(*services_.macros, macro.groupId, macro.macroId));
  }
  if (code == 0) return text("KeyNoFnFunction");
  const QString name = QString::fromStdString(keyDisplayName(functions(), static_cast<KeyCode>(code)));
  const QString translated =
      services_.texts ? languageText(*services_.texts, QStringLiteral("Key_") + name) : QString();
  return translated.isEmpty() ? name : translated;
}

// Needs a session, since it reads the model without checking. Example of the fallback: for
// "btn_KBKey_Esc" the first '_' at index 4 or later is at 9, so the title is "Esc"; a name with no
// such '_' gives -1 and the whole name is kept.
QString KeyboardPage::keyTitle(const std::string& record) const {
  const auto& model = session_->model();
  const auto& keys = model.current().keys;
  const auto it = keys.find(record);
  // Extension keys (a knob) are named by their control: their codes name functions.
  if (it != keys.end() && !keyboard::isScrollControl(record) && !model.extKeys.count(record)) {
    const QString name =
        QString::fromStdString(keyDisplayName(functions(), static_cast<KeyCode>(it->second.defaultCode)));
    if (name != QLatin1String(kUnknownKeyName.data())) return name;
  }
  const QString full = QString::fromStdString(record);
  return full.mid(full.indexOf(QLatin1Char('_'), 4) + 1);
}

// Each key button gets a label only when its function differs from what the picture already shows.
// On the Fn layer any nonzero code counts as a change. On the normal layer a code other than the
// key's default counts, as does any macro, even one whose code equals the default.
void KeyboardPage::showKeys() {
  if (!session_) return;
  const bool fnLayer = session_->editedLayer() == 1;
  const auto& keys = session_->model().current().keys;
  for (auto it = keyButtons_.begin(); it != keyButtons_.end(); ++it) {
    QPushButton* button = it.value();
    if (!button) continue;
    const std::string record = recordName(it.key());
    const auto found = keys.find(record);
    QString label;
    QString tip = keyTitle(record);
    bool changed = false;
    if (found != keys.end()) {
      const auto& key = found->second;
      const int code = fnLayer ? key.fnCode : key.normalCode;
      const auto& macro = fnLayer ? key.fnMacro : key.normalMacro;
      // The picture already shows each key's own legend; a button speaks only for a change.
      changed = fnLayer ? code != 0 : (code != key.defaultCode || code >= static_cast<int>(kFirstUserMacroCode));
      const QString function = functionText(code, macro);
      tip += QStringLiteral("  →  ") + function;
      if (changed) label = function;
    }
    const QFontMetrics metrics(button->font());
    // The label is cut with an ellipsis to the button width less 4 pixels, but never to less than
    // 8 pixels, so a button not yet sized still shows a few characters.
    button->setText(metrics.elidedText(label, Qt::ElideRight, std::max(8, button->width() - 4)));
    button->setToolTip(tip);
    setFlag(*button, "remapped", changed);
    setFlag(*button, "fnLayer", fnLayer);
    // keyPopup_ is a QPointer and turns null once the popup is deleted, so the highlight lasts
    // only while a popup is open.
    setFlag(*button, "keySelected", it.key() == selectedKey_ && keyPopup_);
  }
}

void KeyboardPage::showLayer() {
  // Without a session the normal layer's button is shown checked.
  const int layer = session_ ? session_->editedLayer() : 0;
  for (int i = 0; i < 2; ++i) {
    if (auto* button = child<QAbstractButton>(QLatin1String(kLayerButtons[i]))) button->setChecked(i == layer);
  }
}

// Called only when notify has a session. A layer switch redraws the page even when storing the
// layer failed, and the failure is only logged. Returning false leaves the click to lightingNotify
// and profileNotify.
bool KeyboardPage::keyNotify(const Notification& n) {
  if (n.type != notify::click) return false;
  const QString& name = n.senderName;
  for (int layer = 0; layer < 2; ++layer) {
    if (name != QLatin1String(kLayerButtons[layer])) continue;
    if (!session_->setEditedLayer(layer)) debugLog("keyboard page: the edited layer could not be stored");
    showLayer();
    showKeys();
    return true;
  }
  if (keyButtons_.contains(name)) {
    openKeyPopup(name);
    return true;
  }
  return false;
}

// The loader is set only by load(), so no popup opens before the layout has been loaded.
void KeyboardPage::openKeyPopup(const QString& buttonName) {
  if (!loader_ || !services_.window) return;
  const std::string record = recordName(buttonName);
  const auto& keys = session_->model().current().keys;
  const auto found = keys.find(record);
  if (found == keys.end()) {
    debugLog("keyboard page: profile " + std::to_string(session_->model().currentProfile) + " has no key " + record);
    return;
  }
  // Only one key popup exists at a time; the previous one is closed before the new one is built.
  if (keyPopup_) keyPopup_->close();
  const bool fnLayer = session_->editedLayer() == 1;
  const auto& key = found->second;
  const auto& macro = fnLayer ? key.fnMacro : key.normalMacro;
  const int code = fnLayer ? key.fnCode : key.normalCode;

  KeyPopupContent content;
  content.keyName = keyTitle(record);
  content.layerName = text(fnLayer ? "FnLayer" : "NormalLayer");
  content.currentCode = static_cast<KeyCode>(code);
  content.currentText = functionText(code, macro);
  // Macro ids are passed only for a macro code, so the popup marks a current macro only when the
  // key really holds one.
  if (code >= static_cast<int>(kFirstUserMacroCode)) {
    content.currentGroupId = macro.groupId;
    content.currentMacroId = macro.macroId;
  }
  content.lists = popupLists();
  // Hidden groups, and hidden macros in visible groups, are never offered.
  if (services_.macros) {
    for (const auto& group : services_.macros->groups()) {
      if (group.hidden) continue;
      for (const auto& each : group.macros) {
        if (each.hidden) continue;
        content.macros.push_back(
            {group.guid, each.guid, QString::fromStdU16String(group.name), QString::fromStdU16String(each.name)});
      }
    }
  }

  auto* popup = qtOwned<KeyPopupWindow>(services_.window->hub(), services_.window);
  QString error;
  // Without language texts the popup is not opened, and it is deleted here because no close
  // handler has been set yet.
  if (!services_.texts || !popup->open(*loader_, *services_.texts, content, &error)) {
    debugLog(("keyboard page: " + error).toStdString());
    delete popup;
    return;
  }
  // Only the button name is captured; takeKeyChoice maps it to its record again when the choice
  // arrives, so a scroll control resolves to the profile current at that moment.
  popup->setOnChoice([this, buttonName](const KeyPopupChoice& choice) { takeKeyChoice(buttonName, choice); });
  // Redrawing after the close clears the selection highlight, since keyPopup_ goes null once the
  // popup is deleted.
  popup->setOnClosed([this, popup] {
    popup->deleteLater();
    showKeys();
  });
  keyPopup_ = popup;
  selectedKey_ = buttonName;
  showKeys();
  popup->show();
  // The popup is centred on the main window using its own rect after it has been shown.
  popup->move(services_.window->geometry().center() - popup->rect().center());
}

void KeyboardPage::takeKeyChoice(const QString& buttonName, const KeyPopupChoice& choice) {
  if (!session_) return;
  const std::string record = recordName(buttonName);
  bool assigned = false;
  switch (choice.kind) {
    case KeyPopupChoice::Kind::Function:
      assigned = session_->assignFunction(record, static_cast<int>(choice.code));
      break;
    case KeyPopupChoice::Kind::Macro:
      assigned = session_->assignMacro(record, choice.groupId, choice.macroId);
      break;
    // The factory code for the edited layer is used, unless it is a macro or, on the normal layer,
    // the key is missing from the factory profile. Then the Fn layer gets 0 and the normal layer
    // gets the key's current default code, or 0 when the key is absent. Example: an Fn-layer key
    // missing from the factory profile gets code 0.
    case KeyPopupChoice::Kind::Default: {
      // What the factory configuration gives this key on the edited layer.
      const auto& model = session_->model();
      const auto& factory = model.factory[keyboard::validProfile(model.currentProfile)].keys;
      const auto found = factory.find(record);
      const bool fnLayer = session_->editedLayer() == 1;
      int code = 0;
      if (found != factory.end()) code = fnLayer ? found->second.fnCode : found->second.normalCode;
      if (code >= static_cast<int>(kFirstUserMacroCode) || (found == factory.end() && !fnLayer)) {
        const auto& keys = model.current().keys;
        const auto current = keys.find(record);
        code = fnLayer || current == keys.end() ? 0 : current->second.defaultCode;
      }
      assigned = session_->assignFunction(record, code);
      break;
    }
  }
  // A refused choice is only logged; the keys are redrawn either way so the buttons show what the
  // model really holds.
  if (!assigned) debugLog("keyboard page: the choice for " + record + " was not taken");
  showKeys();
}

}  // namespace qel::ui
