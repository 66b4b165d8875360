#pragma once
// The files of a keyboard's device folder. Their names are matched without regard
// to case ("/Config/KBconfig.ini" and "/Config/KBConfig.ini" are one file), as the
// configuration folders were made on a platform that ignores case.

#include <filesystem>
#include <string>
#include <string_view>

namespace qel::keyboard {

inline constexpr std::string_view kMatrixFile = "KBConfig.ini";
inline constexpr std::string_view kMatrixBackupFile = "KBConfig_back.ini";
inline constexpr std::string_view kWorkingConfigFile = "KBConfig.json";
inline constexpr std::string_view kFactoryConfigFile = "ResetKBconfig.json";
// Keyboard configuration files are small; anything larger is refused.
inline constexpr std::size_t kMaxConfigBytes = 8u * 1024u * 1024u;

// deviceFolder/Config/<name>: the existing file whose name matches without regard to
// case, else the path with the name as given (for a file about to be created).
std::filesystem::path configFile(const std::filesystem::path& deviceFolder, std::string_view name);

// "Profile%d.json" of added profile i.
std::filesystem::path addedProfileFile(const std::filesystem::path& deviceFolder, int index);

}  // namespace qel::keyboard
