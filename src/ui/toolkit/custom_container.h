#pragma once
// A plain container that a skin fills from another layout file: its "source"
// property names that layout (for example "KBKey.xml") and the layout loader
// builds it inside, so pages can be split over several files.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <memory>

namespace qel::ui {

class CustomContainer : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString source READ source WRITE setSource)

 public:
  explicit CustomContainer(QWidget* parent = nullptr);

  QString source() const { return source_; }
  void setSource(const QString& layoutName) { source_ = layoutName; }

  QWidget* content() const { return content_; }
  // Replaces the content. The old content leaves the container now and is deleted
  // once control is back in the event loop, since the replacement may be caused by
  // one of its own controls.
  void setContent(std::unique_ptr<QWidget> content);

 private:
  QString source_;
  QPointer<QWidget> content_;  // owned by this container as its Qt child
};

}  // namespace qel::ui
