// What the engine holds for the life of the process: the single-instance
// lock and the private temporary folder.
#pragma once

// Takes the single-instance lock; a second instance shows the start-up error
// and ends here with status 0. Returns the lock handle.
int acquireInstanceGuard();
// Makes the temporary folder into `tempFolder` ("" when it cannot be made).
void createTempFolder();
// Removes the temporary folder with whatever is left in it.
void removeTempFolder();
// Gives back the lock and the folder of an engine that is being replaced
// within the same process (the runner's tests start engine after engine).
void releaseProcessResources();
// Throws away the engine of an earlier run in this process (the tests run
// engine after engine): its lock, folder, libraries and memory.
void discardEngine();
