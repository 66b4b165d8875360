// Language files ("res/Language/lan_*.ini") laid over English, and the list of
// extra fonts "res/Language/ExFont.json"; both get the same bytes.

#include <cstddef>
#include <cstdint>

#include "app/language_file.h"
#include "app/language_fonts.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = qel::fuzz::asText(data, size);
  const auto file = qel::fuzz::writeScratch("res/Language/lan_fr.ini", bytes);
  // Only a file that reads gives texts to look up; a rejected one goes straight to the font list.
  auto chosen = qel::readLanguageFile(file);
  if (chosen) {
    // The read file is passed as both the chosen and the English texts.
    const auto texts = qel::LanguageTexts::fromFiles(chosen, chosen, 3);
    // Every id the file holds is looked up, and then one it may lack.
    for (const auto& [id, text] : chosen->texts) texts.text(id);
    texts.text("MessageTitle");
    texts.windowName();
    texts.fontName();
    texts.controls();
  }
  // The same bytes are written a second time, now as the font list.
  const auto fonts = qel::fuzz::writeScratch("res/Language/ExFont.json", bytes);
  for (const auto& entry : qel::readFontList(fonts)) qel::fontFilePath(qel::fuzz::scratchDir(), entry);
  return 0;
}
