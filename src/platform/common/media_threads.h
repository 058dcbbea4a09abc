// The backends' side of the media threads (platformJoinThread is theirs).
#pragma once
#include <cstdint>

bool mediaThreadEnded(void* thread);
// Joins an ended thread, or leaves a running one to end by itself; the
// handle is not used again.
void mediaFinishThread(void* thread, bool ended);
// Waits in real time for the thread's end, at most `ms`.
bool mediaWaitThreadReal(void* thread, uint32_t ms);
// Headless: waits until every media thread waits for an event or has ended.
// False when one has not settled within ten seconds of real time.
bool mediaSettle();
