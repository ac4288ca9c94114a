// The readers of foreign text: XML replies, registry hive files, UTF-8 and the
// Windows meaning of format strings. One row per class of input.
#include <gtest/gtest.h>

#include <cstdarg>

#include "platform/ascii.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/wide_format.h"
#include "platform/xml.h"

namespace {

using namespace std::literals;
using Outcome = platform::xml::Lookup::Outcome;

// Each row holds a document, a slash-separated path, the expected outcome and the expected text.
// kFailed comes only from a malformed path, either empty or with an empty step. kAbsent covers
// both a path that matches nothing and a document that does not parse.
TEST(Xml, APathFindsTheFirstMatchingNodeAndTheTextOfItAndItsDescendants) {
  // The rows built with the s suffix keep their inner NUL in the wstring. Parsing stops at that
  // NUL: "<a>x</a>" before it is read whole, while "<a>x" alone is unclosed and gives kAbsent.
  const std::tuple<std::wstring, const char*, Outcome, std::wstring> cases[] = {
      {L"<info><a>1</a><a>2</a></info>", "info/a", Outcome::kFound, L"1"},
      {L"<INFO><a>1</a></INFO>", "info/a", Outcome::kAbsent, L""},  // case-sensitive
      {L"<a><b/><b><c>x</c></b></a>", "a/b/c", Outcome::kFound, L"x"},  // first in document order
      {L"<a><b>x<i>y<!--no-->z</i><![CDATA[<w>]]></b></a>", "a/b", Outcome::kFound, L"xyz<w>"},
      {L"<a>&lt;&amp;&quot;&#228;&#x4E2D;\U0001F600</a>", "a", Outcome::kFound, L"<&\"\u00E4\u4E2D\U0001F600"},
      {L"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", "a", Outcome::kFound, L"&e;"},  // not expanded
      {L"<info><\u540D>v</\u540D></info>", "info/\xE5\x90\x8D", Outcome::kFound, L"v"},
      {L"<a>x</a>\0<b/>"s, "a", Outcome::kFound, L"x"},  // the text ends at its terminator
      {L"<a>x\0</a>"s, "a", Outcome::kAbsent, L""},
      {L"<a><b>x</a>", "a/b", Outcome::kAbsent, L""},
      {L"<a>x</a>", "", Outcome::kFailed, L""},
      {L"<a><b>x</b></a>", "a//b", Outcome::kFailed, L""},
  };
  for (const auto& [text, path, outcome, found] : cases) {
    const platform::xml::Lookup lookup = platform::xml::Document(text).NodeText(path);
    // Comparing outcome and text as one pair prints both on a failure, and the path labels the
    // row.
    EXPECT_EQ((std::pair{lookup.outcome, lookup.text}), (std::pair{outcome, found})) << path;
  }
  platform::xml::Document first(std::string("<a>x</a>"));  // short enough to live in a string object
  // The source is reassigned after the move, so the moved document passes only if it reads its own
  // text and not storage the source still owns.
  const platform::xml::Document moved(std::move(first));
  first = platform::xml::Document(std::string("<b>y</b>"));  // takes the first one's place
  EXPECT_EQ(moved.NodeText("a").text, L"x") << "a moved document reads its own text";
  // A node record takes 64 bytes: a quarter of the bound's count is read, the whole count is not.
  for (const auto& [count, read] : {std::pair{platform::xml::kMaxTreeBytes / 256, true},
                                    std::pair{platform::xml::kMaxTreeBytes / 64, false}}) {
    std::string text = "<a>";
    // Each "<b/>" adds one more child to the single root, so the node count grows with count while
    // the depth stays at two.
    for (std::size_t i = 0; i < count; ++i) text += "<b/>";
    EXPECT_EQ(platform::xml::Document(text + "</a>").empty(), !read) << count;
  }
  // Top() can be called on a document that failed to parse, and its node has no children, so
  // nothing of the partial tree is visible.
  EXPECT_TRUE(platform::xml::Document(L"<a><b></a>").Top().Children().empty());
}

const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string kSection = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmark\\Lumivanta]\r\n";
// The same key path as in kSection, without the hive root, as OpenInHiveFile takes it.
constexpr wchar_t kSubkey[] = L"SOFTWARE\\Quillmark\\Lumivanta";

TEST(RegistryHive, TheSwitchIsReadOnlyAsADwordOfItsOwnKey) {
  // Turns each result into text: "no key" when the key is not found, "none" when the key opens but
  // gives no number, otherwise the number in decimal.
  const auto read = [](const std::string& file) -> std::string {
    const auto key = platform::RegistryKey::OpenInHiveFile(file, kSubkey);
    const auto number = key ? key->ReadNumber(L"DumpMsg") : std::nullopt;
    return !key ? "no key" : number ? std::to_string(*number) : "none";
  };
  // Section, key and value names match ignoring case, and blanks around "=" and ":" are allowed.
  // Of repeated lines the last one decides, so a good earlier line does not count when a later one
  // is out of 32 bits, not hex, a string or hex data. Value lines in another section and
  // commented-out ones do not count. A section for a subkey is enough to open the key, but one for
  // the parent or for a longer name is not. A file without a header line has no keys.
  for (const auto& [file, found] : std::vector<std::pair<std::string, std::string>>{
           {kHeader + kSection + "\"DumpMsg\"=dword:00000001\r\n", "1"},
           {kHeader + "[hkey_local_machine\\software\\QUILLMARK\\lumivanta]\n\"dumpmsg\" = DWORD: 2A\n", "42"},
           {kHeader + kSection + "\"DumpMsg\"=dword:1\n\"DumpMsg\"=dword:FFFFFFFF\n", "4294967295"},
           {kHeader + kSection + "\"DumpMsg\"=dword:100000000\n\"DumpMsg\"=dword:xyz\n", "none"},
           {kHeader + kSection + "\"DumpMsg\"=\"1\"\n\"DumpMsg\"=hex:01\n", "none"},
           {kHeader + "; x\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"DumpMsg\"=dword:7\n" + kSection + "; \"DumpMsg\"=dword:1\n",
            "none"},
           {"REGEDIT4\n\n" + kSection + "\"DumpMsg\"=dword:00000003\n", "3"},
           {kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmark\\Lumivanta\\Sub]\n", "none"},
           {kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmark]\n", "no key"},
           {kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmark\\LumivantaX]\n", "no key"},
           {kHeader + "[HKEY_CURRENT_USER\\SOFTWARE\\Quillmark\\Lumivanta]\n", "no key"},
           {kSection + "\"DumpMsg\"=dword:1\n", "no key"}, {"", "no key"}}) {
    EXPECT_EQ(read(file), found) << file;
  }
}

TEST(Utf8, DecodesOrReplacesEachSequenceAndEncodesEveryPlane) {
  // Each pair is checked both ways: a four-byte sequence for a character beyond the BMP and an
  // inner NUL must survive decoding and encoding alike.
  for (const auto& [bytes, wide] : std::vector<std::pair<std::string, std::wstring>>{
           {"a\xC3\xA4\xE4\xB8\xAD\xF0\x9F\x98\x80", L"a\u00E4\u4E2D\U0001F600"}, {"a\0b"s, L"a\0b"s}}) {
    EXPECT_EQ(platform::Utf8ToWide(bytes), wide);
    EXPECT_EQ(platform::WideToUtf8(wide), bytes);
  }
  // "\xFF" is never valid and "\xC3" is a lead byte with nothing after it, so each becomes one
  // U+FFFD.
  EXPECT_EQ(platform::Utf8ToWide("\xFF\xC3"), L"\uFFFD\uFFFD");
  // A lone high surrogate has no UTF-8 form, so it is written as the three bytes of U+FFFD.
  EXPECT_EQ(platform::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

// Only A-Z and a-z have a case and only space, tab, CR and LF are blanks, in any
// locale; a NUL inside a name is compared like any other character.
TEST(Ascii, FoldsTheCaseOfAsciiLettersOnlyAndTrimsBlanksOnly) {
  // "[" and "{" differ by 0x20 just as upper and lower letters do, and so do "\xC4" and "\xE4" in
  // Latin-1. None of them may fold, because they are not ASCII letters.
  for (const auto& [a, b, same] : std::vector<std::tuple<std::string, std::string, bool>>{
           {"Content-TYPE", "content-type", true}, {"", "", true}, {"a\0B"s, "A\0b"s, true},
           {"a\0x"s, "a\0y"s, false}, {"ab", "abc", false}, {"[", "{", false}, {"\xC4", "\xE4", false}}) {
    EXPECT_EQ(platform::EqualIgnoringCase(a, b), same) << a;
  }
  // '@' lies just before 'A' and '[' just after 'Z', and neither they nor Ä are lowered.
  EXPECT_EQ(platform::Lowered(L"\u00C4BZ[@"), L"\u00C4bz[@");
  EXPECT_EQ(platform::Trim(" \t\r\na b\n"), "a b");
  // Vertical tab and no-break space are not blanks, so only the final space is removed.
  EXPECT_EQ(platform::Trim(L"\v x\u00A0 "), L"\v x\u00A0");
  EXPECT_EQ(platform::UpToNul("ab\0c"sv), "ab"sv);
  EXPECT_EQ(platform::UpToNul(L"abc"sv), L"abc"sv);
  // Per character: its value as a hex digit or "-", then "+" for a letter or digit.
  std::wstring seen;
  for (const wchar_t c : L"09afAF/:@G`gZ{\u00E4"sv) {
    const auto hex = platform::HexDigitValue(c);
    // The hex value indexes a lowercase table, so 'A' and 'F' show as "a" and "f". 'G', 'g' and
    // 'Z' give "-+" and 'ä' gives "--".
    seen += {hex ? L"0123456789abcdef"[*hex] : L'-', platform::IsLetterOrDigit(c) ? L'+' : L'-'};
  }
  EXPECT_EQ(seen, L"0+9+a+f+a+f+-------+---+-+----");
}

std::wstring Format(std::size_t capacity, const wchar_t* format, ...) {
  // The '?' fill shows any place where FormatCut left no terminator. buffer[length] must lie
  // inside the capacity, so even Format(1, L"ab") returns length 0 with a NUL at index 0.
  std::wstring buffer(capacity, L'?');
  va_list args;
  va_start(args, format);
  const std::size_t length = platform::FormatCut(buffer.data(), capacity, format, args);
  va_end(args);
  EXPECT_EQ(buffer[length], L'\0');
  return buffer.substr(0, length);
}

TEST(WideFormat, KeepsTheWindowsMeaningOfTextConversionsAndCutsWhatDoesNotFit) {
  // Under the Windows meaning, %s and %c in a wide format are wide, and %S and %C are narrow. %hs
  // is narrow and %ws and %lS are wide. Flags, width and precision are kept, and "%%", other
  // conversions and a dangling "%-5" pass through unchanged.
  EXPECT_EQ(platform::TranslateFormat(L"%s|%S|%c%C|%hs|%ws|%lS|%-10s|%*.*S|%%s %d %5.2f %lu %p|%-5"),
            L"%ls|%s|%lc%c|%s|%ls|%ls|%-10ls|%*.*s|%%s %d %5.2f %lu %p|%-5");
  // The narrow argument is read as UTF-8, so "n\xC3\xA4" arrives as "nä", and the wide one keeps
  // its character beyond the BMP.
  EXPECT_EQ(Format(64, L"%s|%S|%c|%C|%d", L"w\u00E4\U0001F600", "n\xC3\xA4", L'\u4E2D', 'x', -7),
            L"w\u00E4\U0001F600|n\u00E4|\u4E2D|x|-7");
  // A capacity of 6 holds five characters and the NUL, and a capacity of 1 holds only the NUL.
  EXPECT_EQ((std::vector{Format(6, L"%s", L"abcdefghij"), Format(6, L"abc%S", "defghij"),
                         Format(1, L"ab")}),
            (std::vector<std::wstring>{L"abcde", L"abcde", L""}));
}

}  // namespace
