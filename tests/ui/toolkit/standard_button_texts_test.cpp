// The standard buttons of message boxes speak the program's language, and a box that is
// open when the language changes follows it.

#include "ui/toolkit/standard_button_texts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

#include "support/temp_dir.h"

namespace qel::ui {
namespace {

QStringList buttonWords(const QMessageBox& box) {
  QStringList words;
  for (auto button : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No}) {
    words << box.button(button)->text();
  }
  return words;
}

TEST(StandardButtonTexts, BoxesTakeTheLanguagesWordsAndFollowAChange) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  const QStringList qtsOwn = buttonWords(box);
  {
    StandardButtonTexts words;
    words.setTexts(LanguageTexts::load(test::sourceDir(), 4));  // German
    QCoreApplication::processEvents();                          // the widgets hear of the change through the event loop
    QMessageBox later(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                      QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(buttonWords(later), (QStringList{"OK", "Abbrechen", "Ja", "Nein"}));
    EXPECT_EQ(buttonWords(box), buttonWords(later)) << "a box made before is re-worded too";
    words.setTexts(LanguageTexts::load(test::sourceDir(), 0));  // Chinese
    QCoreApplication::processEvents();
    EXPECT_EQ(buttonWords(later), (QStringList{"确定", "取消", "是", "否"}));
  }
  // Without it Qt's own words come back.
  QCoreApplication::processEvents();
  QMessageBox after(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(buttonWords(after), qtsOwn);
}

}  // namespace
}  // namespace qel::ui
