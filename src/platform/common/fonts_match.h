// Finding font files with fontconfig, for the FreeType side of the fonts.
#pragma once
#include <string>

struct FaceFile {
  std::string path;
  int index;     // face within a collection file
  bool isBold;   // the face itself is bold (no need to embolden it)
  std::string family;  // its name as the font list gives it (UTF-8)
};

// The face to draw `utf8Family` with: that family when it is installed, is
// fixed-pitch and covers Japanese, otherwise the best installed face that
// is. False only when no installed face covers Japanese at all.
bool matchJapaneseFace(const std::string& utf8Family, bool bold, FaceFile& out);
