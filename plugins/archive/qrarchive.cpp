// The engine's own archive plug-in: zip, 7z, tar (also compressed) and lzh
// archives through libarchive, with the two functions every archive plug-in
// exports. A member is found the way the engine finds a file in the game
// folder: exactly first, then without regard to ASCII case, with '\' and '/'
// alike, and with a Shift_JIS name matching a member spelt in Shift_JIS or
// in UTF-8. A copy is always written under the member's base name, so a
// member whose name climbs out of its folder still lands in the folder asked
// for.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ascii_case.h"
#include "files/archive_abi.h"
#include "shift_jis.h"

#define QR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Result codes of the archive plug-in convention.
enum {
  RESULT_OK = 0,
  RESULT_NOT_SUPPORTED = -1,
  RESULT_UNKNOWN_FORMAT = 2,
  RESULT_BROKEN = 3,
  RESULT_WRITE_ERROR = 7,
  RESULT_NOT_FOUND = 8,
};

// The comparable form of a name: '\' read as '/', no leading "./" or "/",
// and, when `foldCase`, ASCII letters in lower case. In Shift_JIS the second
// byte of a character keeps its value.
std::string normalise(const std::string& name, bool shiftJis, bool foldCase) {
  std::string out;
  for (size_t i = 0; i < name.size(); i++) {
    unsigned char c = (unsigned char)name[i];
    if (shiftJis && isSjisLeadByte(c) && i + 1 < name.size()) {
      out.push_back((char)c);
      out.push_back(name[++i]);
      continue;
    }
    if (c == '\\') c = '/';
    if (foldCase) c = (unsigned char)asciiLower((char)c);
    out.push_back((char)c);
  }
  for (;;) {
    if (out.compare(0, 2, "./") == 0)
      out.erase(0, 2);
    else if (!out.empty() && out[0] == '/')
      out.erase(0, 1);
    else
      break;
  }
  return out;
}

std::string sjisToUtf8(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == (iconv_t)-1) return {};
  std::string out(sjis.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(sjis.data());
  size_t inLeft = sjis.size(), outLeft = out.size();
  char* outPtr = out.data();
  size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (result == (size_t)-1) return {};
  out.resize(out.size() - outLeft);
  return out;
}

// The part of a member name after its last '/' or '\'.
std::string baseName(const std::string& name) {
  bool shiftJis = !isUtf8(name);
  size_t start = 0;
  for (size_t i = 0; i < name.size(); i++) {
    unsigned char c = (unsigned char)name[i];
    if (shiftJis && isSjisLeadByte(c) && i + 1 < name.size())
      i++;
    else if (c == '/' || c == '\\')
      start = i + 1;
  }
  return name.substr(start);
}

// libarchive gives member names in the current locale's encoding. Under a
// UTF-8 locale, names an archive stores as Unicode (7z, flagged zip, pax)
// arrive as UTF-8 and the others as their raw bytes (Shift_JIS in Japanese
// archives). The locale is switched for this thread only.
// The locale object is made once and freed when the plug-in is unloaded.
struct OwnedLocale {
  locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", (locale_t)0);
  ~OwnedLocale() {
    if (locale) freelocale(locale);
  }
};

struct Utf8Locale {
  locale_t previous = (locale_t)0;
  Utf8Locale() {
    static OwnedLocale utf8;
    if (utf8.locale) previous = uselocale(utf8.locale);
  }
  ~Utf8Locale() {
    if (previous) uselocale(previous);
  }
};

// lzh archives hold Shift_JIS names, which libarchive converts when told;
// one with names in another encoding fails that way and is read again with
// its names as raw bytes.
enum NameMode { NAMES_SHIFT_JIS, NAMES_RAW };

archive* openArchive(const char* path, NameMode mode) {
  archive* a = archive_read_new();
  if (!a) return nullptr;
  archive_read_support_filter_all(a);
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_lha(a);
  if (mode == NAMES_SHIFT_JIS) archive_read_set_format_option(a, "lha", "hdrcharset", "CP932");
  if (archive_read_open_filename(a, path, 65536) != ARCHIVE_OK) {
    archive_read_free(a);
    return nullptr;
  }
  return a;
}

enum WalkEnd { WALK_STOPPED, WALK_FINISHED, WALK_BROKEN, WALK_UNREADABLE };

// The largest member taken: as large as any file the engine reads whole. A
// few hundred bytes of compressed archive can declare gigabytes of zeros,
// which going past the member (or copying it) would unpack; an archive that
// declares a larger member is taken for a damaged one, and a copy stops at
// this size.
constexpr la_int64_t kLargestMember = 512LL << 20;

// Calls `visit` (archive, member, its 1-based number) for each member in
// order until it returns true.
template <typename Visit>
WalkEnd walkMembers(const char* path, NameMode mode, Visit visit) {
  archive* a = openArchive(path, mode);
  if (!a) return WALK_UNREADABLE;
  archive_entry* entry;
  uint32_t number = 0;
  int r;
  WalkEnd end = WALK_BROKEN;
  while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > kLargestMember) break;
    if (visit(a, entry, ++number)) {
      end = WALK_STOPPED;
      break;
    }
  }
  if (r == ARCHIVE_EOF) end = WALK_FINISHED;
  archive_read_free(a);
  return end;
}

void copyField(char* field, size_t size, const std::string& text) { snprintf(field, size, "%s", text.c_str()); }

int writeMember(archive* a, const std::string& path, la_int64_t memberSize) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return RESULT_WRITE_ERROR;
  int result = RESULT_OK;
  la_int64_t written = 0;  // the end of the copy so far
  for (;;) {
    const void* block;
    size_t size;
    la_int64_t offset;
    int r = archive_read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) {
      result = RESULT_BROKEN;
      break;
    }
    la_int64_t at = offset >= 0 ? offset : written;
    if (size > (size_t)kLargestMember || at > kLargestMember - (la_int64_t)size) {
      result = RESULT_BROKEN;
      break;
    }
    written = at + (la_int64_t)size;
    // Sparse members give their blocks at offsets.
    if (offset >= 0 && lseek(fd, (off_t)offset, SEEK_SET) < 0) {
      result = RESULT_WRITE_ERROR;
      break;
    }
    const char* bytes = static_cast<const char*>(block);
    while (size > 0) {
      ssize_t n = write(fd, bytes, size);
      if (n <= 0) break;
      bytes += n;
      size -= (size_t)n;
    }
    if (size > 0) {
      result = RESULT_WRITE_ERROR;
      break;
    }
  }
  // A sparse member's tail has no block: make the copy as long as the member.
  if (result == RESULT_OK && memberSize > 0 && ftruncate(fd, (off_t)memberSize) != 0) result = RESULT_WRITE_ERROR;
  if (close(fd) != 0) result = RESULT_WRITE_ERROR;
  if (result != RESULT_OK) unlink(path.c_str());
  return result;
}

}  // namespace

QR_EXPORT int GetFileInfo(const char* archivePath, long offset, const char* name, unsigned flags,
                          ArchiveFileInfo* info) {
  if (!archivePath || !name || !info) return RESULT_NOT_SUPPORTED;
  if (offset != 0) return RESULT_NOT_SUPPORTED;
  Utf8Locale locale;
  bool foldCase = (flags & kArchiveIgnoreCase) != 0;
  std::string wanted = name;
  std::string wantedUtf8 = isUtf8(wanted) ? wanted : sjisToUtf8(wanted);
  const std::string exactSjis = normalise(wanted, true, false), exactUtf8 = normalise(wantedUtf8, false, false);
  const std::string foldedSjis = normalise(wanted, true, true), foldedUtf8 = normalise(wantedUtf8, false, true);

  for (NameMode mode : {NAMES_SHIFT_JIS, NAMES_RAW}) {
    // An exact spelling wins over an earlier member that differs in case.
    uint32_t found = 0;
    std::string foundName;
    int64_t foundSize = 0;
    WalkEnd end = walkMembers(archivePath, mode, [&](archive*, archive_entry* entry, uint32_t number) {
      const char* member = archive_entry_pathname(entry);
      if (!member || archive_entry_filetype(entry) != AE_IFREG) return false;
      std::string m = member;
      bool exact = normalise(m, true, false) == exactSjis || normalise(m, false, false) == exactUtf8;
      bool folded = foldCase && (normalise(m, true, true) == foldedSjis || normalise(m, false, true) == foldedUtf8);
      if (exact || (folded && !found)) {
        found = number;
        foundName = m;
        foundSize = archive_entry_size(entry);
      }
      return exact;
    });
    if (end == WALK_UNREADABLE) return RESULT_UNKNOWN_FORMAT;
    if (end == WALK_BROKEN) continue;
    if (!found) return RESULT_NOT_FOUND;
    memset(info, 0, sizeof *info);
    memcpy(info->method, "archive", 7);
    info->position = found;
    info->fileSize = foundSize < 0 ? 0 : foundSize > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)foundSize;
    std::string base = baseName(foundName);
    copyField(info->fileName, sizeof info->fileName, base);
    copyField(info->path, sizeof info->path, foundName.substr(0, foundName.size() - base.size()));
    return RESULT_OK;
  }
  return RESULT_BROKEN;
}

QR_EXPORT int GetFile(const char* archivePath, long position, const char* destination, unsigned flags, void*,
                      long) {
  if (!archivePath || !destination || position <= 0 || position > 0xFFFFFFFFl) return RESULT_NOT_SUPPORTED;
  // Only file in, file out.
  if (flags != 0) return RESULT_NOT_SUPPORTED;
  Utf8Locale locale;
  std::string folder = destination;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (NameMode mode : {NAMES_SHIFT_JIS, NAMES_RAW}) {
    int result = RESULT_NOT_FOUND;
    WalkEnd end = walkMembers(archivePath, mode, [&](archive* a, archive_entry* entry, uint32_t number) {
      if (number != (uint32_t)position) return false;
      const char* member = archive_entry_pathname(entry);
      if (!member || archive_entry_filetype(entry) != AE_IFREG) return true;
      std::string base = baseName(member);
      if (base.empty() || base == "." || base == "..") return true;
      result = writeMember(a, folder + base, archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0);
      return true;
    });
    if (end == WALK_UNREADABLE) return RESULT_UNKNOWN_FORMAT;
    if (end != WALK_BROKEN) return result;
  }
  return RESULT_BROKEN;
}
