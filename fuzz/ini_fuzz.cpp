// Profile (INI) files: the settings file "Set.ini", the key matrix "KBconfig.ini",
// the colour picker's "PopColor.ini", and the profile layer underneath them all,
// with its buffer cutting at small and usual sizes and its line-keeping edits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "fuzz_support.h"
#include "keyboard/key_matrix.h"
#include "mouse/colour_file.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "update/update_settings.h"

namespace {

namespace fs = std::filesystem;

void readEverySetting(const fs::path& file) {
  const qel::AppSettings settings(file);
  settings.mutexName();
  settings.resPath();
  settings.preResPath1();
  settings.preResPath2();
  settings.resourceFolderText();
  settings.automaticallyOpenEn();
  settings.automaticallyHideEn();
  settings.softName();
  settings.language();
  settings.dpiPopEn();
  settings.overallLightControlEn();
  settings.sleepTime();
  settings.pdTime();
  settings.onlyOnePageVersion();
  settings.savePowerSelect();
  settings.lodHeight();
  settings.straightLineCorrectEn();
  settings.rippleCtrlEn();
  settings.linkAddress("link_Home");
  settings.resetValues();
  settings.closeOption();
  settings.remind();
  settings.publicLed();
  settings.virtualBusFolder();
  settings.sendDelayMs();
  settings.pollDelayMs();
  settings.zipPassword();
  settings.blePassPhrase();
  settings.startsHidden("-silent");
  const auto update = qel::update::readUpdateSettings(file);
  qel::update::isOpenableAddress(update.documentUrl);
  qel::update::isWebAddress(update.onlineCheckUrl);
}

// The classic functions into buffers of exactly the given size, so that a unit
// written past the end is caught: the lists at every size, single values at a
// cutting and a usual size.
void readRaw(const qel::ini::ProfileDocument& document, const fs::path& file) {
  for (const std::uint32_t size : {0u, 1u, 2u, 3u, 7u, 260u}) {
    const auto buffer = std::make_unique<char16_t[]>(size);
    qel::ini::getPrivateProfileSectionNames(buffer.get(), size, file);
    int sections = 0;
    for (const auto& section : document.sections()) {
      if (++sections > 3) break;
      const std::u16string name(section.name);
      qel::ini::getPrivateProfileSection(name.c_str(), buffer.get(), size, file);
      qel::ini::getPrivateProfileString(name.c_str(), nullptr, u"", buffer.get(), size, file);
    }
  }
  for (const std::uint32_t size : {3u, 260u}) {
    const auto buffer = std::make_unique<char16_t[]>(size);
    int keys = 0;
    for (const auto& section : document.sections()) {
      const std::u16string name(section.name);
      for (const auto index : section.entries) {
        if (++keys > 6) break;
        const std::u16string key(document.lines()[index].name);
        qel::ini::getPrivateProfileString(name.c_str(), key.c_str(), u"default", buffer.get(), size, file);
        if (size == 3) qel::ini::getPrivateProfileInt(name.c_str(), key.c_str(), -1, file);
      }
    }
  }
}

// Edits in memory: every section and key found is changed, removed, and the
// result written out and read again.
void edit(qel::ini::ProfileDocument document) {
  std::vector<std::pair<std::u16string, std::u16string>> names;
  for (const auto& section : document.sections()) {
    for (const auto index : section.entries) names.emplace_back(section.name, document.lines()[index].name);
    if (names.size() > 16) break;
  }
  for (const auto& [section, key] : names) document.setValue(section, key, u"v=1");
  document.setValue(u"New", u"Key", u"value");
  for (std::size_t i = 0; i < names.size(); i += 2) document.removeKey(names[i].first, names[i].second);
  if (!names.empty()) document.removeSection(names.front().first);
  qel::ini::ProfileDocument::parse(document.serialize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = qel::fuzz::asText(data, size);
  const auto file = qel::fuzz::writeScratch("device/Config/KBconfig.ini", bytes);
  const auto document = qel::ini::ProfileDocument::parse(bytes);

  // Each reader reads the file afresh for every key, so the file's own sections choose
  // which run: the 160 reads of a key matrix would halve the fuzzer's pace.
  readEverySetting(file);
  if (document.findSection(u"KBconfig")) qel::keyboard::readKeyMatrix(qel::fuzz::scratchDir() / "device");
  if (document.findSection(u"Default") || document.findSection(u"SelfDefine")) qel::mouse::readColourFile(file);
  readRaw(document, file);
  edit(document);
  return 0;
}
