/*
 * Reads one key's 32-bit numbers from a text registry hive in the editor's export format.
 * OpenLocalMachine reads the file that HivePath names, up to kHiveFileLimit bytes, and passes the
 * bytes to OpenInHiveFile. That function decodes them to wide text, keeps the trimmed lines that
 * are not empty or comments, and requires the first of them to be a header. It then applies the
 * value lines of every section whose folded path equals the wanted key. Names are stored folded,
 * and ReadNumber folds its argument the same way.
 */
#include "platform/registry.h"

#include <cstdlib>
#include <vector>

#include "platform/ascii.h"
#include "platform/file.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr std::wstring_view kLocalMachinePrefix = L"HKEY_LOCAL_MACHINE\\";
constexpr std::wstring_view kHeaders[] = {L"Windows Registry Editor Version 5.00", L"REGEDIT4"};
constexpr std::wstring_view kDwordTag = L"dword:";
// Eight hex digits fill exactly 32 bits, so ParseDword's shifts cannot overflow.
constexpr std::size_t kDwordDigits = 8;
// A hive holding a few switches is a few hundred bytes; anything beyond this is not one.
constexpr std::size_t kHiveFileLimit = 1024 * 1024;

// Registry names ignore the case of ASCII letters.
std::wstring Fold(std::wstring_view name) { return platform::Lowered(name); }

bool StartsWith(std::wstring_view s, std::wstring_view prefix) {
  // substr clamps to the string's length, so a prefix longer than `s` compares unequal instead of
  // throwing.
  return s.substr(0, prefix.size()) == prefix;
}

// The trimmed lines of the text, empty ones and comments left out.
std::vector<std::wstring_view> Lines(std::wstring_view text) {
  std::vector<std::wstring_view> lines;
  while (!text.empty()) {
    const auto end = text.find(L'\n');
    const std::wstring_view line = platform::Trim(text.substr(0, end));
    // When no newline remains, `end` is npos, and the whole remaining text is consumed as the last
    // line.
    text.remove_prefix(end == std::wstring_view::npos ? text.size() : end + 1);
    // The test runs after trimming, so an indented ";" line is also a comment.
    if (!line.empty() && line.front() != L';') lines.push_back(line);
  }
  return lines;
}

// One to eight hexadecimal digits, the whole of `digits`.
std::optional<std::uint32_t> ParseDword(std::wstring_view digits) {
  if (digits.empty() || digits.size() > kDwordDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (wchar_t c : digits) {
    const auto digit = platform::HexDigitValue(c);
    if (!digit) return std::nullopt;
    // Example: "2A" gives 0, then 2, then 0x2A = 42. Nine digits were already rejected by the size
    // check.
    value = (value << 4) | *digit;
  }
  return value;
}

// "Name"=dword:0000002A, spaces allowed around "=".
void ApplyValueLine(std::wstring_view line, std::map<std::wstring, std::uint32_t>& numbers) {
  // The search starts at 1 to skip the opening quote, so a name cannot contain a quote. Lines
  // never yields an empty line, so front() is safe.
  const auto close = line.find(L'"', 1);
  if (line.front() != L'"' || close == std::wstring_view::npos) return;
  const std::wstring_view name = line.substr(1, close - 1);
  std::wstring_view rest = platform::Trim(line.substr(close + 1));
  if (rest.empty() || rest.front() != L'=') return;
  rest = platform::Trim(rest.substr(1));
  // Only the tag-length prefix is folded, so "DWORD:" is accepted too.
  if (!StartsWith(Fold(rest.substr(0, kDwordTag.size())), kDwordTag)) return;
  if (const auto number = ParseDword(platform::Trim(rest.substr(kDwordTag.size())))) {
    // A later line for the same name overwrites an earlier one. A line whose digits do not parse
    // leaves any earlier value in place.
    numbers[Fold(name)] = *number;
  }
}

bool IsHeader(std::wstring_view line) {
  for (std::wstring_view header : kHeaders) {
    if (line == header) return true;
  }
  return false;
}

// The folded key path of a "[...]" line; empty without its "]".
std::wstring SectionKey(std::wstring_view line) {
  // rfind takes the last ']'. The line starts with '[', so `close` is at least 1.
  const auto close = line.rfind(L']');
  if (close == std::wstring_view::npos) return {};
  return Fold(platform::Trim(line.substr(1, close - 1)));
}

}  // namespace

std::string HivePath() {
  const char* path = std::getenv(kHivePathVariable);
  // A variable that is set but empty counts as unset.
  return path && *path ? path : kDefaultHivePath;
}

std::optional<RegistryKey> RegistryKey::OpenLocalMachine(std::wstring_view subkey) {
  const auto bytes = platform::ReadSmallFile(HivePath(), kHiveFileLimit);
  if (!bytes) return std::nullopt;
  return OpenInHiveFile(*bytes, subkey);
}

std::optional<RegistryKey> RegistryKey::OpenInHiveFile(std::string_view fileBytes, std::wstring_view subkey) {
  const std::wstring text = platform::Utf8ToWide(fileBytes);
  const std::vector<std::wstring_view> lines = Lines(text);
  if (lines.empty() || !IsHeader(lines.front())) return std::nullopt;

  const std::wstring wanted = Fold(std::wstring(kLocalMachinePrefix).append(subkey));
  // The trailing backslash keeps a sibling such as "...\Product2" from counting as a subkey of
  // "...\Product".
  const std::wstring descendantPrefix = wanted + L"\\";
  RegistryKey key;
  bool exists = false;  // a section of the key itself or of one of its subkeys
  bool inKey = false;
  for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
    // A key that appears in several sections takes the values of all of them, in file order.
    if (line->front() == L'[') {
      const std::wstring section = SectionKey(*line);
      // A section line with no ']' yields an empty path, so nothing matches it and the lines below
      // it are skipped.
      inKey = section == wanted;
      exists = exists || inKey || StartsWith(section, descendantPrefix);
    } else if (inKey) {
      ApplyValueLine(*line, key.numbers_);
    }
  }
  // A key that has a section but no value lines is returned empty, not absent.
  if (!exists) return std::nullopt;
  return key;
}

std::optional<std::uint32_t> RegistryKey::ReadNumber(std::wstring_view name) const {
  const auto found = numbers_.find(Fold(name));
  if (found == numbers_.end()) return std::nullopt;
  return found->second;
}

}  // namespace platform
