// The CD drive dialog (menu 演奏ドライブ選択): デフォルト, then every CD
// drive and cue-sheet disc image, each under a drive letter from D: in the
// order the platform lists them. `cdDrive` keeps only the letter's root
// ("D:\"); cdDriveDevice maps it back.
#pragma once
#include <string>

#include "engine.h"

enum { CD_FOCUS_OK, CD_FOCUS_CANCEL, CD_FOCUS_FIELD };  // OK and ｷｬﾝｾﾙ as in `hovered`

constexpr int kCdDriveLineCapacity = 24;  // デフォルト and the letters D: to Z:

struct CdDriveDialog {
  std::string lines[kCdDriveLineCapacity];  // Shift_JIS, as shown
  char roots[kCdDriveLineCapacity][4];      // "D:\" ...; "" for デフォルト
  int count;
  int selected;
  // In-window state
  bool listOpen;
  int firstShown;   // first line of the open list
  int hovered;      // a button (0 OK, 1 ｷｬﾝｾﾙ), or a line of the open list; -1 none
  int focused;      // what Enter does while the list is closed: CD_FOCUS_...
  bool ended;
};

// Lists the lines and selects the one `cdDrive` names (デフォルト if none).
void initCdDriveDialog(CdDriveDialog& dialog);
// Handles one message of the in-window dialog; false once it has ended.
bool cdDriveDialogProc(CdDriveDialog& dialog, const PlatformMessage& message);
// OK with a line chosen: 0 clears `cdDrive`; another line stores its root
// and closes the CD device so that the next play opens the new drive.
void acceptCdDrive(const CdDriveDialog& dialog, int position);
// Runs the dialog modally, in the window when it can be drawn there.
void runCdDriveDialog();

// Where a root kept in `cdDrive` plays from: the drive's device or the disc
// image's file name. False for "" and for a letter nothing stands for now.
bool cdDriveDevice(const char* root, std::string& deviceOrImage);

// The dialog's places in client coordinates, for drawing and for the mouse.
struct CdDriveDialogLayout {
  int left, top, width, height;       // the dialog
  int fieldX, fieldY, fieldWidth;     // the drop-down field (its height is kCdFieldHeight)
  int okX, cancelX, buttonY;          // the buttons (kCdButtonWidth x kCdButtonHeight)
  int listY, listRows;                // the open list below the field
};
constexpr int kCdFieldHeight = 20;
constexpr int kCdRowHeight = 18;
constexpr int kCdButtonWidth = 64;
constexpr int kCdButtonHeight = 23;
constexpr int kCdListRowsShown = 8;
CdDriveDialogLayout layOutCdDriveDialog(const CdDriveDialog& dialog);
