// The single-instance guard and the private temporary folder.
#include "media/media.h"
#include "shell/process_resources.h"

#include <cstdlib>

#include "engine.h"
#include "files/files.h"
#include "script/engine_text.h"

namespace {

// The name the lock file is called after.
const char kInstanceName[] = "VerorUzud2";

// A run that ends without the shut-down sequence (the runner's time limit)
// still leaves no folder behind.
void removeTempFolderAtExit() {
  if (theEngine) removeTempFolder();
}

}  // namespace

int acquireInstanceGuard() {
  int handle = -1;
  if (!platformLockInstance(kInstanceName, &handle)) {
    platformReportError(engineText("起動エラー"), engineText("同時に二つ実行しないでください"));
    platformMessageBox(engineText("起動エラー"), engineText("同時に二つ実行しないでください"), BOX_OK);
    platformExitProcess(EXIT_REFUSED);
  }
  return handle;
}

void createTempFolder() {
  static bool cleanupRegistered = false;
  Engine& e = *theEngine;
  if (!platformMakeTempFolder(e.tempFolder, sizeof e.tempFolder)) e.tempFolder[0] = 0;
  if (!cleanupRegistered) {
    cleanupRegistered = true;
    atexit(removeTempFolderAtExit);
  }
}

void removeTempFolder() {
  Engine& e = *theEngine;
  if (!e.tempFolder[0]) return;
  platformRemoveFolder(e.tempFolder);
  e.tempFolder[0] = 0;
}

void releaseProcessResources() {
  Engine& e = *theEngine;
  removeTempFolder();
  platformUnlockInstance(e.instanceMutex);
  e.instanceMutex = -1;
}

void discardEngine() {
  if (!theEngine) return;
  releaseMedia();
  releaseProcessResources();
  releasePlugins();
  delete theEngine;
  theEngine = nullptr;
}
