// The C libraries open files by UTF-8 names that hold any folder: the font
// (wuxfont), a sound effect and the music (ovn) are copied into a folder whose
// name holds Latin-1 and Japanese characters and blanks, and each is opened
// there by its whole name. Under the ANSI code pages the check runs with
// (scripts/windows-check.sh: 1252 and 932, QEL_EXPECT_CODEPAGE) the same
// name as narrow text reaches no file, so only the wide open can pass.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ovn/ovn.h"
#include "wuxfont/wuxfont.h"
#include "wuxsys/wide.h"
#include "wuxsys/wuxsys.h"

namespace {

namespace fs = std::filesystem;

const std::string FOLDER = "Café ゲーム フォルダ";

struct WideNames : testing::Test {
  void SetUp() override {
    unsigned long error = 0;
    std::wstring self = wuxsys::modulePath(error).value_or(L"");
    folder = fs::path(wuxsys::folderOf(self)) / *wuxsys::wide(FOLDER) / *wuxsys::wide("田中");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path data(QEL_PROGRAM_DIR);
    for (const char* file : {"font.ttf", "se/step.wav", "bgm/title.ogg"})
      fs::copy_file(data / file, folder / fs::path(file).filename());
    if (const char* codepage = std::getenv("QEL_EXPECT_CODEPAGE")) {
      EXPECT_EQ(::GetACP(), std::stoul(codepage));
    }
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder.parent_path(), ignored);
  }
  // The whole name in UTF-8, as the engine hands it to the libraries.
  std::string name(const char* file) const { return wuxsys::utf8((folder / file).wstring()); }

  fs::path folder;
};

TEST_F(WideNames, EveryDataFileOpensByItsWholeName) {
  for (const char* file : {"font.ttf", "step.wav", "title.ogg"}) {
    FILE* opened = WUXS_fopen(name(file).c_str(), "rb");
    EXPECT_NE(opened, nullptr) << name(file);
    if (opened) std::fclose(opened);
    // What the wide open is for: the narrow name misses the file.
    if (::GetACP() != CP_UTF8) {
      FILE* narrow = std::fopen(name(file).c_str(), "rb");
      EXPECT_EQ(narrow, nullptr) << "the code page " << ::GetACP() << " reads " << name(file);
      if (narrow) std::fclose(narrow);
    }
  }
  EXPECT_EQ(WUXS_fopen("\xff\xfe.wav", "rb"), nullptr) << "a name that is not UTF-8";
}

TEST_F(WideNames, TheFontDrawsFromAFolderOfAnyName) {
  KIV_Face* face = KIV_load(name("font.ttf").c_str(), 16);
  ASSERT_NE(face, nullptr);
  KIV_Bitmap* bitmap = KIV_createBitmap(face, "ゲーム");
  ASSERT_NE(bitmap, nullptr);
  EXPECT_GT(KIV_bitmapSize(bitmap)[0], 16);
  KIV_releaseBitmap(bitmap);
  KIV_release(face);
}

TEST_F(WideNames, SoundAndMusicPlayFromAFolderOfAnyName) {
  ASSERT_EQ(OVN_initialize(), 1) << "no audio device (ALSOFT_DRIVERS=null gives one)";
  OVN_Sound* sound = OVN_loadSound(name("step.wav").c_str());
  EXPECT_NE(sound, nullptr);
  OVN_freeSound(sound);
  OVN_playMusic(name("title.ogg").c_str());
  OVN_MusicStatus status{};
  OVN_getMusicStatus(&status);
  EXPECT_EQ(status.playing, 1);
  EXPECT_GT(status.framesStreamed, 0u);
  OVN_stopMusic();
  OVN_quit();
}

}  // namespace
