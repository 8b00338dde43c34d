/*
 * Exercises the per-user settings layer against a temporary data directory that holds joe.ini. It
 * covers settings sets chosen by a slash in the login name and the reading and saving of the Main,
 * history, favourites, appearance, window and service sections. It also covers the defaults filled
 * in when keys are absent and the beep that follows the Sound setting. Before each test the
 * UserSettingsTest fixture logs in joe with set 0, swaps in a fixed screen for the metrics hook
 * and resets the shell hooks and frame layout. TearDown clears the login, rights and settings-set
 * globals so one test's state does not reach the next. Written values are checked by reading
 * joe.ini back directly with GetPrivateProfileStringA.
 */
#include "core/user_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/appstate.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "core/tests/core_util_test_dir.h"

namespace {

// Screen size that TestScreen reports. SetUp does not reset these, so a test that depends on the
// size sets both values itself.
int g_screenWidth = 800, g_screenHeight = 600;
// Fixed chrome sizes: a 19-pixel caption and menu and 4-pixel frames. The placement tests build
// their expected numbers from these, for example 600 - 19 - 8 = 573 for the main window's height
// on an 800 by 600 screen.
void TestScreen(ScreenMetrics* out) {
  out->width = g_screenWidth;
  out->height = g_screenHeight;
  out->captionHeight = 19;
  out->frameWidth = 4;
  out->frameHeight = 4;
  out->menuHeight = 19;
}

// A logged-in user in a fresh data directory, with no rebuild of the shell.
class UserSettingsTest : public ::testing::Test {
 protected:
  // The user name goes both into g_app and into the settings layer. Set 0 gives plain section
  // names with no suffix.
  void SetUp() override {
    snprintf(g_app.userName, sizeof g_app.userName, "joe");
    SetSettingsUser("joe", 0);
    g_screenHooks.metrics = TestScreen;
    g_userSettingsHooks = kDefaultUserSettingsHooks;
    g_main.reserved = 0;
    g_main.allReview = 0;
    g_frameLayout = FrameLayout();
  }
  // Clears the login, rights and settings-set globals that SetUp and the tests change, and puts
  // back the metrics hook saved at construction. The screen size stays as the last test left it.
  void TearDown() override {
    g_screenHooks.metrics = savedMetrics_;
    g_app.userName[0] = 0;
    g_userIniName[0] = 0;
    g_settingsSet = 0;
    g_userRights = UserRights();
  }
  // Reads one key straight from joe.ini in the test directory, outside the settings code, so tests
  // see what was really written. An absent key reads as "<missing>", and a value longer than 4095
  // characters is cut.
  std::string Section(const char* section, const char* key) {
    char value[4096];
    GetPrivateProfileStringA(section, key, "<missing>", value, sizeof value, dir_.File("joe.ini").c_str());
    return value;
  }
  UtilTestDir dir_;
  // Initialised when the fixture is constructed, before SetUp installs TestScreen, so it holds the
  // hook that was in force before the test.
  void (*savedMetrics_)(ScreenMetrics*) = g_screenHooks.metrics;
};

}  // namespace

// SplitSettingsSet cuts the login at the slash in place and returns the number after it. A suffix
// that is not a number, as in "ann/x", still loses its slash but gives set 0.
TEST(SettingsSet, LoginNameSplitsAtTheSlash) {
  struct Case {
    const char* login;
    const char* name;
    int set;
  } cases[] = {{"joe/2", "joe", 2}, {"joe", "joe", 0}, {"ann/x", "ann", 0}, {"a/12", "a", 12}};
  for (const Case& c : cases) {
    char name[64];
    std::strcpy(name, c.login);
    EXPECT_EQ(SplitSettingsSet(name), c.set) << c.login;
    EXPECT_STREQ(name, c.name) << c.login;
  }
  // Only the first eight characters of the user name make the ini name, so "longusername" gives
  // longuser.ini. A non-zero set appends "/3" to section names, while set 0 leaves them bare.
  SetSettingsUser("longusername", 3);
  EXPECT_STREQ(g_userIniName, "longuser.ini");
  char section[64];
  SettingsSection("Main", section, sizeof section);
  EXPECT_STREQ(section, "Main/3");
  SetSettingsUser("joe", 0);
  SettingsSection("Favourites", section, sizeof section);
  EXPECT_STREQ(section, "Favourites");
}

TEST_F(UserSettingsTest, SetTwoKeepsItsOwnMainAndSharesHistoryAndBookNames) {
  dir_.Write("joe.ini",
             "[Main]\r\nSound=NO\r\nBookName 1=Work\r\nRight Margin=60\r\n"
             "[Main/2]\r\nSound=YES\r\nRight Margin=80\r\nCurrent Book Set=1\r\n"
             "[Find History]\r\nHistory 1=needle\r\n"
             "[Favourites]\r\nFavourite 1=quorl:plain/set\r\n"
             "[Favourites/2]\r\nFavourite 2=quorl:set/two\r\n");
  // In set 2, the Main/2 keys override Main for Sound and Right Margin, BookName keys come only
  // from Main, and Find History is shared. Favourites come from Favourites/2 alone, so slot 0,
  // which only the plain section fills, reads empty.
  SetSettingsUser("joe", 2);
  ReadSettings();
  EXPECT_EQ(g_user.sound, 1u);
  EXPECT_EQ(g_user.rightMargin, 80u);
  EXPECT_STREQ(g_bookSetNames[0], "Work");
  // A book set name absent from the file falls back to "Bookmark Set n", counted from 1.
  EXPECT_STREQ(g_bookSetNames[1], "Bookmark Set 2");
  EXPECT_STREQ(g_findHistory[0], "needle");
  EXPECT_STREQ(g_favourites[0], "");
  EXPECT_STREQ(g_favourites[1], "quorl:set/two");
  // The stored Current Book Set of 1 reads back as 2, one higher than the stored value.
  EXPECT_EQ(g_user.currentBookSet, 2u);

  // SaveSettings writes the set's own keys into Main/2 only, so Main keeps its Right Margin of 60.
  // History goes to the shared section, and BookName keys are kept out of Main/2.
  g_user.rightMargin = 66;
  std::strcpy(g_findHistory[1], "second");
  SaveSettings();
  EXPECT_EQ(Section("Main/2", "Right Margin"), "66");
  EXPECT_EQ(Section("Main", "Right Margin"), "60");
  EXPECT_EQ(Section("Find History", "History 2"), "second");
  EXPECT_EQ(Section("Main", "BookName 1"), "Work");
  EXPECT_EQ(Section("Main/2", "BookName 1"), "<missing>");

  // Back in set 0 the plain Main values return, and the history saved from set 2 is seen because
  // that section is shared.
  SetSettingsUser("joe", 0);
  ReadSettings();
  EXPECT_EQ(g_user.sound, 0u);
  EXPECT_EQ(g_user.rightMargin, 60u);
  EXPECT_STREQ(g_findHistory[1], "second");
  EXPECT_STREQ(g_favourites[0], "quorl:plain/set");
}

TEST_F(UserSettingsTest, DefaultsAndNamedSetMode) {
  // British English is on only for this read, so the defaults checked below are the ones
  // ReadSettings chose with it on.
  g_app.britishEnglish = true;
  ReadSettings();
  g_app.britishEnglish = false;
  EXPECT_EQ(g_user.dictionary1, 2057u);
  EXPECT_EQ(g_user.dictionaryOptions, 75614084u);
  EXPECT_EQ(g_user.readingMode, 4u);
  EXPECT_STREQ(g_user.messageFile, "message.txt");
  EXPECT_STREQ(g_user.printerMargin, "1080 1080 1080 1080");
  EXPECT_EQ(g_user.singleClick, 1u);
  EXPECT_EQ(g_user.mime, 0u);
  EXPECT_STREQ(g_spellLexicons.autocorrect, "autocorr.tlx");
  EXPECT_STREQ(g_bookSetNames[19], "Bookmark Set 20");
  EXPECT_DOUBLE_EQ(g_windowRatio, 0.5);
  // No ini file existed, so every value above is a default.
  EXPECT_FALSE(dir_.Exists("joe.ini"));  // reading writes nothing

  // With the named-sets flag reserved in the program settings, book set names get no default and
  // read empty.
  g_main.reserved = kReservedNamedSets;
  ReadSettings();
  EXPECT_STREQ(g_bookSetNames[0], "");
}

TEST_F(UserSettingsTest, ReadSettingsReadsRightsAndRunsTheShellHooks) {
  // The file holds a default rights line and a line for joe; joe's own value of 255 is the one
  // expected.
  dir_.Write("security.ww", "default 0x8001\r\njoe 255\r\n");
  // Statics, so the capture-less lambdas below can reach them. They are zeroed here because
  // statics keep their values across repeated runs.
  static int toolbarReads, rebuilds;
  toolbarReads = rebuilds = 0;
  g_userSettingsHooks.readToolbarSettings = [] { ++toolbarReads; };
  g_userSettingsHooks.rebuild = [] { ++rebuilds; };
  ReadSettings();
  EXPECT_EQ(g_userRights.word, 255u);
  EXPECT_EQ(toolbarReads, 1);
  EXPECT_EQ(rebuilds, 1);
  // With g_settingsRebuild cleared, ReadSettings skips the rebuild hook. The flag is set back at
  // once because the fixture does not reset it.
  g_settingsRebuild = false;
  ReadSettings();
  g_settingsRebuild = true;
  EXPECT_EQ(rebuilds, 1);

  // The rights switches of the program settings reach HasRight.
  g_main.allReview = 1;
  // With the rights word cleared, RIGHT_REVIEW can come only from g_main.allReview.
  g_userRights.word = 0;
  EXPECT_TRUE(HasRight(RIGHT_REVIEW));
  g_main.allReview = 0;
  EXPECT_FALSE(HasRight(RIGHT_REVIEW));
}

// A stored ratio is clamped to 0.1 through 0.9, so 0.95 gives 0.9 and 0.05 gives 0.1. Text that
// does not parse falls back to 0.5, and so does a value as far out as 7, which is not clamped to
// 0.9.
TEST_F(UserSettingsTest, WindowRatioIsKeptInRange) {
  struct Case {
    const char* stored;
    double ratio;
  } cases[] = {{"0.300000", 0.3}, {"0.95", 0.9}, {"0.05", 0.1}, {"junk", 0.5}, {"7", 0.5}};
  for (const Case& c : cases) {
    dir_.Write("joe.ini", std::string("[Main]\r\nWindow Ratio=") + c.stored + "\r\n");
    ReadSettings();
    EXPECT_DOUBLE_EQ(g_windowRatio, c.ratio) << c.stored;
  }
  // The ratio is written with six decimals, so 0.25 is stored as "0.250000".
  g_windowRatio = 0.25;
  WriteSettings(false);
  EXPECT_EQ(Section("Main", "Window Ratio"), "0.250000");
}

TEST_F(UserSettingsTest, MainWindowDefaultsAtBothScreenSizes) {
  g_screenWidth = 800;
  g_screenHeight = 600;
  ReadWindowPlacements(WINDOW_MAIN);
  WindowPlacement p = g_windowPlacements[WINDOW_MAIN];
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.width, 800);  // as wide as the screen
  EXPECT_EQ(p.height, 600 - 19 - 8);
  EXPECT_EQ(p.top, 0);  // centred above the top: moved onto the screen
  EXPECT_EQ(p.show, 0);

  // On a large screen the main window stops at 1024 by 768 and is centred. Left is (1600 - 1024) /
  // 2 = 288, and top is (1200 - 27 - 768) / 2 - 27 = 175, where 27 is the caption plus two frames.
  g_screenWidth = 1600;
  g_screenHeight = 1200;
  ReadWindowPlacements(WINDOW_MAIN);
  p = g_windowPlacements[WINDOW_MAIN];
  EXPECT_EQ(p.width, 1024);
  EXPECT_EQ(p.height, 768);
  EXPECT_EQ(p.left, (1600 - 1024) / 2);
  EXPECT_EQ(p.top, (1200 - 19 - 8 - 768) / 2 - 19 - 8);

  // The panes share the same width: a third for the message base.
  g_frameLayout.statusBarHeight = 20;
  // With a 20-pixel status bar shown, the panes lose 8 + 19 + 19 + 29 + 20 = 95 pixels of chrome.
  // So the message base pane is 768 - 95 - 3 = 670 high and 1024 / 3 = 341 wide.
  g_user.statusBar = 1;
  ReadWindowPlacements(WINDOW_MESSAGE_BASE);
  ReadWindowPlacements(WINDOW_MESSAGE);
  const int chrome = 2 * 4 + 19 + 19 + 29 + 20;
  EXPECT_EQ(g_windowPlacements[WINDOW_MESSAGE_BASE].width, 1024 / 3);
  EXPECT_EQ(g_windowPlacements[WINDOW_MESSAGE_BASE].height, 768 - chrome - 3);
  EXPECT_EQ(g_windowPlacements[WINDOW_MESSAGE].left, 1024 / 3);
  // The message pane starts where the base pane ends and takes the other two thirds less a pair of
  // frames and 3 pixels: 682 - 8 - 3 = 671.
  EXPECT_EQ(g_windowPlacements[WINDOW_MESSAGE].width, 2 * 1024 / 3 - 8 - 3);
  // The status window gets a fixed left of 300 and leaves its width to the system default.
  ReadWindowPlacements(WINDOW_STATUS);
  EXPECT_EQ(g_windowPlacements[WINDOW_STATUS].left, 300);
  EXPECT_EQ(g_windowPlacements[WINDOW_STATUS].width, CW_USEDEFAULT);
}

TEST_F(UserSettingsTest, StoredPlacementsAreNormalised) {
  struct Case {
    const char* stored;
    WindowPlacement expected;
  } cases[] = {
      {"32768 32768 32768 32768 1", {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 1}},
      {"32768 40 500 400 1", {0, 0, 500, 400, 1}},
      {"-20 -5 500 400 3", {0, 0, 500, 400, 3}},
      {"10 20 30 40 1", {10, 20, 30, 40, 1}},
      {"10 20 30", {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 1}},  // not a position
  };
  // Each line is read into slot 3, whose key is Mail. An all-32768 line reads as default position
  // and width with height 0. A 32768 left with a real size puts the window at 0,0, and negative
  // coordinates are raised to 0.
  for (const Case& c : cases) {
    dir_.Write("joe.ini", std::string("[Windows]\r\nMail=") + c.stored + "\r\n");
    ReadWindowPlacements(3);
    const WindowPlacement& p = g_windowPlacements[3];
    EXPECT_EQ(p.left, c.expected.left) << c.stored;
    EXPECT_EQ(p.top, c.expected.top) << c.stored;
    EXPECT_EQ(p.width, c.expected.width) << c.stored;
    EXPECT_EQ(p.height, c.expected.height) << c.stored;
    EXPECT_EQ(p.show, c.expected.show) << c.stored;
  }

  // On write, both CW_USEDEFAULT and -1 go out as 32768. A placement like slot 8's, with left and
  // width both -1, is not written at all.
  g_windowPlacements[7] = {CW_USEDEFAULT, -1, 300, CW_USEDEFAULT, 1};
  WriteWindowPlacements(7);
  EXPECT_EQ(Section("Windows", "Address"), "32768 32768 300 32768 1");
  g_windowPlacements[8] = {-1, 5, -1, 5, 1};
  WriteWindowPlacements(8);
  EXPECT_EQ(Section("Windows", "Viewer"), "<missing>");
  // In set 2, placements go to the Windows/2 section, as other sections do.
  SetSettingsUser("joe", 2);
  WriteWindowPlacements(7);
  EXPECT_EQ(Section("Windows/2", "Address"), "32768 32768 300 32768 1");

  // The scheduler's instance starts minimised.
  snprintf(g_app.userName, sizeof g_app.userName, "sched");
  // A user named sched gets SW_SHOWMINNOACTIVE for the main window. The name stays set until
  // TearDown clears it.
  ReadWindowPlacements(WINDOW_MAIN);
  EXPECT_EQ(g_windowPlacements[WINDOW_MAIN].show, SW_SHOWMINNOACTIVE);

  char name[32];
  // Kind 16 is named "Message Base", while a kind with no name, such as 31, is written as its
  // number.
  WindowKindName(16, name, sizeof name);
  EXPECT_STREQ(name, "Message Base");
  WindowKindName(31, name, sizeof name);
  EXPECT_STREQ(name, "31");
  // A short buffer gets a cut name and nothing beyond it is written.
  struct {
    char name[8];
    char guard[8];
  } small;
  // The guard bytes right after the 8-byte buffer show that WindowKindName stops at the given
  // size: seven characters of the name plus the terminator.
  std::memset(small.guard, 'G', sizeof small.guard);
  WindowKindName(16, small.name, sizeof small.name);
  EXPECT_STREQ(small.name, "Message");
  EXPECT_EQ(std::string(small.guard, sizeof small.guard), "GGGGGGGG");
}

TEST_F(UserSettingsTest, AppearanceEntries) {
  // Every font slot starts as a known "Default" entry, so slots that the ini leaves alone can be
  // told apart.
  for (FontTableEntry& e : g_fonts) e = FontTableEntry{"Default", 10, 0, 1, 2, nullptr};
  dir_.Write("joe.ini",
             "[Appearance]\r\nThread=<Arial> 12 1 255 16777215\r\nEditor=Courier 10 0 0 0\r\n"
             "Mvw Url=<Times New Roman> 9 -1 4 5\r\nMvw Fixed=<Broken> x\r\n");
  // A face must be in angle brackets and be followed by size, style and two colours. Thread fills
  // slot 0, Mvw Url fills slot 11, and the unbracketed Editor line and the short Mvw Fixed line
  // change nothing.
  ReadAppearance("joe.ini", 0);
  EXPECT_STREQ(g_fonts[0].face, "Arial");
  EXPECT_EQ(g_fonts[0].size, 12);
  EXPECT_EQ(g_fonts[0].style, 1u);
  EXPECT_EQ(g_fonts[0].textColour, 255u);
  EXPECT_EQ(g_fonts[0].backColour, 16777215u);
  EXPECT_STREQ(g_fonts[17].face, "Default");  // no angle brackets: unchanged
  EXPECT_STREQ(g_fonts[10].face, "Default");  // numbers missing: unchanged
  EXPECT_STREQ(g_fonts[11].face, "Times New Roman");
  EXPECT_EQ(g_fonts[11].style, 0u);  // "no style" reads as plain here

  g_fonts[5] = FontTableEntry{"Tahoma", 8, 2, 3, 4, nullptr};
  // Saving in set 4 writes the appearance to Appearance/4 in the same bracketed form; slot 5 is
  // the Current Involved key.
  SetSettingsUser("joe", 4);
  SaveSettings();
  EXPECT_EQ(Section("Appearance/4", "Current Involved"), "<Tahoma> 8 2 3 4");
  for (FontTableEntry& e : g_fonts) e = FontTableEntry();
  // The cleared slots reread from set 4 get Tahoma back, so write and read agree on the section
  // and the format.
  ReadAppearance("joe", 4);
  EXPECT_STREQ(g_fonts[5].face, "Tahoma");
  EXPECT_EQ(g_fonts[5].style, 2u);
}

TEST_F(UserSettingsTest, QuotingDefaultsByService) {
  struct Case {
    const char* key;
    const char* attribution;
    uint32_t copyOnly;
  } cases[] = {
      {"dvn", "%firstname%,\\n\\n", 0},
      {"quorl", "%firstname%,\\n\\n", 0},
      {"FENWOLD", "%firstname%,\\n\\n", 0},
      {"local", "None", 1},
      {"net", "In article %messageid%, %realname% wrote:\\n", 1},
      {"bix", "In article %messageid%, %realname% wrote:\\n", 1},
  };
  // copyOnly starts at 7, so each case shows the call writes it. It becomes 0 for dvn, quorl and
  // FENWOLD, and 1 for local, net and bix.
  for (const Case& c : cases) {
    uint32_t copyOnly = 7;
    EXPECT_STREQ(ReadServiceQuoting(c.key, &copyOnly), c.attribution) << c.key;
    EXPECT_EQ(copyOnly, c.copyOnly) << c.key;
  }
  // An empty service key gives an empty attribution and leaves copyOnly at 7.
  uint32_t untouched = 7;
  EXPECT_STREQ(ReadServiceQuoting("", &untouched), "");
  EXPECT_EQ(untouched, 7u);

  // Keys stored under "Service net" override both the attribution and the copy-only default; Copy
  // Only=NO gives 0.
  dir_.Write("joe.ini", "[Service net]\r\nAttribution=%realname% said:\r\nCopy Only=NO\r\n");
  uint32_t copyOnly = 1;
  EXPECT_STREQ(ReadServiceQuoting("net", &copyOnly), "%realname% said:");
  EXPECT_EQ(copyOnly, 0u);
}

TEST_F(UserSettingsTest, ServiceAddressKeepsThePasswordScrambledOnDisk) {
  std::strcpy(g_serviceAddress.emailAddress, "joe@example.com");
  std::strcpy(g_serviceAddress.realName, "Joe Bloggs");
  std::strcpy(g_serviceAddress.popAccount, "joeb");
  std::strcpy(g_serviceAddress.popPassword, "s3cret!");
  // The password is scrambled only in the file: the stored value starts with $ and lacks the plain
  // text, while the copy in memory is unchanged.
  WriteServiceAddress("net");
  EXPECT_STREQ(g_serviceAddress.popPassword, "s3cret!");  // memory stays plain
  std::string stored = Section("Service net", "Pop Password");
  EXPECT_EQ(stored[0], '$');
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);

  // Zeroing the struct shows the values come back from the file. Reading a service that has no
  // section returns false and clears the address rather than keeping net's.
  std::memset(&g_serviceAddress, 0, sizeof g_serviceAddress);
  EXPECT_TRUE(ReadServiceSettings("net"));
  EXPECT_STREQ(g_serviceAddress.popPassword, "s3cret!");
  EXPECT_STREQ(g_serviceAddress.emailAddress, "joe@example.com");
  EXPECT_FALSE(ReadServiceSettings("dvn"));
  EXPECT_STREQ(g_serviceAddress.emailAddress, "");  // not net's address

  // The same table in fenwold.ini; a plain stored password is used as it is.
  dir_.Write("fenwold.ini", "[Service net]\r\nPop Password=plain\r\nReal Name=Shared\r\n");
  // With fenwold.ini present, ReadServiceAddress returns its values, and the password, having no $
  // mark, is not unscrambled.
  EXPECT_TRUE(ReadServiceAddress("net"));
  EXPECT_STREQ(g_serviceAddress.popPassword, "plain");
  EXPECT_STREQ(g_serviceAddress.realName, "Shared");

  // Real names are kept per service, so a name written for quorl is not seen for bix.
  WriteServiceAddress("");
  std::strcpy(g_serviceRealName, "Joseph");
  WriteServiceRealName("quorl");
  EXPECT_STREQ(ReadServiceRealName("quorl"), "Joseph");
  EXPECT_STREQ(ReadServiceRealName("bix"), "");
}

namespace {
// Counters for the fake box and beep hooks, zeroed inside the test before each box.
int g_beeps = 0;
int g_boxes = 0;
}  // namespace

// A warning box beeps with the user's Sound setting: as read at log-in, and
// as changed and saved later (the options dialog saves through SaveSettings).
TEST_F(UserSettingsTest, WarningBoxesBeepWithTheSoundSetting) {
  // This fixture does not replace the UI seams, unlike UiTest, so they are saved here and put back
  // at the end.
  const UiSeams savedUi = g_ui;
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) {
    ++g_boxes;
    return IDOK;
  };
  g_ui.beep = [](UINT) { ++g_beeps; };
  const struct {
    const char* ini;
    int beeps;
  } cases[] = {
      {"[Main]\r\nSound=NO\r\n", 0},
      {"[Main]\r\nSound=YES\r\n", 1},
      {"[Main]\r\nRight Margin=60\r\n", 1},  // on by default
  };
  // Each case rereads joe.ini, so g_user.sound comes from the file before the box is shown.
  for (const auto& c : cases) {
    dir_.Write("joe.ini", c.ini);
    ReadSettings();
    g_beeps = g_boxes = 0;
    msgwarn("Something went wrong");
    EXPECT_EQ(g_boxes, 1) << c.ini;
    EXPECT_EQ(g_beeps, c.beeps) << c.ini;
  }

  // Changing g_user.sound and saving is enough for the next box to follow the new value, and the
  // file then holds NO.
  g_user.sound = 0;
  SaveSettings();
  g_beeps = 0;
  msgwarn("Quiet now");
  EXPECT_EQ(g_beeps, 0);
  EXPECT_EQ(Section("Main", "Sound"), "NO");
  g_user.sound = 1;
  SaveSettings();
  msgwarn("Loud again");
  EXPECT_EQ(g_beeps, 1);
  g_ui = savedUi;
}
