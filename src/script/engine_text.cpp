#include "script/engine_text.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/platform.h"

const char* engineText(const char* utf8) {
  // Keyed by the text itself, so two copies of one text share an entry and a
  // buffer whose content changes never gets an earlier text back. The
  // engine's texts are a few dozen; map nodes never move.
  static std::map<std::string, std::string, std::less<>> converted;
  auto found = converted.find(std::string_view(utf8));
  if (found == converted.end()) found = converted.emplace(utf8, platformUtf8ToSjis(utf8)).first;
  return found->second.c_str();
}
