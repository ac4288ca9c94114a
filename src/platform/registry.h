// The local-machine registry hive, kept as a text file in the registry editor's
// export format (".reg"), UTF-8: a header line ("Windows Registry Editor Version
// 5.00" or "REGEDIT4"), one "[HKEY_LOCAL_MACHINE\...]" section per key and one
// "Name"=dword:hex line per number; lines starting with ";" are comments, and
// lines of any other form are skipped, as the editor skips what it cannot read.
// The file is named by PYUPLOADER_REGISTRY, else kDefaultHivePath. Key and value
// names compare case-insensitively (ASCII letters), as in the registry.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char kHivePathVariable[] = "PYUPLOADER_REGISTRY";
inline constexpr char kDefaultHivePath[] = "/etc/pyuploader/registry.reg";

// The numbers of one key, read once when the key is opened.
class RegistryKey {
 public:
  // Opens `subkey` (e.g. L"SOFTWARE\\Maker\\Product") of the local-machine hive.
  // Empty when the hive file cannot be read or holds no such key (neither a
  // section of its own nor one of a subkey). Only a regular file of at most
  // 1 MiB is read; anything else cannot be.
  static std::optional<RegistryKey> OpenLocalMachine(std::wstring_view subkey);

  // The same, from the bytes of a hive file.
  static std::optional<RegistryKey> OpenInHiveFile(std::string_view fileBytes, std::wstring_view subkey);

  // The value's number; empty when there is no such value.
  std::optional<std::uint32_t> ReadNumber(std::wstring_view name) const;

 private:
  std::map<std::wstring, std::uint32_t> numbers_;  // by folded name
};

// The hive file in use: PYUPLOADER_REGISTRY when set and not empty, else the default.
std::string HivePath();

}  // namespace platform
