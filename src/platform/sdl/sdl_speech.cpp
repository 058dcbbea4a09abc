// Reading aloud through speech-dispatcher, the desktop's speech service.
// Its client library is loaded when reading aloud is first asked for, so
// the program starts and plays on systems without it.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// The few calls of libspeechd that are used, as its header declares them.
struct SpeechConnection;
enum { kSingleThreaded = 0, kPriorityText = 3 };
typedef SpeechConnection* (*OpenFunction)(const char* client, const char* connection, const char* user, int mode,
                                          const void* address, int autospawn, char** error);
typedef int (*SayFunction)(SpeechConnection* connection, int priority, const char* text);
typedef int (*SetLanguageFunction)(SpeechConnection* connection, const char* language);

// Shared state for reading aloud: tried makes the library load and connection happen at most once,
// and read marks that on already holds the stored setting.
struct Speech {
  bool tried = false;
  SpeechConnection* connection = nullptr;
  SayFunction say = nullptr;
  bool on = false, read = false;
};

Speech speech;

void reportUnavailable(const std::string& why) {
  fprintf(stderr, "quillrune: speech is unavailable (%s); the text is not read aloud\n", why.c_str());
}

bool connect() {
  // Only the first call tries to connect, so a failure is reported once and never retried; later
  // calls just answer whether a connection exists.
  if (speech.tried) return speech.connection != nullptr;
  speech.tried = true;
  void* library = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    reportUnavailable("speech-dispatcher's library libspeechd.so.2 is not installed");
    return false;
  }
  auto open = (OpenFunction)dlsym(library, "spd_open2");
  speech.say = (SayFunction)dlsym(library, "spd_say");
  auto setLanguage = (SetLanguageFunction)dlsym(library, "spd_set_language");
  // spd_set_language is optional, but opening and speaking are not.
  if (!open || !speech.say) {
    reportUnavailable("libspeechd.so.2 lacks spd_open2 or spd_say");
    return false;
  }
  char* error = nullptr;
  speech.connection = open("quillrune", "main", nullptr, kSingleThreaded, nullptr, 1, &error);
  if (!speech.connection) {
    reportUnavailable(error ? error : "no speech service answers");
    // free on a null pointer does nothing, so this holds when no message came back.
    free(error);
    return false;
  }
  if (setLanguage) setLanguage(speech.connection, "ja");
  return true;
}

}  // namespace

bool platformReadAloud() {
  // The stored setting is read once; after that speech.on alone answers.
  if (!speech.read) {
    speech.on = sdlReadAloudSetting();
    speech.read = true;
  }
  return speech.on;
}

void platformSetReadAloud(bool on) {
  // Loads the stored setting first, so that a later first read cannot overwrite the choice made
  // here.
  platformReadAloud();
  speech.on = on;
  sdlKeepReadAloudSetting(on);
}

void platformSpeak(const char* sjisText) {
  // The library is loaded only once reading aloud is on and there is text to say.
  if (!platformReadAloud() || !sjisText || !*sjisText || !connect()) return;
  speech.say(speech.connection, kPriorityText, platformSjisToUtf8(sjisText).c_str());
}
