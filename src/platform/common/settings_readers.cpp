// Readers for the registry file (REGEDIT4 text in the user's configuration
// folder) and for profile files (sections and keys). Both compare section,
// key and value names without regard to ASCII case and keep text bytes as
// they are in the file.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ascii_case.h"
#include "platform/common/player_settings.h"
#include "platform/common/read_file.h"
#include "platform/platform.h"

namespace {

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) a++;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) b--;
  return s.substr(a, b - a);
}

// Calls visit with each trimmed line in order; visit returns false to stop, which both readers do
// at their first match.
template <typename Visit>
void forEachLine(const std::string& text, Visit visit) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (!visit(trim(text.substr(start, end - start)))) return;
    start = end + 1;
  }
}

std::string registryPath() { return userConfigPath("registry.reg"); }

std::string withoutRoot(std::string key) {
  for (const char* root : {"HKEY_CURRENT_USER\\", "HKCU\\"}) {
    size_t n = strlen(root);
    if (key.size() >= n && equalsIgnoringAsciiCase(key.substr(0, n), root)) return key.substr(n);
  }
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

// Reads a quoted REGEDIT4 string starting after its opening quote.
std::string unquote(const std::string& s, size_t& i) {
  std::string out;
  while (i < s.size() && s[i] != '"') {
    if (s[i] == '\\' && i + 1 < s.size()) i++;
    out.push_back(s[i++]);
  }
  if (i < s.size()) i++;
  return out;
}

}  // namespace

// Every section whose key matches is searched, and the first matching value line in the file wins.
// '@' gives an empty name, so it matches an empty valueName. A value that is neither quoted nor
// "dword:" is passed over.
bool platformReadRegistry(const char* keyPath, const char* valueName, std::string& value) {
  std::string text;
  if (!readWholeFileAt(registryPath(), text)) return false;
  std::string wantedKey = withoutRoot(keyPath);
  bool inKey = false, found = false;
  forEachLine(text, [&](const std::string& line) {
    if (line.empty() || line[0] == ';') return true;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      // A header without ']' takes the rest of the line as the key.
      std::string key = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      inKey = equalsIgnoringAsciiCase(withoutRoot(key), wantedKey);
      return true;
    }
    if (!inKey) return true;
    size_t i = 0;
    std::string name;
    if (line[0] == '@') {
      i = 1;
    } else if (line[0] == '"') {
      i = 1;
      name = unquote(line, i);
    } else {
      return true;
    }
    if (i >= line.size() || line[i] != '=' || !equalsIgnoringAsciiCase(name, valueName)) return true;
    std::string data = line.substr(i + 1);
    if (!data.empty() && data[0] == '"') {
      size_t j = 1;
      value = unquote(data, j);
    } else if (data.compare(0, 6, "dword:") == 0) {
      // The raw little-endian bytes, read as text up to the first zero byte.
      uint32_t number = (uint32_t)strtoul(data.c_str() + 6, nullptr, 16);
      value.clear();
      for (int b = 0; b < 4 && ((number >> (8 * b)) & 0xFF); b++) value.push_back((char)((number >> (8 * b)) & 0xFF));
    } else {
      return true;
    }
    found = true;
    return false;
  });
  return found;
}

// Unlike the registry reader, the section name is trimmed and the header ends at the first ']'.
// Lines before any header never match, and the first match in the file wins. A value wrapped in
// matching single or double quotes loses them.
bool platformReadProfile(const char* file, const char* section, const char* key, std::string& value) {
  std::string text;
  if (!platformReadWholeFile(file, text)) return false;
  bool inSection = false, found = false;
  forEachLine(text, [&](const std::string& line) {
    if (line.empty() || line[0] == ';') return true;
    if (line[0] == '[') {
      size_t close = line.find(']');
      inSection = close != std::string::npos && equalsIgnoringAsciiCase(trim(line.substr(1, close - 1)), section);
      return true;
    }
    if (!inSection) return true;
    size_t equals = line.find('=');
    if (equals == std::string::npos || !equalsIgnoringAsciiCase(trim(line.substr(0, equals)), key)) return true;
    value = trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    found = true;
    return false;
  });
  return found;
}
