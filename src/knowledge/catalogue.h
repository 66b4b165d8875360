#pragma once
// The catalogue of supported devices, loaded at start from the password-protected
// "res/Home/Icons/Ndevice.zip" below the program folder.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "knowledge/catalogue_options.h"
#include "knowledge/device_entry.h"

namespace qel {

// Looks for an entry's device among the machine's interfaces. Returns the value for
// the entry's "present" field (non-zero = present) and may fill its runtime fields.
class PresenceScanner {
 public:
  virtual ~PresenceScanner() = default;
  virtual int scan(DeviceEntry& entry) = 0;
  // Sets every entry's "present" field, as scan() would one by one. A scanner whose
  // look at the machine is costly looks once for all of them.
  virtual void scanAll(std::span<DeviceEntry> entries) {
    for (auto& entry : entries) entry.present = scan(entry);
  }
};

// Reports every entry absent: for tools and for tests that do not need devices.
class NullPresenceScanner final : public PresenceScanner {
 public:
  int scan(DeviceEntry&) override { return 0; }
};

struct Catalogue {
  std::vector<DeviceEntry> entries;   // in file order: first the cable device, then its receiver
  std::vector<std::string> problems;  // every failure and skipped member, as in the debug output
};

// Extracts the archive's "Ndevice.json" into "res/Home/Icons/" (no other item is
// written), builds an entry per device object, writes the extraction diagnostics to
// "res/file_error.txt", then runs the scanner over every entry. Afterwards
// "res/Home/Icons/Ndevice.json" is this start's extraction, or absent: a copy from an
// earlier start is never read. A missing or unreadable archive, or one of more than
// maxArchiveEntries items, gives an empty catalogue; a catalogue larger than the size
// limits is refused, and so is an entry whose folder or pictures would lead out of
// "res/". Never throws for bad input.
Catalogue LoadCatalogue(const std::filesystem::path& programFolder, PresenceScanner& scanner,
                        const CatalogueOptions& options = {});

// The folder of an entry's device model: "res/" + DevFolder below the program folder.
std::filesystem::path deviceFolderPath(const std::filesystem::path& programFolder, const DeviceEntry& entry);

}  // namespace qel
