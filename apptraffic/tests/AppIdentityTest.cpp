// SPDX-License-Identifier: MIT
// Processes into applications: the desktop's unit names, desktop entries,
// and the executable's name where there is no application unit.
#include "apptraffic/AppIdentity.h"

#include <gtest/gtest.h>

#include "apptraffic/tests/ProcFixture.h"

namespace {

// Follows a process to its application in the order the namer does it: an id out of the cgroup's
// text, a name and an icon out of the desktop entry of that id, then both joined for pids in a
// /proc and a data folder made by the fixture. The last test covers the folders and languages read
// from the environment, which the namer here gets as plain arguments. An empty id means that no
// application unit was found, and the executable's name then takes its place. V2 wraps a path into
// the single line of a cgroup v2 process.
std::string V2(const std::string& path) {
  return "0::" + path + "\n";
}

// Plain dashes part the launcher, the id and the random end, while an escaped one belongs to the
// id: app-gnome-google\x2dchrome-42.scope loses "app-gnome-" and "-42", and \x2d then turns into
// the dash of google-chrome.
TEST(AppIdentity, UnitNamesGiveTheDesktopsApplicationId) {
  const std::string user = "/user.slice/user-1000.slice/user@1000.service";
  const struct {
    const char* Why;
    std::string Cgroup;
    std::string Id;
  } rows[] = {
      {"GNOME's scope", V2(user + "/app.slice/app-gnome-firefox-1234.scope"), "firefox"},
      {"GNOME, a reverse-DNS id", V2(user + "/app.slice/app-gnome-org.gnome.Nautilus-5678.scope"),
       "org.gnome.Nautilus"},
      {"an escaped dash inside the id",
       V2(user + "/app.slice/app-gnome-google\\x2dchrome-42.scope"), "google-chrome"},
      {"Flatpak", V2(user + "/app.slice/app-flatpak-org.mozilla.firefox-1234.scope"),
       "org.mozilla.firefox"},
      {"KDE, no launcher", V2(user + "/app.slice/app-org.kde.konsole-1234.scope"),
       "org.kde.konsole"},
      {"KDE's launcher", V2(user + "/app.slice/app-kde-org.kde.dolphin-9f3e2a.scope"),
       "org.kde.dolphin"},
      {"systemd-run / autostart service with an instance",
       V2(user + "/app.slice/app-gnome-org.gnome.Evolution\\x2dalarm\\x2dnotify@autostart.service"),
       "org.gnome.Evolution-alarm-notify"},
      {"a service without an instance", V2(user + "/app.slice/app-org.kde.kdeconnect.service"),
       "org.kde.kdeconnect"},
      {"a terminal's child runs in a unit of its own",
       V2(user + "/app.slice/app-org.gnome.Terminal.slice/vte-spawn-0a1b.scope"), ""},
      {"a login session", V2("/user.slice/user-1000.slice/session-2.scope"), ""},
      {"a system service", V2("/system.slice/NetworkManager.service"), ""},
      {"the root cgroup", V2("/"), ""},
      {"a scope without its random part", V2(user + "/app.slice/app-firefox.scope"), ""},
      {"an id that would leave the folder",
       V2(user + "/app.slice/app-gnome-..\\x2f..\\x2fetc\\x2fpasswd-1.scope"), ""},
      {"cgroup v1 (hybrid): systemd's named hierarchy",
       "12:cpu,cpuacct:/\n1:name=systemd:" + user + "/app.slice/app-gnome-firefox-7.scope\n0::/\n",
       "firefox"},
      {"nothing at all", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Why);
    EXPECT_EQ(AppIdFromCgroup(row.Cgroup), row.Id);
  }
}

// Groups before and after [Desktop Entry] carry a Name too, and one an Icon, so a parser that
// overlooks where a group starts or ends gives "New Window", "Other" or "wrong".
TEST(AppIdentity, TheDesktopEntryGivesTheNameInTheUsersLanguageAndTheIcon) {
  const std::string text =
      "# comment\n[Desktop Action new]\nName=New Window\nIcon=wrong\n"
      "[Desktop Entry]\nType=Application\nName=Files\nName[ja]=ファイル\nName[de]=Dateien\n"
      "Icon=org.gnome.Nautilus\n[Desktop Action x]\nName=Other\n";
  // Languages are tried in the order given: the text has no Name[ja_JP], so ja decides, and with
  // no match for fr_FR or fr the plain Name is left.
  const struct {
    std::vector<std::string> Languages;
    const char* Name;
  } rows[] = {
      {{"ja_JP", "ja"}, "ファイル"},
      {{"de_AT", "de"}, "Dateien"},
      {{"fr_FR", "fr"}, "Files"},
      {{}, "Files"},
  };
  for (const auto& row : rows) {
    const auto entry = ParseDesktopEntry(text, row.Languages);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Name, row.Name);
    EXPECT_EQ(entry->Icon, "org.gnome.Nautilus");
  }
  // An entry needs a Name inside [Desktop Entry] itself: an Icon alone is not enough, nor is a
  // Name in another group.
  EXPECT_FALSE(ParseDesktopEntry("[Desktop Entry]\nIcon=x\n", {}));
  EXPECT_FALSE(ParseDesktopEntry("[Other]\nName=x\n", {}));
}

TEST(AppIdentity, ProcessesAreNamedByTheirApplicationElseTheirExecutable) {
  TProcFixture fixture;
  const std::string apps = "/user.slice/user-1000.slice/user@1000.service/app.slice/";
  fixture.AddDesktopEntry("org.mozilla.firefox",
                          "[Desktop Entry]\nName=Firefox\nIcon=org.mozilla.firefox\n");
  fixture.AddDesktopEntry("org.kde.konsole",
                          "[Desktop Entry]\nName=Konsole\nIcon=utilities-terminal\n");
  fixture.Add(10, V2(apps + "app-flatpak-org.mozilla.firefox-1234.scope"), "GeckoMain");
  fixture.Add(11, V2(apps + "app-org.kde.konsole-99.scope"), "konsole");
  // Has an application unit but no desktop entry: the id then serves as the name as well, and the
  // icon stays empty.
  fixture.Add(12, V2(apps + "app-gnome-org.example.NoEntry-5.scope"), "noentry");
  fixture.Add(13, V2("/user.slice/user-1000.slice/session-2.scope"), "curl", "/usr/bin/curl");
  // comm keeps 15 bytes; the executable's file has the whole name.
  fixture.Add(14, V2("/"), "gnome-software-", "/usr/bin/gnome-software-helper");
  // The kernel adds " (deleted)" to the link of an executable whose file was removed; neither that
  // nor the 3.11 may show up in the name.
  fixture.Add(15, V2("/"), "python3", "/usr/bin/python3.11 (deleted)");
  // Listed by the scan, gone before it was read.
  fixture.Add(16, std::nullopt, std::nullopt);
  // The cgroup can be read but gives no application, and there is no comm to fall back on, so
  // there is no identity.
  fixture.Add(17, V2("/"), std::nullopt);

  TAppNamer namer(fixture.Proc(), {fixture.Data()}, {"en_GB", "en"});
  // Pid 18 was never added to the fixture, so its folder does not exist at all.
  const struct {
    int Pid;
    std::optional<TAppIdentity> Identity;
  } rows[] = {
      {10, TAppIdentity{"org.mozilla.firefox", "Firefox", "org.mozilla.firefox"}},
      {11, TAppIdentity{"org.kde.konsole", "Konsole", "utilities-terminal"}},
      {12, TAppIdentity{"org.example.NoEntry", "org.example.NoEntry", ""}},
      {13, TAppIdentity{"curl", "curl", ""}},
      {14, TAppIdentity{"gnome-software-helper", "gnome-software-helper", ""}},
      {15, TAppIdentity{"python3", "python3", ""}},
      {16, std::nullopt},
      {17, std::nullopt},
      {18, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Pid);
    const auto identity = namer.Identify(row.Pid);
    // Once both are known to agree, the check of identity alone also covers the access to
    // row.Identity below.
    ASSERT_EQ(identity.has_value(), row.Identity.has_value());
    if (!identity) continue;
    EXPECT_EQ(identity->Id, row.Identity->Id);
    EXPECT_EQ(identity->Name, row.Identity->Name);
    EXPECT_EQ(identity->Icon, row.Identity->Icon);
  }
}

TEST(AppIdentity, TheEnvironmentNamesTheFoldersAndLanguages) {
  setenv("HOME", "/home/u", 1);
  setenv("XDG_DATA_HOME", "/home/u/data", 1);
  setenv("XDG_DATA_DIRS", "/opt/share:relative/ignored:/usr/share", 1);
  // The user's own folder leads, XDG_DATA_DIRS follows in its order without the relative path, and
  // flatpak's two export folders close the list.
  EXPECT_EQ(DataDirsFromEnvironment(),
            (std::vector<std::string>{"/home/u/data", "/opt/share", "/usr/share",
                                      "/home/u/.local/share/flatpak/exports/share",
                                      "/var/lib/flatpak/exports/share"}));
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_DIRS");
  EXPECT_EQ(DataDirsFromEnvironment(),
            (std::vector<std::string>{"/home/u/.local/share", "/usr/local/share", "/usr/share",
                                      "/home/u/.local/share/flatpak/exports/share",
                                      "/var/lib/flatpak/exports/share"}));
  // Both outrank LANG, so a value left over from the shell that runs the tests would decide
  // instead.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(LanguagesFromEnvironment(), (std::vector<std::string>{"ja_JP", "ja"}));
  // LANG still says ja_JP here, so the empty list shows that LC_ALL wins and that the C locale
  // asks for no translation.
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(LanguagesFromEnvironment(), std::vector<std::string>{});
}

}  // namespace
