// Video in the window: `avi` plays a file over the whole client area under
// the alias "myavi" and waits for its end, or for a left click when the
// script allows one. The window's paint leaves the picture alone meanwhile.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine.h"
#include "files/files.h"
#include "media/media.h"
#include "script/script.h"
#include "shell/shell.h"

namespace {

uint32_t sendVideo(char* reply, size_t replySize, const char* format, const char* argument = nullptr) {
  char command[1000];
  snprintf(command, sizeof command, format, argument);
  return platformMediaCommand(command, reply, replySize);
}

[[noreturn]] void videoError(uint32_t error, const char* title) {
  char text[256];
  platformMediaErrorText(error, text, sizeof text);
  scriptError(title, text);
}

}  // namespace

void stopAvi() {
  Engine& e = *theEngine;
  sendVideo(nullptr, 0, "stop myavi");
  sendVideo(nullptr, 0, "close myavi");
  e.paintSuppressed = 0;
  if (e.aviIsTemp) platformDeleteFile(e.aviTempPath);
  e.aviIsTemp = 0;
}

int playAvi(const char* name, int clickStops) {
  Engine& e = *theEngine;
  std::string path;
  bool isCopy;
  if (!findDataFile(name, path, isCopy)) return 1;
  e.aviIsTemp = isCopy;
  if (isCopy) snprintf(e.aviTempPath, sizeof e.aviTempPath, "%s", path.c_str());
  // A double quote would end the quoted name early: no such file.
  uint32_t error = strchr(path.c_str(), '"') ? 275u
                                             : sendVideo(nullptr, 0, "open \"%s\" type avivideo alias myavi wait",
                                                         path.c_str());
  if (error) videoError(error, "AVI Error 1");
  if ((error = sendVideo(nullptr, 0, "set myavi audio on video on")) != 0 &&
      (error = sendVideo(nullptr, 0, "set myavi video on")) != 0)
    videoError(error, "AVI Error 2");
  error = e.screenWidth == 640 ? sendVideo(nullptr, 0, "put myavi destination at 0 0 640 480")
                               : sendVideo(nullptr, 0, "put myavi destination at 0 0 800 600");
  if (error) videoError(error, "AVI Error 3");
  sendVideo(nullptr, 0, "window myavi handle 1 wait");
  e.paintSuppressed = 1;
  sendVideo(nullptr, 0, "play myavi from 0");
  for (;;) {
    bool pumped = pumpOneMessage();
    if (e.leftClicked && clickStops) break;
    char reply[256];
    sendVideo(reply, sizeof reply, "status myavi mode");
    if (strcmp(reply, "stopped") == 0) break;
    // Asleep until the next frame is due (or a message comes).
    if (!pumped) {
      sendVideo(reply, sizeof reply, "status myavi wait");
      idleUntil(platformTicks() + (uint32_t)std::max(1L, strtol(reply, nullptr, 10)));
    }
  }
  stopAvi();
  return 1;
}

static void cmdAvi(int) {
  std::string name = readString();
  expectComma();
  int32_t clickStops = readNumber();
  playAvi(name.c_str(), clickStops);
}

const CommandEntry videoCommands[] = {
    {"avi", MODE_GAME, "f,n", cmdAvi},
};
const CommandTable videoCommandTable = commandTable(videoCommands);
