#pragma once
// Where the catalogue files live below the program folder, and the secrets and
// limits used to read them. The program takes the secrets from its settings; the
// defaults are the ones the shipped files are made with.
//
// Every path below is relative to the program folder. Device folders ("DevFolder")
// and button images ("NormalImage", ...) in the catalogue are relative to "res/".

#include <cstddef>
#include <string>

namespace qel {

inline constexpr const char* kCatalogueFolder = "res/Home/Icons";  // the archive's extraction folder
inline constexpr const char* kCatalogueArchive = "res/Home/Icons/Ndevice.zip";
inline constexpr const char* kCatalogueJson = "res/Home/Icons/Ndevice.json";
inline constexpr const char* kCatalogueJsonName = "Ndevice.json";
inline constexpr const char* kUnzipDiagnostics = "res/file_error.txt";
inline constexpr const char* kBleList = "res/Home/Icons/ble.json";

struct CatalogueOptions {
  std::string zipPassword = "Wd5NqT8xLm2RjV0kY";
  std::string blePassPhrase = "Qa71LpX0zR4tNw8bYc3K";
  // Extraction stops at these sizes (decompressed bytes actually produced), so a
  // crafted archive cannot fill the disk.
  std::size_t maxEntryBytes = 4u * 1024u * 1024u;
  std::size_t maxArchiveBytes = 16u * 1024u * 1024u;
  // The shipped archive holds the catalogue alone; an archive of thousands of
  // entries is refused before anything is extracted.
  std::size_t maxArchiveEntries = 64;
};

}  // namespace qel
