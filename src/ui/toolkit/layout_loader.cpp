#include "ui/toolkit/layout_loader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUiLoader>
#include <QXmlStreamReader>
#include <optional>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "ui/toolkit/animated_tab_layout.h"
#include "ui/toolkit/busy_indicator.h"
#include "ui/toolkit/color_palette.h"
#include "ui/toolkit/combo_box.h"
#include "ui/toolkit/custom_container.h"
#include "ui/toolkit/style_sheet_paths.h"

namespace qel::ui {
namespace {

constexpr std::size_t kMaxLayoutBytes = 8u * 1024u * 1024u;
constexpr int kMaxNesting = 8;

// QUiLoader's constructor loads every designer plugin under the library paths at once,
// and one of them pulls in QtQuick. Layouts use only stock widgets and ours: the loader
// is made while the paths are empty, and they are given back right after.
class WithoutLibraryPaths {
 protected:
  WithoutLibraryPaths() : saved_(QCoreApplication::libraryPaths()) { QCoreApplication::setLibraryPaths({}); }
  void restoreLibraryPaths() const { QCoreApplication::setLibraryPaths(saved_); }

 private:
  QStringList saved_;
};

// QUiLoader's creation callback: the program's controls first, then Qt's.
class SkinUiLoader final : private WithoutLibraryPaths, public QUiLoader {
 public:
  explicit SkinUiLoader(const QHash<QString, LayoutLoader::ControlFactory>& factories) : factories_(factories) {
    restoreLibraryPaths();
    clearPluginPaths();
  }

  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    if (const auto it = factories_.find(className); it != factories_.end()) {
      std::unique_ptr<QWidget> control = (*it)();
      if (!control) {
        failures_ << QStringLiteral("the control '%1' of class '%2' could not be made").arg(name, className);
        return nullptr;
      }
      control->setParent(parent);
      control->setObjectName(name);
      return control.release();  // owned by parent, or by the caller of load() for the root
    }
    QWidget* control = QUiLoader::createWidget(className, parent, name);
    if (!control) failures_ << QStringLiteral("unknown control class '%1' (control '%2')").arg(className, name);
    return control;
  }

  const QStringList& failures() const { return failures_; }

 private:
  const QHash<QString, LayoutLoader::ControlFactory>& factories_;
  QStringList failures_;
};

// The top widget's own "styleSheet" property, cut out of the markup. Designer writes a
// widget's properties before its layout and children, so the first styleSheet property
// before any nested widget or layout is the top widget's.
std::optional<QString> takeTopStyleSheet(QByteArray& markup) {
  const qsizetype top = markup.indexOf("<widget");
  if (top < 0) return std::nullopt;
  const qsizetype property = markup.indexOf(R"(<property name="styleSheet")", top + 1);
  if (property < 0) return std::nullopt;
  for (const char* nested : {"<widget", "<layout"}) {
    const qsizetype at = markup.indexOf(nested, top + 1);
    if (at >= 0 && at < property) return std::nullopt;
  }
  static const QByteArray close("</property>");
  const qsizetype end = markup.indexOf(close, property);
  if (end < 0) return std::nullopt;
  QXmlStreamReader reader(markup.mid(property, end + close.size() - property));
  QString text;
  while (reader.readNextStartElement()) {
    if (reader.name() == QLatin1String("string")) {
      text = reader.readElementText();
      break;
    }
  }
  if (reader.hasError() && text.isEmpty()) return std::nullopt;
  markup.remove(property, end + close.size() - property);
  return text;
}

template <class Control>
LayoutLoader::ControlFactory factoryOf() {
  return [] { return std::make_unique<Control>(); };
}

}  // namespace

LayoutLoader::LayoutLoader(QString skinFolder) : skinFolder_(std::move(skinFolder)) {
  factories_.insert(QStringLiteral("AnimatedTabLayout"), factoryOf<AnimatedTabLayout>());
  factories_.insert(QStringLiteral("CustomContainer"), factoryOf<CustomContainer>());
  factories_.insert(QStringLiteral("BusyIndicator"), factoryOf<BusyIndicator>());
  factories_.insert(QStringLiteral("ColorPalette"), factoryOf<ColorPalette>());
  factories_.insert(QStringLiteral("ComboBox"), factoryOf<ComboBox>());
  factories_.insert(QStringLiteral("QComboBox"), factoryOf<ComboBox>());
}

QString LayoutLoader::fileNameFor(const QString& layoutName) {
  static const QLatin1String xml(".xml");
  if (layoutName.endsWith(xml, Qt::CaseInsensitive)) return layoutName.chopped(xml.size()) + QLatin1String(".ui");
  return layoutName + QLatin1String(".ui");
}

QString LayoutLoader::pathFor(const QString& layoutName) const {
  return QDir(skinFolder_).filePath(fileNameFor(layoutName));
}

void LayoutLoader::registerControl(const QString& className, ControlFactory factory) {
  factories_.insert(className, std::move(factory));
}

LoadedLayout LayoutLoader::load(const QString& layoutName) const { return load(layoutName, LayoutLoadOptions{}); }

LoadedLayout LayoutLoader::load(const QString& layoutName, const LayoutLoadOptions& options) const {
  LoadedLayout loaded = loadNested(layoutName, 0, options);
  if (!loaded) debugLog(("layout: " + loaded.error).toStdString());
  return loaded;
}

LoadedLayout LayoutLoader::loadNested(const QString& layoutName, int depth, const LayoutLoadOptions& options) const {
  const QString path = pathFor(layoutName);
  auto fail = [&path](const QString& why) { return LoadedLayout{nullptr, QStringLiteral("%1: %2").arg(path, why)}; };
  if (layoutName.isEmpty()) return fail(QStringLiteral("no layout named"));
  if (depth > kMaxNesting) return fail(QStringLiteral("layouts nest too deeply (does a layout contain itself?)"));

  const auto bytes = readFile(path.toStdString(), kMaxLayoutBytes);
  if (!bytes) return fail(QStringLiteral("cannot be read"));
  QByteArray markup = QByteArray::fromStdString(*bytes);
  if (options.takeStyleSheet) {
    if (const auto sheet = takeTopStyleSheet(markup); sheet && !sheet->isEmpty()) options.takeStyleSheet(*sheet);
  }
  QBuffer buffer(&markup);
  buffer.open(QIODevice::ReadOnly);

  SkinUiLoader builder(factories_);
  // Designer writes image paths relative to the layout file.
  builder.setWorkingDirectory(QFileInfo(path).absoluteDir());
  std::unique_ptr<QWidget> root(builder.load(&buffer, options.parent));
  if (!root) {
    const QString why =
        builder.failures().isEmpty() ? builder.errorString() : builder.failures().join(QLatin1String("; "));
    return fail(why.isEmpty() ? QStringLiteral("not a valid layout") : why);
  }
  if (!builder.failures().isEmpty()) return fail(builder.failures().join(QLatin1String("; ")));
  resolveStyleSheetPaths(*root, QFileInfo(path).absoluteDir());

  // Collected first: the layouts filled in bring containers of their own, which their own load fills.
  QList<CustomContainer*> containers = root->findChildren<CustomContainer*>();
  if (auto* self = qobject_cast<CustomContainer*>(root.get())) containers.prepend(self);
  for (CustomContainer* container : containers) {
    if (container->source().isEmpty()) continue;
    // Built in place when the outer layout is: moving it in afterwards would style it again.
    LayoutLoadOptions innerOptions;
    if (options.parent) innerOptions.parent = container;
    LoadedLayout inner = loadNested(container->source(), depth + 1, innerOptions);
    if (!inner) return fail(QStringLiteral("container '%1': %2").arg(container->objectName(), inner.error));
    container->setContent(std::move(inner.root));
  }
  return LoadedLayout{std::move(root), {}};
}

}  // namespace qel::ui
