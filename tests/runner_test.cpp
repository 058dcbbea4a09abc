// The headless runner end to end: options, exit statuses, the files it
// writes, and the scrambled script forms made by qrun-scramble.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

const std::string P = kPrelude;

// A script that uses every variable, arithmetic and control-flow command,
// then ends.
const char* kEveryCommand =
    "*define\n"
    "numalias base,200\n"
    "numalias seven,7\n"
    "stralias greeting,\"こんにちは\"\n"
    "intlimit 20,0,100\n"
    "game\n"
    "*start\n"
    "mov %0,seven\n"
    "mov $0,greeting\n"
    "mov3 %1,1,2,3\n"
    "mov4 %4,4,5,6,7\n"
    "mov5 %8,8,9,10,11,12\n"
    "mov6 %13,13,14,15,16,17,18\n"
    "mov %20,250\n"
    "mov7 %21,21,22,23,24,25,26,27\n"
    "mov8 %28,28,29,30,31,32,33,34,35\n"
    "mov9 %36,36,37,38,39,40,41,42,43,44\n"
    "mov10 %45,45,46,47,48,49,50,51,52,53,54\n"
    "rnd %55,1\n"
    "add %55,55\n"
    "rnd2 %56,56,56\n"
    "add %57,50\n"
    "add %57,7\n"
    "sub %58,-58\n"
    "inc %59\n"
    "add %59,58\n"
    "mov %60,61\n"
    "dec %60\n"
    "mov %61,-6\n"
    "mul %61,-10\n"
    "mov %62,-7\n"
    "div %62,2\n"
    "mov %63,-7\n"
    "mod %63,2\n"
    "len %64,$0\n"
    "cmp %65,\"a\",\"b\"\n"
    "getreg $1,\"Software\\Quillrune\\Test\",\"Name\"\n"
    "getini $2,\"game.ini\",\"Game\",\"Title\"\n"
    "add $3,\"ab\"\n"
    "add $3,\"cd\"\n"
    "mov %base,1\n"
    "mov $4095,\"最後\"\n"
    "goto *over\n"
    "mov %99,1\n"
    "*over\n"
    "gosub *sub : add %66,6\n"
    "skip 2\n"
    "mov %98,1\n"
    "if %0 == 7 mov %67,67\n"
    "notif %0 == 7 mov %97,1\n"
    "if %0 >= 7 && %0 <= 7 mov %68,68\n"
    "notif %0 < 0 && %0 > 100 mov %69,69\n"
    "inc %70\n"
    "if %70 < 70 skip -1\n"
    "end\n"
    "*sub\n"
    "mov %66,60\n"
    "return\n";

// The dump lists only variables that are not zero or empty, numbers first by index and then
// strings. Commands skipped by goto, skip or a false notif would have set %97, %98 and %99, so
// those never appear.
std::string expectedEveryCommandDump() {
  std::string out = "%0=7\n";
  // Appends "%i=i" for each index from `from` through `to`, inclusive.
  auto same = [&](int from, int to) {
    for (int i = from; i <= to; i++) {
      std::string n = std::to_string(i);
      out += '%';
      out += n;
      out += '=';
      out += n;
      out += '\n';
    }
  };
  // %0 is 7 through numalias seven, and mov3 to mov6 fill %1 to %18. %19 is never written, so it
  // is left out.
  same(1, 18);
  // intlimit 20,0,100 clamps the mov of 250 to 100.
  out += "%20=100\n";
  // mov7 to mov10 fill %21 to %54. Then rnd %55,1 gives 0 and add makes 55, rnd2 56,56 gives 56,
  // 50+7=57, 0-(-58)=58, 1+58=59 and 61-1=60.
  same(21, 60);
  // -6*-10=60. -7/2 truncates to -3. -7 mod 2 is -1. The length of こんにちは is 10, counted in
  // Shift_JIS bytes. cmp "a","b" gives -1.
  out += "%61=60\n%62=-3\n%63=-1\n%64=10\n%65=-1\n";
  // *sub sets %66 to 60, and after the return the rest of the gosub line adds 6. The if, and both
  // compound conditions, set %67 to %69. The skip -1 loop counts %70 up to 70.
  same(66, 70);
  // mov %base writes %200 through numalias base,200.
  out += "%200=1\n";
  // $1 comes from the registry file and $2 from game.ini, both written by the test. $4095 is the
  // last string variable.
  out += "$0=こんにちは\n$1=Quillrune\n$2=星の物語\n$3=abcd\n$4095=最後\n";
  return out;
}

// Each test gets new folders. `outside` is the runner's current folder, so output paths given
// without a folder land there.
class Runner : public testing::Test {
 protected:
  TempFolder game, outside, config, runtime;
  // Points the runner's configuration lookups at `config`. The every-command test puts
  // quillrune/registry.reg there for getreg.
  ScopedEnv env{"XDG_CONFIG_HOME", config.path()};
  ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path()};

  // Script text is written in UTF-8 and stored as 0.txt in Shift_JIS.
  void script(const std::string& utf8) { game.writeSjis("0.txt", utf8); }
  // Appends the quoted game folder as the last argument and starts the runner in `outside`.
  ProgramResult run(const std::string& arguments) { return runRunner(arguments + " " + shellQuote(game.path()), outside.path()); }
};

TEST_F(Runner, DumpVarsOfAScriptThatUsesEveryCommand) {
  config.write("quillrune/registry.reg",
               "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillrune\\Test]\n\"Name\"=\"Quillrune\"\n");
  game.writeSjis("game.ini", "[Game]\nTitle=星の物語\n");
  script(kEveryCommand);
  ProgramResult r = run("--dump-vars vars.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errorOutput, "");
  EXPECT_EQ(outside.read("vars.txt"), expectedEveryCommandDump());
}

// A game that sets nothing still creates the dump file, with no lines.
TEST_F(Runner, DumpVarsOfANewGameIsEmpty) {
  script(P + "end\n");
  ProgramResult r = run("--dump-vars vars.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(outside.exists("vars.txt"));
  EXPECT_EQ(outside.read("vars.txt"), "");
}

// In a text line, $0 and %0 are replaced by their values, and -12 comes out in full-width digits.
// The colon in the second line stays part of the text.
TEST_F(Runner, Transcript) {
  script(P + "mov %0,-12\nmov $0,\"花子\"\n「$0」は%0点\n二行目:そのまま\nend\n");
  ProgramResult r = run("--transcript lines.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(outside.read("lines.txt"), "「花子」は－１２点\n二行目:そのまま\n");
}

// On a script error the dump still holds the state at the error (%0=3). The transcript is created
// but empty, since no text line ran.
TEST_F(Runner, AScriptErrorEndsWithStatus5AndPrintsTheBox) {
  script(P + "mov %0,3\nzap\n");
  ProgramResult r = run("--dump-vars vars.txt --transcript lines.txt");
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.errorOutput, errorBox("構文エラー", "不正な命令\"zap\"です。", "0.txt line:5", "\n|*start\n|mov %0,3\n>zap") +
                               "quillrune-headless: the run ended on a script error (exit status 5)\n");
  EXPECT_EQ(outside.read("vars.txt"), "%0=3\n");
  EXPECT_EQ(outside.read("lines.txt"), "");
}

// How a run ends, as its exit status and the line on standard error that
// says why. `OUT` in the arguments is replaced by the folder the runner
// starts in.
struct EndCase {
  std::string name, script, arguments;
  int status;
  // Matched as a substring, so a message that ends in a system-dependent path or error text can be
  // checked by its start.
  std::string saysWhy;  // found in standard error; "" = standard error is empty
  // When true, the test takes the single-instance lock before the run, so the runner must refuse
  // to start.
  bool instanceHeld = false;
};
// Makes gtest name a failing case by its name instead of dumping its fields.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class RunnerEnd : public Runner, public testing::WithParamInterface<EndCase> {};

TEST_P(RunnerEnd, ExitStatusAndReason) {
  const EndCase& c = GetParam();
  script(c.script);
  // Written for every case, but read only where the arguments contain --events. Its shot goes into
  // a missing folder.
  outside.write("events.txt", "shot missing/shot.bmp\n");
  int held = -1;
  if (c.instanceHeld) {
    // Takes the lock the runner asks for, under the XDG_RUNTIME_DIR this fixture sets, which is
    // what gives RefusedStart its status 6.
    ASSERT_TRUE(platformLockInstance("VerorUzud2", &held));
  }
  ProgramResult r = run(c.arguments);
  // Releases the lock right after the run so it cannot reach later cases.
  platformUnlockInstance(held);
  EXPECT_EQ(r.status, c.status);
  if (c.saysWhy.empty()) {
    EXPECT_EQ(r.errorOutput, "");
  } else {
    EXPECT_NE(r.errorOutput.find(c.saysWhy), std::string::npos) << r.errorOutput;
  }
}

// The text line gives the transcript and the shot something to hold.
const std::string kEnds = P + "mov %0,1\nテキスト\nend\n";
// Never ends by itself, so only --limit stops it.
const std::string kLoops = P + "inc %0\ngoto *start\n";
// Shows a text line, then fails on the unknown command.
const std::string kFails = P + "テキスト\nzap\n";
// Sends a media command and lets some sound time pass.
const std::string kSounds = P + "wavestop\nwait 50\nend\n";
const char kScriptError[] = "quillrune-headless: the run ended on a script error (exit status 5)\n";

// Statuses seen here: 0 normal end, 3 limit reached, 5 script error, 6 refused start and 7 an
// output that could not be written. /dev/full accepts an open but fails each write with no space
// left. A failed output turns the limit's 3 into 7 but leaves a script error's 5.
INSTANTIATE_TEST_SUITE_P(
    Runner, RunnerEnd,
    testing::Values(
        EndCase{"GameEnds", kEnds, "--transcript lines.txt --dump-vars vars.txt --shot-at-exit shot.bmp", 0, ""},
        EndCase{"LimitReached", kLoops, "--limit 20 --transcript lines.txt", 3, ""},
        EndCase{"ScriptError", kFails, "--transcript lines.txt", 5, kScriptError},
        EndCase{"RefusedStart", kEnds, "--dump-vars vars.txt", 6,
                "quillrune-headless: another engine holds the single-instance lock; nothing ran (exit status 6)\n",
                true},
        EndCase{"TranscriptInMissingFolder", kEnds, "--transcript missing/lines.txt", 7,
                "quillrune-headless: cannot write --transcript file "},
        EndCase{"DumpVarsOnFullDevice", kEnds, "--dump-vars /dev/full", 7,
                "quillrune-headless: cannot write --dump-vars file /dev/full: No space left on device\n"},
        EndCase{"ShotAtExitInMissingFolder", kEnds, "--shot-at-exit missing/shot.bmp", 7,
                "quillrune-headless: cannot write --shot-at-exit file "},
        EndCase{"ShotAtExitOnFullDevice", kEnds, "--shot-at-exit /dev/full", 7,
                "quillrune-headless: cannot write --shot-at-exit file /dev/full"},
        EndCase{"ShotEventInMissingFolder", kEnds, "--events events.txt", 7,
                "quillrune-headless: cannot write shot file missing/shot.bmp\n"},
        EndCase{"AudioOutInMissingFolder", kSounds, "--audio-out missing/sound.wav", 7,
                "quillrune-headless: cannot write --audio-out file "},
        EndCase{"AudioOutOnFullDevice", kSounds, "--audio-out /dev/full", 7,
                "quillrune-headless: cannot write --audio-out file /dev/full: No space left on device\n"},
        EndCase{"MediaLogInMissingFolder", kSounds, "--media-log missing/media.log", 7,
                "quillrune-headless: cannot write --media-log file "},
        EndCase{"MediaLogOnFullDevice", kSounds, "--media-log /dev/full", 7,
                "quillrune-headless: cannot write --media-log file /dev/full: No space left on device\n"},
        EndCase{"LimitThenUnwritableOutput", kLoops, "--limit 20 --dump-vars missing/vars.txt", 7,
                "cannot write --dump-vars file"},
        // The engine's own error outranks the file that could not be written.
        EndCase{"ScriptErrorThenUnwritableOutput", kFails, "--transcript missing/lines.txt", 5,
                "cannot write --transcript file"}),
    caseName<EndCase>);

// How far the counter got depends on timing inside the run, so only the start of the dump is
// checked.
TEST_F(Runner, TheLimitEndsARunWithStatus3) {
  script(P + "inc %0\ngoto *start\n");
  ProgramResult r = run("--limit 20 --dump-vars vars.txt");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.errorOutput, "");
  EXPECT_EQ(outside.read("vars.txt").substr(0, 3), "%0=");
}

// The --limit value is in milliseconds of virtual time.
TEST_F(Runner, TheLimitIsVirtualTime) {
  // 100000 passes of a tight loop take far less than the limit of 1 s of
  // virtual time: the run ends normally.
  script(P + "inc %0\nif %0 < 100000 goto *start\nend\n");
  ProgramResult r = run("--limit 1000 --dump-vars vars.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(outside.read("vars.txt"), "%0=100000\n");
}

// With no folder argument, the runner uses its current folder as the game. Relative output paths
// resolve there too.
TEST_F(Runner, TheGameFolderDefaultsToTheCurrentFolder) {
  script(P + "mov %0,1\nend\n");
  ProgramResult r = runRunner("--dump-vars vars.txt", game.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(game.read("vars.txt"), "%0=1\n");
}

TEST_F(Runner, OutputFilesAreRelativeToTheStartingFolder) {
  script(P + "mov %0,1\nテキスト\nend\n");
  // The missing folder is out under `outside`, so only the dump fails and the run ends with 7.
  ProgramResult r = run("--dump-vars out/vars.txt --transcript lines.txt --shot-at-exit shot.bmp");
  // The folder out does not exist: that file cannot be written, the others are.
  EXPECT_EQ(r.status, 7);
  // Output paths are resolved against the starting folder, not the game folder.
  EXPECT_FALSE(game.exists("lines.txt"));
  EXPECT_EQ(outside.read("lines.txt"), "テキスト\n");
  EXPECT_TRUE(outside.exists("shot.bmp"));
}

TEST_F(Runner, ShotAtExitIsAWindowSizedBitmap) {
  script(P + "end\n");
  ProgramResult r = run("--shot-at-exit shot.bmp");
  EXPECT_EQ(r.status, 0);
  std::string bmp = outside.read("shot.bmp");
  // 54 bytes of header plus 640 pixels * 3 bytes * 480 rows, a 24-bit picture of the default
  // window.
  ASSERT_EQ(bmp.size(), 54u + 1920u * 480u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // ;mode800 must be the script's first line; it makes the window 800x600, which is 2400 bytes per
  // row.
  script(";mode800\n" + P + "end\n");
  r = run("--shot-at-exit shot800.bmp");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(outside.read("shot800.bmp").size(), 54u + 2400u * 600u);
}

TEST_F(Runner, EventsThenAutoClickAnswerTheWaits) {
  // The first click wait ends at the click, the second at the key 5 ms into
  // it (8 ms with the wait's own looks at its empty queue, as in the wait
  // tests); the events used up, auto-click ends the third where the pointer
  // was moved.
  outside.write("events.txt", "# input\nwait\nclick 10 20\nwait\nsleep 5\nmove 30 40\nkey space\n");
  // clickpos reads where the last click was. resettimer and gettimer time the second click wait.
  script(P + "clickpos %0,%1\nresettimer\nclick\ngettimer %2\nclickpos %3,%4\nend\n");
  // The limit gives the auto-clicked run room to finish and ends the run without auto-click.
  ProgramResult r = run("--events events.txt --auto-click --limit 10000 --dump-vars vars.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errorOutput, "");
  EXPECT_EQ(outside.read("vars.txt"), "%0=10\n%1=20\n%2=8\n%3=30\n%4=40\n");
  // Without auto-click the third wait lasts until the limit.
  r = run("--events events.txt --limit 10000 --dump-vars vars.txt");
  // The third wait never ends, so clickpos %3,%4 never runs.
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(outside.read("vars.txt"), "%0=10\n%1=20\n%2=8\n");
}

// One bad command line. `GAME` in it stands for the game folder.
struct UsageCase {
  std::string name, arguments;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class RunnerUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(RunnerUsage, ExitsWithStatus4) {
  TempFolder game, outside;
  game.writeSjis("0.txt", P + "mov %0,1\nend\n");
  // A click line with no coordinates, read by EventsFileUnreadableLine.
  outside.write("bad-events.txt", "click here\n");
  std::string args = GetParam().arguments;
  size_t at = args.find("GAME");
  // Only the first GAME is replaced. In TwoGameFolders the second stays the literal word, which is
  // still a second folder argument.
  if (at != std::string::npos) args.replace(at, 4, shellQuote(game.path()));
  // The dump option is appended so that a missing vars.txt shows no script ran. In
  // LimitWithoutValue it becomes the value that --limit takes.
  ProgramResult r = runRunner(args + " --dump-vars vars.txt", outside.path());
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.errorOutput.find("usage: quillrune-headless"), std::string::npos) << r.errorOutput;
  EXPECT_FALSE(outside.exists("vars.txt"));  // nothing ran
}

// LimitTooLarge lies beyond the range of a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Runner, RunnerUsage,
                         testing::Values(UsageCase{"UnknownOption", "--frobnicate GAME"},
                                         UsageCase{"UnknownShortOption", "-x GAME"},
                                         UsageCase{"LimitNotANumber", "--limit soon GAME"},
                                         UsageCase{"LimitNegative", "--limit -5 GAME"},
                                         UsageCase{"LimitTooLarge", "--limit 99999999999 GAME"},
                                         UsageCase{"LimitWithoutValue", "GAME --limit"},
                                         UsageCase{"EventsWithoutValue", "GAME --events"},
                                         UsageCase{"EventsFileMissing", "--events missing.txt GAME"},
                                         UsageCase{"EventsFileUnreadableLine", "--events bad-events.txt GAME"},
                                         UsageCase{"TwoGameFolders", "GAME GAME"},
                                         UsageCase{"GameFolderMissing", "no-such-folder"}),
                         [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// Each option is the whole command line, with neither its file nor a game folder.
TEST(RunnerUsage, AnOptionWithoutItsFileIsAUsageError) {
  TempFolder outside;
  for (const char* option : {"--transcript", "--dump-vars", "--shot-at-exit"}) {
    ProgramResult r = runRunner(option, outside.path());
    EXPECT_EQ(r.status, 4) << option;
  }
}

// The single-file forms made by qrun-scramble run like the numbered files.
class Scrambled : public testing::Test {
 protected:
  // `numbered` holds the script files qrun-scramble reads. `single` holds the one file it writes,
  // which is the game the runner then plays.
  TempFolder numbered, single, outside, runtime;
  // The runner must not meet an engine this test process left holding its lock.
  ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path()};
  // The keyed form is written as qrun_sec.dat and the masked form as qrunipt.dat. Paths are
  // absolute, so the tool's current folder does not matter.
  ProgramResult scramble(const std::string& form) {
    return runProgram(QR_SCRAMBLE_BIN,
                      form + " " + shellQuote(numbered.path()) + " " +
                          shellQuote(single.file(form == "keyed" ? "qrun_sec.dat" : "qrunipt.dat")),
                      outside.path());
  }
  // Writes the variables to `dump` and the transcript to `dump` + ".lines".
  ProgramResult run(const TempFolder& game, const std::string& dump) {
    // Both outputs go to `outside`, named after `dump`.
    return runRunner("--dump-vars " + dump + " --transcript " + dump + ".lines " + shellQuote(game.path()),
                     outside.path());
  }
};

// 0.txt ends without a line end and jumps into 2.txt with no 1.txt in between. Labels are found
// across the files.
TEST_F(Scrambled, BothFormsRunLikeTheNumberedFiles) {
  numbered.writeSjis("0.txt", P + "mov $0,\"前半\"\ngoto *second");
  numbered.writeSjis("2.txt", "*second\nmov %1,2\nmov %2,5 : add $0,\"後半\"\nend\n");
  ProgramResult plain = run(numbered, "plain.txt");
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(outside.read("plain.txt"), "%1=2\n%2=5\n$0=前半後半\n");
  for (std::string form : {"keyed", "masked"}) {
    ASSERT_EQ(scramble(form).status, 0) << form;
    ProgramResult r = run(single, form + ".txt");
    EXPECT_EQ(r.status, 0) << form;
    EXPECT_EQ(r.errorOutput, "") << form;
    EXPECT_EQ(outside.read(form + ".txt"), outside.read("plain.txt")) << form;
    // Removes this form's file so the next form's file is the only script in `single`.
    std::remove(single.file(form == "keyed" ? "qrun_sec.dat" : "qrunipt.dat").c_str());
  }
}

TEST_F(Scrambled, LineEndsAndFileEndsAreReadAsInTheNumberedFiles) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    int status;
    std::string variables;  // as the numbered files leave them
  } cases[] = {
      // CR LF becomes LF; a CR kept would put text into the define block.
      {"CrLf", {{"0.txt", "*define\r\ngame\r\n*start\r\nmov %0,1\r\ngoto *more\r\n"},
                {"2.txt", "*more\r\nmov %1,2\r\nend\r\n"}},
       0, "%0=1\n%1=2\n"},
      // Every file is followed by a line feed, one that ends with its own
      // too: `skip` counts the empty line between the files.
      {"LineFeedAfterEveryFile", {{"0.txt", P + "skip 3\nmov %1,1\n"}, {"1.txt", "mov %2,2\nend\n"}}, 0, "%2=2\n"},
      {"LastLineWithoutLineFeed", {{"0.txt", P + "mov %1,1\ngoto *more"}, {"1.txt", "*more\nmov %2,2\nend"}},
       0, "%1=1\n%2=2\n"},
      // Ctrl-Z ends a file's text: the label after it is not there.
      {"CtrlZ", {{"0.txt", P + "mov %1,1\ngoto *after\n\x1a*after\nmov %2,2\nend\n"}}, 5, "%1=1\n"},
      // All at once, with text: "skip 2" passes the empty line after 0.txt
      // and lands on the first line of 1.txt, whose last line has no line end.
      {"CrLfFilesTextAndALastLineWithoutLineFeed",
       {{"0.txt", toSjis("*define\r\ngame\r\n*start\r\nmov $0,\"前\"\r\nskip 2\r\n")},
        {"1.txt", toSjis("inc %9\r\nmov %0,1\r\nこんにちは\r\ngoto *two")},
        {"2.txt", toSjis("*two\r\nadd $0,\"後\"\r\nend\x1a\r\nzap\r\n")}},
       0, "%0=1\n%9=1\n$0=前後\n"},
  };
  // Each case writes its own files into the same folders. The loop removes them at the end so the
  // next case starts without them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : c.files) numbered.write(name, bytes);
    ProgramResult plain = run(numbered, "plain.txt");
    // The numbered run sets the expected result. ASSERT stops the case there, since the scrambled
    // comparisons rest on it.
    ASSERT_EQ(plain.status, c.status);
    ASSERT_EQ(outside.read("plain.txt"), c.variables);
    for (std::string form : {"keyed", "masked"}) {
      ASSERT_EQ(scramble(form).status, 0) << form;
      ProgramResult r = run(single, form + ".txt");
      EXPECT_EQ(r.status, c.status) << form;
      EXPECT_EQ(outside.read(form + ".txt"), c.variables) << form;
      // The transcripts must match too. run() writes them next to each dump with ".lines" added.
      EXPECT_EQ(outside.read(form + ".txt.lines"), outside.read("plain.txt.lines")) << form;
      std::remove(single.file(form == "keyed" ? "qrun_sec.dat" : "qrunipt.dat").c_str());
    }
    // Removes the case's numbered files so later cases do not pick them up.
    for (const auto& file : c.files) std::remove(numbered.file(file.first).c_str());
  }
}

TEST_F(Scrambled, ErrorsNameTheSingleFile) {
  numbered.writeSjis("0.txt", P + "mov %0,1");
  numbered.writeSjis("1.txt", "zap\n");
  auto expected = [](const std::string& header) {
    return errorBox("構文エラー", "不正な命令\"zap\"です。", header, "\n|*start\n|mov %0,1\n>zap") + kScriptError;
  };
  ProgramResult plain = run(numbered, "plain.txt");
  EXPECT_EQ(plain.errorOutput, expected("1.txt line:1"));
  ASSERT_EQ(scramble("keyed").status, 0);
  ProgramResult keyed = run(single, "keyed.txt");
  EXPECT_EQ(keyed.status, 5);
  EXPECT_EQ(keyed.errorOutput, expected("qrun_sec.dat line:5"));
  std::remove(single.file("qrun_sec.dat").c_str());
  ASSERT_EQ(scramble("masked").status, 0);
  ProgramResult masked = run(single, "masked.txt");
  EXPECT_EQ(masked.errorOutput, expected("qrunipt.dat line:5"));
}

TEST_F(Scrambled, UsageErrors) {
  // No arguments and an unknown form are both usage errors, with status 4.
  EXPECT_EQ(runProgram(QR_SCRAMBLE_BIN, "", outside.path()).status, 4);
  EXPECT_EQ(runProgram(QR_SCRAMBLE_BIN, "rot13 a b", outside.path()).status, 4);
  // A folder without script files.
  EXPECT_EQ(runProgram(QR_SCRAMBLE_BIN, "keyed " + shellQuote(numbered.path()) + " out.dat", outside.path()).status, 1);
  // The empty folder gives status 1 and leaves no output file.
  EXPECT_FALSE(outside.exists("out.dat"));
}

}  // namespace
