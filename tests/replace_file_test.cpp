// Writing a file by replacing it: the file is the old one or the new one,
// never a part, and no temporary file stays behind.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "game_fixture.h"
#include "platform/platform.h"

namespace {

std::vector<std::string> entries(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, ReplacesTheOldFileAndKeepsItsPermissions) {
  TempFolder folder;
  folder.write("save1.dat", "old contents, longer than the new ones");
  chmod(folder.file("save1.dat").c_str(), 0600);
  std::string bytes("new\0bytes", 9);
  ASSERT_TRUE(platformWriteFileReplacing(folder.file("save1.dat").c_str(), bytes.data(), bytes.size()));
  EXPECT_EQ(folder.read("save1.dat"), bytes);
  EXPECT_EQ(entries(folder), std::vector<std::string>{"save1.dat"});
  struct stat st;
  ASSERT_EQ(stat(folder.file("save1.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ReplaceFile, MakesANewFileAndFindsItsFolderWhateverItsCase) {
  TempFolder folder;
  std::filesystem::create_directory(folder.file("Out"));
  ASSERT_TRUE(platformWriteFileReplacing((folder.path() + "/OUT\\pic.bmp").c_str(), "BM", 2));
  EXPECT_EQ(folder.read("Out/pic.bmp"), "BM");
  ASSERT_TRUE(platformWriteFileReplacing(folder.file("empty.dat").c_str(), "", 0));
  EXPECT_TRUE(folder.exists("empty.dat"));
  EXPECT_EQ(folder.read("empty.dat"), "");
}

TEST(ReplaceFile, AFailedWriteKeepsWhatWasThereAndLeavesNoTemporaryFile) {
  TempFolder folder;
  // A folder where the file should go: the rename cannot replace it.
  std::filesystem::create_directory(folder.file("gloval.sav"));
  folder.write("gloval.sav/inside", "kept");
  EXPECT_FALSE(platformWriteFileReplacing(folder.file("gloval.sav").c_str(), "abc", 3));
  EXPECT_EQ(folder.read("gloval.sav/inside"), "kept");
  EXPECT_EQ(entries(folder), std::vector<std::string>{"gloval.sav"});
  // A folder that does not exist.
  EXPECT_FALSE(platformWriteFileReplacing(folder.file("missing/save1.dat").c_str(), "abc", 3));
  EXPECT_EQ(entries(folder), std::vector<std::string>{"gloval.sav"});
}

}  // namespace
