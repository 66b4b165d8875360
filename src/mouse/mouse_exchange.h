#pragma once
// Export, import and reset of a mouse's working file. The dialogs belong to the
// page; these take the chosen paths.
//
// An import replaces the working file only after the chosen file has parsed, names
// the connected model (ignoring case) and reads as a complete configuration, so a
// damaged or foreign file can never destroy the working configuration.

#include <filesystem>
#include <string>
#include <string_view>

namespace qel::mouse {

// The language text the page shows when an exchange file is refused.
inline constexpr std::string_view kImportErrorMessage = "ImportErr";
// The file dialogs' filter and default extension.
inline constexpr std::string_view kExchangeFilterName = "Config Flie(*.Mouse.Config)";
inline constexpr std::string_view kExchangeFilterPattern = "*.Mouse.Config";
inline constexpr std::string_view kExchangeDefaultExtension = "Config";

struct ExchangeResult {
  bool ok = false;
  std::string messageKey;  // the language text to show when refused (empty when none)
  std::string error;       // for the debug output

  explicit operator bool() const { return ok; }
};

// Writes the working file with "MouseName" (the UTF-16 code units of modelName,
// given as UTF-8) to target. The working file is not changed.
ExchangeResult exportMouseConfig(const std::filesystem::path& deviceFolder, std::string_view modelName,
                                 const std::filesystem::path& target);

// Checks source and copies it over the working file. Refused with "ImportErr" when
// it cannot be read or parsed, has no "MouseName" (or one that is not a list of
// UTF-16 code units), names another model, or does not read as a configuration.
ExchangeResult importMouseConfig(const std::filesystem::path& deviceFolder, std::string_view modelName,
                                 const std::filesystem::path& source);

// Copies the factory file over the working file.
ExchangeResult resetMouseConfigFile(const std::filesystem::path& deviceFolder);

}  // namespace qel::mouse
