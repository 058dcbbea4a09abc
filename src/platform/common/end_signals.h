// SIGINT, SIGTERM and SIGHUP end the program through its normal shut-down,
// without asking the player; a second one while that runs ends it at once.
#pragma once

// Installs the handlers (once; later calls do nothing).
void installEndSignalHandlers();
// True once, the first time it is asked after a signal arrived: the backend
// then queues MSG_ENDSESSION.
bool takeEndSignal();
