// A high-density screen for real: a Wayland compositor (weston, on its X11
// backend under Xvfb) whose output scale is 2 gives the window a drawable
// twice its size in each direction. The engine's renderer output, read back,
// has the picture enlarged to the drawable's pixels (sharp mode: every
// picture pixel a 2 x 2 block, black borders round it), and mouse positions
// in window points come back to the picture's pixels exactly, the border
// outside it. The window runs in a child process, since SDL is set up once
// per process.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// The window in points, as the player's settings give it, and what an
// output scale of 2 makes of it.
constexpr int kWindowWidth = 1000, kWindowHeight = 600;
constexpr int kDrawableWidth = 2 * kWindowWidth, kDrawableHeight = 2 * kWindowHeight;
// Sharp mode: the 640 x 480 picture twice enlarged, in the middle.
constexpr int kPictureLeft = (kDrawableWidth - 2 * 640) / 2, kPictureTop = (kDrawableHeight - 2 * 480) / 2;

bool onPath(const char* program) {
  const char* path = getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Every picture pixel its own colour.
uint32_t pictureColour(int x, int y) { return (uint32_t)(x & 0xFF) << 16 | (uint32_t)(y & 0xFF) << 8 | (x >> 8) << 4 | (y >> 8); }

pid_t start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int keepFd = -1) {
  pid_t child = fork();
  if (child != 0) return child;
  for (const std::string& setting : environment) putenv(strdup(setting.c_str()));
  int quiet = open("/dev/null", O_RDWR);
  dup2(quiet, 0);
  dup2(quiet, 1);
  dup2(quiet, 2);
  for (int fd = 3; fd < 1024; fd++)
    if (fd != keepFd) close(fd);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// What the child found, one fact a line.
[[noreturn]] void showInChild(const std::string& folder, const std::string& socket) {
  alarm(120);  // a window system that never answers ends the child, not the run
  FILE* report = fopen((folder + "/report.txt").c_str(), "w");
  if (!report) _exit(91);
  setenv("SDL_VIDEODRIVER", "wayland", 1);
  setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
  unsetenv("DISPLAY");
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("TMPDIR", folder.c_str(), 1);
  theEngine = new Engine();
  theEngine->instanceMutex = -1;
  theEngine->screenWidth = 640;
  theEngine->screenHeight = 480;
  platformCreateWindow(640, 480);
  uint8_t* picture = platformWindowPicture();
  for (int y = 0; y < 480; y++) {
    uint8_t* row = picture + (size_t)(479 - y) * 640 * 3;  // bottom-up BGR
    for (int x = 0; x < 640; x++) {
      uint32_t c = pictureColour(x, y);
      row[3 * x] = (uint8_t)c;
      row[3 * x + 1] = (uint8_t)(c >> 8);
      row[3 * x + 2] = (uint8_t)(c >> 16);
    }
  }
  platformWindowPictureChanged(0, 479);
  platformShowWindow();

  // The compositor tells the window its output's scale once it is shown.
  SDL_Window* window = SDL_GetWindowFromID(1);
  SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
  if (!renderer) {
    fprintf(report, "no window or renderer: %s\n", SDL_GetError());
    fclose(report);
    _exit(0);
  }
  int windowWidth = 0, windowHeight = 0, drawableWidth = 0, drawableHeight = 0;
  for (uint32_t until = platformTicks() + 10000; (int32_t)(until - platformTicks()) > 0;) {
    platformWaitMessage(platformTicks() + 20);
    while (platformPeekMessage(nullptr, 0, 0, true)) {
    }
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(renderer, &drawableWidth, &drawableHeight);
    if (windowWidth == kWindowWidth && drawableWidth == kDrawableWidth && drawableHeight == kDrawableHeight) break;
  }
  fprintf(report, "window %dx%d drawable %dx%d\n", windowWidth, windowHeight, drawableWidth, drawableHeight);

  std::vector<uint32_t> frame;
  int frameWidth = 0, frameHeight = 0;
  if (!sdlReadFrame(frame, &frameWidth, &frameHeight)) {
    fprintf(report, "cannot read the frame: %s\n", SDL_GetError());
  } else {
    long wrong = 0;
    std::string first;
    for (int y = 0; y < frameHeight; y++) {
      for (int x = 0; x < frameWidth; x++) {
        int px = x - kPictureLeft, py = y - kPictureTop;
        bool inPicture = px >= 0 && px < 2 * 640 && py >= 0 && py < 2 * 480;
        uint32_t expected = inPicture ? pictureColour(px / 2, py / 2) : 0;
        uint32_t got = frame[(size_t)y * frameWidth + x] & 0xFFFFFF;
        if (got == expected) continue;
        if (wrong++ == 0) {
          char at[128];
          snprintf(at, sizeof at, " first at %d,%d: %06x, not %06x", x, y, got, expected);
          first = at;
        }
      }
    }
    fprintf(report, "wrong pixels %ld%s\n", wrong, first.c_str());
  }

  // Mouse positions in window points, as SDL gives them.
  const int points[][2] = {{180, 60}, {181, 61}, {500, 300}, {819, 539}, {179, 300}, {820, 300}, {500, 59}};
  for (const auto& p : points) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(window);
    motion.motion.x = p[0];
    motion.motion.y = p[1];
    SDL_PushEvent(&motion);
    platformWaitMessage(platformTicks() + 5);
    PlatformMessage m;
    bool seen = false;
    while (platformPeekMessage(&m, 0, 0, true)) {
      if (m.id != MSG_MOUSEMOVE || seen) continue;
      seen = true;
      fprintf(report, "point %d,%d -> %d,%d\n", p[0], p[1], m.x, m.y);
    }
    if (!seen) fprintf(report, "point %d,%d -> nothing\n", p[0], p[1]);
  }
  fclose(report);
  _exit(0);  // what the window system's libraries keep to the end is theirs
}

TEST(SdlHighDensity, ThePictureFillsTheDrawablesPixelsAndTheMouseMapsBackExactly) {
  bool inCi = getenv("CI") != nullptr;
  for (const char* program : {"weston", "Xvfb"}) {
    if (onPath(program)) continue;
    if (inCi) FAIL() << program << " is not installed (tools/packages.txt lists it)";
    GTEST_SKIP() << program << " is not installed: no Wayland compositor to give a high-density window";
  }
  char folderTemplate[] = "/tmp/qr-sdl-hidpi-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  std::string folder = folderTemplate;
  chmod(folder.c_str(), 0700);
  mkdir((folder + "/config").c_str(), 0700);
  mkdir((folder + "/config/quillrune").c_str(), 0700);
  {
    std::ofstream settings(folder + "/config/quillrune/player.ini");
    settings << "scale=sharp\nwindow=" << kWindowWidth << "x" << kWindowHeight << "\nfullscreen=0\n";
  }

  // Xvfb on a free display, which it names on a pipe once it is ready.
  int displayPipe[2];
  ASSERT_EQ(pipe(displayPipe), 0);
  pid_t xvfb = start({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", "2560x1600x24",
                      "-nolisten", "tcp"},
                     {}, displayPipe[1]);
  close(displayPipe[1]);
  std::string display;
  char c;
  pollfd waitDisplay{displayPipe[0], POLLIN, 0};
  while (poll(&waitDisplay, 1, 30000) == 1 && read(displayPipe[0], &c, 1) == 1 && c != '\n') display += c;
  close(displayPipe[0]);

  // weston says it is ready through the service manager's notification socket.
  std::string notifyPath = folder + "/notify";
  int notify = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  snprintf(address.sun_path, sizeof address.sun_path, "%s", notifyPath.c_str());
  ASSERT_EQ(bind(notify, (sockaddr*)&address, sizeof address), 0);
  pid_t weston = -1;
  std::string ready;
  if (!display.empty()) {
    weston = start({"weston", "--backend=x11-backend.so", "--scale=2", "--width=1200", "--height=800", "--use-pixman",
                    "--socket=quillrune-hidpi", "--no-config", "--modules=systemd-notify.so",
                    "--log=" + folder + "/weston.log"},
                   {"DISPLAY=:" + display, "XDG_RUNTIME_DIR=" + folder, "NOTIFY_SOCKET=" + notifyPath});
    pollfd waitReady{notify, POLLIN, 0};
    char message[256];
    ssize_t n = poll(&waitReady, 1, 30000) == 1 ? recv(notify, message, sizeof message - 1, 0) : -1;
    if (n > 0) ready.assign(message, (size_t)n);
  }
  close(notify);

  std::string report;
  if (ready.find("READY=1") != std::string::npos) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) showInChild(folder, "quillrune-hidpi");
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::ifstream in(folder + "/report.txt");
    std::stringstream text;
    text << in.rdbuf();
    report = text.str();
  }
  stop(weston);
  stop(xvfb);
  std::ifstream log(folder + "/weston.log");
  std::stringstream westonLog;
  westonLog << log.rdbuf();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  ASSERT_NE(ready.find("READY=1"), std::string::npos) << "weston did not start:\n" << westonLog.str();

  std::ostringstream expected;
  expected << "window " << kWindowWidth << "x" << kWindowHeight << " drawable " << kDrawableWidth << "x"
           << kDrawableHeight << "\n"
           << "wrong pixels 0\n"
           // The picture's top-left pixel, its neighbour, the middle, the
           // bottom-right; then the border on the left, right and top.
           << "point 180,60 -> 0,0\n"
           << "point 181,61 -> 1,1\n"
           << "point 500,300 -> 320,240\n"
           << "point 819,539 -> 639,479\n"
           << "point 179,300 -> -1,240\n"
           << "point 820,300 -> 640,240\n"
           << "point 500,59 -> 320,-1\n";
  EXPECT_EQ(report, expected.str());
  EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

}  // namespace
