/*
 * The handler only sets a flag that the program polls; a second SIGINT, SIGTERM or SIGHUP exits at
 * once with status 128 plus the signal number.
 */
#include "platform/common/end_signals.h"

#include "platform/platform.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t signalsArrived = 0;
volatile sig_atomic_t signalTaken = 0;

void onEndSignal(int signo) {
  if (signalsArrived) _exit(128 + signo);  // the shut-down hangs: end now
  signalsArrived = 1;
}

}  // namespace

void installEndSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns early
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &action, nullptr);
}

bool platformEndRequested() { return signalsArrived; }

bool takeEndSignal() {
  // signalTaken makes this true only once, while signalsArrived stays set for
  // platformEndRequested.
  if (!signalsArrived || signalTaken) return false;
  signalTaken = 1;
  return true;
}
