/*
 * Decides whether a text is a plain web address and hands such an address, or a local document, to
 * the shell. ShellOpen checks with IsWebAddress first and refuses anything else before the shell
 * sees it.
 */
#include "host/common_shell.h"

#include <cstdint>
#include <string_view>

#include "host/log.h"
#include "platform/win32/shell32.h"

namespace Common {
namespace {

// Only the text's letters are folded to lower case, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebAddress(const std::string& target) {
  std::string_view rest = target;
  if (StartsWithNoCase(rest, "https://")) {
    rest.remove_prefix(8);
  } else if (StartsWithNoCase(rest, "http://")) {
    rest.remove_prefix(7);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/' || rest.front() == '\\') return false;
  // The whole text is scanned, scheme included, not just the part after it.
  for (unsigned char c : target)
    if (c <= ' ' || c == 0x7F || c == '"') return false;
  return true;
}

int ShellOpen(const std::string& target) {
  if (!IsWebAddress(target)) {
    Log::Error("not a web address, not opened: " + target, "Common::ShellOpen");
    return SE_ERR_ACCESSDENIED;
  }
  // Shown normally: a hidden browser window would open the page where the
  // user cannot see it.
  HINSTANCE result = ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return static_cast<int>(reinterpret_cast<std::intptr_t>(result));
}

int OpenDocument(const std::string& path) {
  HINSTANCE result = ShellExecuteA(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return static_cast<int>(reinterpret_cast<std::intptr_t>(result));
}

}  // namespace Common
