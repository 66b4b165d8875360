// The macro file "res/MacroDock/MacroData/macroConfig.json" as the macro store
// loads it, and macro group files "*.Macro.Config"; every macro that loads is
// listed as the macro page shows it and turned into its device image.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "macro/macro_event_text.h"
#include "macro/macro_group_file.h"
#include "macro/macro_image.h"
#include "macro/macro_store.h"

namespace {

using namespace qel::macro;

void useMacro(const MacroRecord& record) {
  const std::size_t count = std::min<std::size_t>(record.data.num, kMaxEvents);
  for (std::size_t i = 0; i < count; ++i) {
    describeEvent(record.data.event(i), [](std::uint8_t usage) { return std::to_string(usage); });
  }
  BuildDeviceImage(record.data);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = qel::fuzz::asText(data, size);
  qel::fuzz::writeScratch("res/MacroDock/MacroData/macroConfig.json", bytes);
  MacroStore store(qel::fuzz::scratchDir());
  store.Load();
  for (const auto& group : store.groups()) {
    store.UniqueGroupName(group.name);
    for (const auto& record : group.macros) useMacro(record);
  }
  if (!store.groups().empty()) {
    store.UniqueMacroName(0, u"Macro");
    store.groupObject(0);
  }
  // What was read is written back and must read back the same. Beyond the 500 event
  // slots every macro is written with, it grows by no more than a small multiple.
  if (store.SaveFile()) {
    std::size_t macros = 0;
    for (const auto& group : store.groups()) macros += group.macros.size();
    const auto written = std::filesystem::file_size(store.macroFile());
    if (written > 64 * size + 128 * 1024 * (macros + 1)) __builtin_trap();
    MacroStore again(qel::fuzz::scratchDir());
    again.Load();
    if (again.groups() != store.groups()) __builtin_trap();
  }
  // Damaged inputs are kept aside; one copy per input would fill the scratch folder.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(store.macroFile().parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() == ".unreadable") std::filesystem::remove(it->path(), ec);
  }

  const auto groupFile = qel::fuzz::writeScratch("input.Macro.Config", bytes);
  if (auto group = readGroupFile(groupFile)) {
    exportForm(*group).dump(4);
    ReadProblems problems;
    const MacroGroup read = readGroup(*group, "group", problems);
    for (const auto& record : read.macros) useMacro(record);
  }
  return 0;
}
