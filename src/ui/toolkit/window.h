#pragma once
// The base of every window and popup: its content comes from a skin layout, its
// controls' notifications reach notify(), and, when it is given the message hub,
// the program's messages and its timers reach handleMessage() and handleTimer().
// Pages are parts of a window: they get their notifications from it.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "messaging/message_hub.h"
#include "ui/toolkit/layout_loader.h"
#include "ui/toolkit/notification.h"
#include "ui/toolkit/notify_adapter.h"
#include "ui/toolkit/option_groups.h"

class QMenu;

namespace qel::ui {

class QtMessageHub;

class Window : public QWidget, public MessageHandler {
 public:
  // hub may be null for a window that takes no messages; it must outlive the window.
  explicit Window(QtMessageHub* hub = nullptr, QWidget* parent = nullptr);
  ~Window() override;

  // Replaces the window's content with the layout; takes the layout's name, title
  // and size. On failure nothing changes and the error names the file.
  bool loadLayout(const LayoutLoader& loader, const QString& layoutName, QString* error = nullptr);
  bool loadLayout(const LayoutLoader& loader, const QString& layoutName, const LayoutLoadOptions& options,
                  QString* error = nullptr);
  // Fills a container of this window with a layout (a page), replacing what was in it.
  QWidget* loadInto(QWidget& container, const LayoutLoader& loader, const QString& layoutName,
                    QString* error = nullptr);
  // A part built from a layout for this window (a list element, say): its controls
  // already notify this window and its options join this window's groups.
  std::unique_ptr<QWidget> createPart(const LayoutLoader& loader, const QString& layoutName, QString* error = nullptr);
  // Takes controls added by code: notifications and option groups.
  void adopt(QWidget& part);

  // Shows a popup menu from a layout whose top widget is a QMenu; its actions
  // notify "itemclick" under their names. False when the layout fails.
  bool popupMenu(const LayoutLoader& loader, const QString& layoutName, const QPoint& globalPosition);

  // The control of that name and type, or null (with a debug line).
  template <class Control = QWidget>
  Control* control(const QString& name) const {
    auto* found = findChild<Control*>(name);
    if (!found) logMissingControl(name, Control::staticMetaObject.className());
    return found;
  }

  OptionGroups& optionGroups() { return options_; }
  const OptionGroups& optionGroups() const { return options_; }
  NotifyAdapter& notifications() { return *adapter_; }

  WindowId windowId() const { return id_; }
  QtMessageHub* hub() const { return hub_; }

  // Notifications of this window's controls, on the UI thread.
  virtual void notify(const Notification& notification);
  std::int64_t handleMessage(const WindowMessage& message) override;
  void handleTimer(int timerId) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void logMissingControl(const QString& name, const char* className) const;

  QtMessageHub* hub_;
  WindowId id_ = kNoWindow;
  std::unique_ptr<NotifyAdapter> adapter_;
  OptionGroups options_;
  QPointer<QWidget> content_;  // Qt child of this window
  bool initNotified_ = false;
};

}  // namespace qel::ui
