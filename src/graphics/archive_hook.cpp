// The archive layer's way in: makes a file that lives inside an archive
// available on disk. Until archives are read, no archive holds anything.
#include "graphics/graphics.h"

bool extractFromArchive(const char*, std::string&) { return false; }
