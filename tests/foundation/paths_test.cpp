// The path model: the classic rows of the path routines and the rows for host (POSIX) paths.
#include "foundation/paths.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/settings.h"
#include "support/test_support.h"

namespace velunor {
namespace {

// The call is stored as a function and runs only in the loop at the end of the test, after the
// home folder and the setting are in place.
struct Row {
  const char* routine;
  std::function<std::string()> call;
  std::string expected;
};

// The text form: a disk-image path counts as no family (the rows below never name one).
std::string StripPath(std::string_view path, int nameLimit = kDefaultNameLimit) {
  return velunor::StripPath(path, nameLimit, kNoImageFamily);
}

// Empty parts stay visible: the root of "/home/u" comes out as a leading "|". An empty list and a
// list with one empty part both give "".
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "|" : "") + parts[i];
  return out;
}

TEST(Paths, EdgeTable) {
  testsupport::ScopedHome home;
  // The strict rows of MakeLegalName depend on this setting: with it "a(b)!" becomes "a_b)_",
  // without it the text stays as it is.
  SaveOption("aksysNamingRestriction", "1");
  // The separator rules depend on the form of the path. Classic paths split at '\' and '/', a
  // colon counts in the Macintosh form, and a path starting with '/' splits at '/' alone. On a 704
  // path the name starts after the fourth part and may hold backslashes itself, while on a 640
  // path it starts after the last one. Climbing with ".." stops at the root: three steps up from
  // c:\a\b still give c:\x.wav.
  const std::vector<Row> rows = {
      {"StripPath", [] { return StripPath("c:\\samples\\kick.wav"); }, "kick.wav"},
      {"StripPath", [] { return StripPath("c:/samples/kick.wav"); }, "kick.wav"},
      {"StripPath", [] { return StripPath("Macintosh HD:Samples:Kick"); }, "Kick"},
      {"StripPath", [] { return StripPath("kick.wav"); }, "kick.wav"},
      {"StripPath", [] { return StripPath("c:kick.wav"); }, "c:kick.wav"},
      {"StripPath", [] { return StripPath("704\\a\\b\\c\\Name\\With\\Slash"); }, "Name\\With\\Slash"},
      {"StripPath", [] { return StripPath("640\\a\\b\\c\\Name\\With\\Slash"); }, "Slash"},  // family 10
      {"GetFolder", [] { return GetFolder("c:"); }, "c:\\"},
      {"GetFolder", [] { return GetFolder("kick.wav"); }, ""},
      {"GetFolder", [] { return GetFolder("Macintosh HD:Samples:Kick"); }, "Macintosh HD:Samples:"},
      {"GetExtension", [] { return GetExtension("Kick.WAV"); }, ".wav"},
      {"GetExtension", [] { return GetExtension("c:\\my.folder\\kick"); }, ".folder\\kick"},
      {"StripExtension", [] { return StripExtension("c:\\my.folder\\kick"); }, "c:\\my.folder\\kick"},
      {"StripExtension", [] { return StripExtension(".wav"); }, ".wav"},
      {"StripExtension", [] { return StripExtension("kick.tar.gz"); }, "kick.tar"},
      {"RemoveBackslash", [] { return RemoveBackslash("c:\\"); }, "c:\\"},
      {"StripTrailingBackslash", [] { return StripTrailingBackslash("c:\\"); }, "c:"},
      {"SplitPath", [] { return Join(SplitPath("{c:\\img\\disk.iso}\\vol\\prog")); }, "{c:\\img\\disk.iso}|vol|prog"},
      // Both separators split, runs of them and the ends leave no empty part.
      {"PathParts", [] { return Join(PathParts("\\Disk 1//Folder\\\\Sub/name.wav\\")); }, "Disk 1|Folder|Sub|name.wav"},
      {"PathParts", [] { return Join(PathParts("\\/")); }, ""},
      {"ResolveRelativePath", [] { return ResolveRelativePath("c:\\a\\b\\inst.exs", "x.wav"); }, "c:\\a\\b\\x.wav"},
      {"ResolveRelativePath", [] { return ResolveRelativePath("c:\\a\\b\\inst.exs", "..\\s\\x.wav"); }, "c:\\a\\s\\x.wav"},
      {"ResolveRelativePath", [] { return ResolveRelativePath("c:\\a\\b\\inst.exs", "..\\..\\..\\x.wav"); }, "c:\\x.wav"},
      {"ResolveRelativePath", [] { return ResolveRelativePath("c:\\a\\b\\inst.exs", "d:\\x.wav"); }, "d:\\x.wav"},
      // A relative path with a folder resolves in the base file's folder, not below the file itself.
      {"ResolveRelativePath", [] { return ResolveRelativePath("c:\\a\\b\\inst.exs", "s\\x.wav"); }, "c:\\a\\b\\s\\x.wav"},
      {"MakeRelativePath", [] { return MakeRelativePath("c:\\a\\s\\x.wav", "c:\\a\\b\\inst.exs"); }, "..\\s\\x.wav"},
      {"MakeRelativePath", [] {
         // With the third argument the steps up are returned as a count instead of being written
         // as "..\" in the text. The -1 would show up in the result if the count were not set.
         int levels = -1;
         std::string r = MakeRelativePath("c:\\a\\s\\x.wav", "c:\\a\\b\\inst.exs", &levels);
         return r + " " + std::to_string(levels);
       }, "s\\x.wav 1"},
      {"MakeRelativePath", [] { return MakeRelativePath("d:\\x.wav", "c:\\a\\inst.exs"); }, "d:\\x.wav"},
      {"MakeLegalName", [] { return MakeLegalName("  a:b"); }, "__a_b"},
      {"MakeLegalName", [] { return MakeLegalName("a(b)!", true); }, "a_b)_"},
      {"MakeDosFileName", [] { return MakeDosFileName("CON"); }, ""},
      {"MakeDosFileName", [] { return MakeDosFileName("con"); }, "con"},
      {"MakeDosFileName", [] { return MakeDosFileName("my file.wav"); }, "my_file_wav"},
      {"CleanTargetName", [] { return CleanTargetName("My Long Sample Name.wav", 13); }, "mylongsa.wav"},

      // Host paths: '/' separates, ':' and '\' belong to names, leading digits do not make a device path.
      {"StripPath", [] { return StripPath("/home/u/a:b.wav"); }, "a:b.wav"},
      {"StripPath", [] { return StripPath("/home/u/Samples:Kick:x"); }, "Samples:Kick:x"},
      {"StripPath", [] { return StripPath("/home/u/a\\b.wav"); }, "a\\b.wav"},
      {"StripPath", [] { return StripPath("/home/u/1take.wav"); }, "1take.wav"},
      {"GetFolder", [] { return GetFolder("/home/u/a:b.wav"); }, "/home/u/"},
      {"GetFolder", [] { return GetFolder("/x"); }, "/"},
      {"StripExtension", [] { return StripExtension("/home/my.folder/kick"); }, "/home/my.folder/kick"},
      {"StripExtension", [] { return StripExtension("/home/u/a:b.wav"); }, "/home/u/a:b"},
      {"AddBackslash", [] { return AddBackslash("/home/u"); }, "/home/u/"},
      {"AddBackslash", [] { return AddBackslash("/home/u/"); }, "/home/u/"},
      {"AddBackslash", [] { return AddBackslash("c:\\a"); }, "c:\\a\\"},
      {"RemoveBackslash", [] { return RemoveBackslash("/home/u/"); }, "/home/u"},
      {"RemoveBackslash", [] { return RemoveBackslash("/"); }, "/"},
      {"StripTrailingBackslash", [] { return StripTrailingBackslash("/"); }, "/"},
      {"SplitPath", [] { return Join(SplitPath("/home/u/a:b.wav")); }, "|home|u|a:b.wav"},
      {"ResolveRelativePath", [] { return ResolveRelativePath("/s/a/inst.exs", "x.wav"); }, "/s/a/x.wav"},
      {"ResolveRelativePath", [] { return ResolveRelativePath("/s/a/inst.exs", "..\\b\\x.wav"); }, "/s/b/x.wav"},
      {"ResolveRelativePath", [] { return ResolveRelativePath("/s/a/inst.exs", "../../../../x.wav"); }, "/x.wav"},
      {"ResolveRelativePath", [] { return ResolveRelativePath("/s/a/inst.exs", "/other/x.wav"); }, "/other/x.wav"},
      {"MakeRelativePath", [] { return MakeRelativePath("/s/a/x.wav", "/s/b/inst.exs"); }, "../a/x.wav"},
      {"MakeRelativePath", [] { return MakeRelativePath("/s/A/x.wav", "/s/a/inst.exs"); }, "../A/x.wav"},
      {"GetDevicePart", [] { return GetDevicePart("{/img/d\\x.iso}\\VOL\\P"); }, "{/img/d\\x.iso}"},
      {"GetDevicePart", [] { return GetDevicePart("704\\VOL"); }, "704"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.call(), r.expected) << r.routine;
}

// A device path is a number or an image path in braces, and it must end there or go on with a
// backslash. So "1take.wav" and "{x}.wav" are ordinary file names, and a path starting with '/' is
// never a device path in these rows, whatever its last part looks like.
TEST(Paths, KindsOfPath) {
  struct Kind {
    const char* path;
    bool device, image;
  };
  const Kind kinds[] = {
      {"704\\VOL\\PROG", true, false}, {"704", true, false},          {"{/img/disk.iso}\\VOL", true, true},
      {"{/img/disk.iso}", true, true}, {"1take.wav", false, false},   {"/home/u/1take.wav", false, false},
      {"{x}.wav", false, false},       {"/home/u/{x}.wav", false, false}, {"", false, false},
      {"Macintosh HD:Kick", false, false},
  };
  for (const Kind& k : kinds) {
    EXPECT_EQ(IsDevicePath(k.path), k.device) << k.path;
    EXPECT_EQ(IsVirtualDrivePath(k.path), k.image) << k.path;
  }
  // The leading number decides the family, 11 here. The same digits at the end of a host path mean
  // nothing and give 0.
  EXPECT_EQ(FamilyOfPath("704\\a"), 11);
  EXPECT_EQ(FamilyOfPath("/home/u/704"), 0);
  EXPECT_TRUE(HasNoDriveLetter("/home"));
  EXPECT_FALSE(HasNoDriveLetter("c:\\x"));
  // Positions count from 1, and the text in braces is skipped. "{c:\a\b.img}" is 12 characters
  // long, so the first backslash behind it is at 13, not the one inside the image path. 0 means
  // not found.
  EXPECT_EQ(InStrAfterImage("{c:\\a\\b.img}\\x\\y", "\\"), 13);
  EXPECT_EQ(InStrAfterImage("abc", "c"), 3);
  EXPECT_EQ(InStrAfterImage("{abc}", "z"), 0);
}

TEST(Paths, EmuNamesInDiskImagesUseTheGivenFamily) {
  // The callback receives the image part with its braces and answers with a family: 11 for this
  // one image and 10 for others.
  const ImageFamilyFn family = [](std::string_view image) { return image == "{/img/emu.iso}" ? 11 : 10; };
  // Family 11 counts the image as the first of four leading parts, so after a, b and c the rest
  // "N\x" is one name. With family 10 the same layout is cut at the last backslash.
  EXPECT_EQ(velunor::StripPath("{/img/emu.iso}\\a\\b\\c\\N\\x", kDefaultNameLimit, family), "N\\x");
  EXPECT_EQ(velunor::StripPath("{/img/akai.iso}\\a\\b\\c\\N\\x", kDefaultNameLimit, family), "x");
  EXPECT_EQ(FamilyOfPath("{/img/emu.iso}\\a", family), 11);
  // The text of an image path does not tell its family. Without a callback the answer is 0, and
  // the wrapper below therefore cuts at the last backslash.
  EXPECT_EQ(FamilyOfPath("{/img/emu.iso}\\a"), 0);
  EXPECT_EQ(StripPath("{/img/emu.iso}\\a\\b\\c\\N\\x"), "x");
}

// Names from media never become separators, wildcards, "." or "..".
TEST(Paths, LegalNamesNeverEscapeTheFolder) {
  testsupport::ScopedHome home;
  // Covers names made of dots alone, climbing paths, wildcards, a control character, reserved DOS
  // names and leading spaces.
  const char* hostile[] = {"..", ".", "...", "a/../b", "..\\x", "*.*", "a?b", "x\x01y", "etc/passwd", "CON", "con",
                           "NUL", "a:b", "   .."};
  for (const char* name : hostile) {
    // Each name goes through every cleaner, and CleanTargetName through several target numbers,
    // since the rules for length and characters depend on the target.
    for (const std::string& out : {MakeLegalName(name), MakeLegalName(name, true), CleanTargetName(name, 0),
                                   CleanTargetName(name, 1), CleanTargetName(name, 9), CleanTargetName(name, 13),
                                   MakeDosFileName(name)}) {
      // The colon is not in this list: on host paths it is an ordinary part of a name.
      EXPECT_EQ(out.find_first_of("/\\*?"), std::string::npos) << name << " -> " << out;
      EXPECT_NE(out, ".") << name;
      EXPECT_NE(out, "..") << name;
    }
  }
  // Dots are replaced only where they would make up the whole name; a dot between other characters
  // stays, as "a.b" shows.
  EXPECT_EQ(MakeLegalName(".."), "__");
  EXPECT_EQ(MakeLegalName("").size(), 0u);
  EXPECT_EQ(MakeLegalName("a.b"), "a.b");
  // Target 13 gives lower-case 8.3 names, and a reserved device name gets an underscore in front.
  // Target 1 keeps the case and simply drops the wildcards.
  EXPECT_EQ(CleanTargetName("CON", 13), "_con");
  EXPECT_EQ(CleanTargetName("K*ck?.wav", 1), "Kck.wav");
  // A host folder in front is the caller's and is kept; any other folder text is not a folder.
  EXPECT_EQ(CleanTargetName("/out/My Long Sample Name.wav", 13), "/out/mylongsa.wav");
  EXPECT_EQ(CleanTargetName("..\\x.wav", 13), "x.wav");
}

TEST(Paths, StrictSetFollowsTheSetting) {
  testsupport::ScopedHome home;
  // Strictness needs both the argument and the setting. With the setting at 0, the strict call
  // gives the same text as the plain one.
  SaveOption("aksysNamingRestriction", "0");
  EXPECT_EQ(MakeLegalName("a(b)!", true), "a(b)!");
  EXPECT_EQ(MakeLegalName("a(b)!"), "a(b)!");
}

TEST(Paths, MacNameLengthsAndAbbreviation) {
  testsupport::ScopedHome home;
  const std::string name40(40, 'n');
  // Checked before the option is saved: without it a name of 45 characters passes unchanged.
  EXPECT_EQ(FitMacNameLength("/out/" + name40 + ".aiff"), "/out/" + name40 + ".aiff");
  SaveOption("MacNameLengths", "1");
  // The limit is 31 characters for the file name including its extension: 26 + 5 for ".aiff". The
  // folder does not count toward it, and the extension comes out in lower case.
  EXPECT_EQ(FitMacNameLength("/out/" + name40 + ".AIFF"), "/out/" + std::string(26, 'n') + ".aiff");

  // A path that is short enough is returned as it is.
  EXPECT_EQ(AbbreviatePath("c:\\a\\b", 10, 20), "c:\\a\\b");
  // The tail half "ongname.wav" holds no separator: the whole file name follows "..\".
  EXPECT_EQ(AbbreviatePath("c:\\folder\\sub\\verylongname.wav", 100, 70), "c:\\folder\\..\\verylongname.wav");
  // The drive and the first folder stay, and one ".." stands for everything left out, here the
  // three folders bbbbbbbb, cc and dd.
  EXPECT_EQ(AbbreviatePath("c:\\aa\\bbbbbbbb\\cc\\dd\\e.wav", 100, 50), "c:\\aa\\..\\e.wav");
}

}  // namespace
}  // namespace velunor
