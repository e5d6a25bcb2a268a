// Files, folders and ZIP archives as scripts reach them, in a temporary
// folder, and the replaceable system operations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <functional>


#include "htscriptparse/scriptos.h"
#include "htscriptparse/scriptzip.h"
#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

// Opening without append truncates the file, so loops that reuse one path such as bad.zip leave no
// tail of a longer earlier archive behind.
void WriteBytes(const std::filesystem::path& P, const std::string& B) {
  std::ofstream f(P, std::ios::binary);
  f.write(B.data(), static_cast<std::streamsize>(B.size()));
}

// A file that cannot be opened reads as an empty string, so comparing the result with non-empty
// text also proves that the file exists.
std::string ReadBytes(const std::filesystem::path& P) {
  std::ifstream f(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Low byte first, the order ZIP fields use: 0x1234 is appended as 34 12. V must fit in 16 bits,
// since the casts to char drop whatever lies above.
void Put16(std::string& D, uint32_t V) {
  D.push_back(static_cast<char>(V & 0xFF));
  D.push_back(static_cast<char>(V >> 8));
}
// Low half first, so the signature 0x04034b50 comes out as the bytes 50 4B 03 04, which begin with
// "PK".
void Put32(std::string& D, uint32_t V) {
  Put16(D, V & 0xFFFF);
  Put16(D, V >> 16);
}

// A one-entry stored archive whose entry has the given name and data.
std::string StoredArchive(const std::string& Name, const std::string& Data) {
  // The checksum covers the plain data. As the entry is stored and not compressed, these are also
  // the bytes in the archive.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size())));
  // The central directory is built apart from the entry because the end record needs its size and
  // its offset.
  std::string z, dir;
  Put32(z, 0x04034b50);
  // Version needed, flags, method 0 (stored), time and date.
  for (uint32_t v : {20u, 0u, 0u, 0u, 0u}) Put16(z, v);
  Put32(z, crc);
  Put32(z, static_cast<uint32_t>(Data.size()));
  Put32(z, static_cast<uint32_t>(Data.size()));
  Put16(z, static_cast<uint32_t>(Name.size()));
  // No extra field, so the name starts at byte 30 and the data right behind it. Tests that patch
  // single bytes count on this layout.
  Put16(z, 0);
  z += Name + Data;
  Put32(dir, 0x02014b50);
  // Version made by, version needed, flags, method, time and date. The directory header has one
  // field more here than the local one.
  for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) Put16(dir, v);
  Put32(dir, crc);
  Put32(dir, static_cast<uint32_t>(Data.size()));
  Put32(dir, static_cast<uint32_t>(Data.size()));
  Put16(dir, static_cast<uint32_t>(Name.size()));
  for (uint32_t v : {0u, 0u, 0u, 0u}) Put16(dir, v);
  Put32(dir, 0);
  // Offset of the entry's local header: zero, as the only entry opens the archive.
  Put32(dir, 0);
  dir += Name;
  // Must be taken before the directory is appended, while the size of z is still the directory's
  // offset. For "a.txt" holding "hello" it is 30 + 5 + 5 = 40.
  const uint32_t at = static_cast<uint32_t>(z.size());
  z += dir;
  // The end record takes 22 bytes: signature, two disk numbers, two entry counts, directory size,
  // directory offset and a comment length of zero.
  Put32(z, 0x06054b50);
  Put16(z, 0);
  Put16(z, 0);
  Put16(z, 1);
  Put16(z, 1);
  Put32(z, static_cast<uint32_t>(dir.size()));
  Put32(z, at);
  Put16(z, 0);
  return z;
}

}  // namespace

// One script does all the work and leaves its results in variables, which are read after Run. The
// statement order matters: size is taken after the append, the listings while sub still exists,
// and gone only after the recursive delete.
TEST(LibraryFiles, FilesFoldersAndPaths) {
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const String d = tmp.Dir();
  TProgram p(
      u"d := '" + d + u"';\n"
      u"TFile.WriteAllText(TPath.Combine(d, 'a.txt'), 'h\u00e9llo' + #10 + 'two');\n"
      u"back := TFile.ReadAllText(TPath.Combine(d, 'a.txt'));\n"
      u"lines := TFile.ReadAllLines(TPath.Combine(d, 'a.txt'));\n"
      u"TFile.AppendAllText(TPath.Combine(d, 'a.txt'), '!');\n"
      u"size := TFile.GetSize(TPath.Combine(d, 'a.txt'));\n"
      u"TDirectory.CreateDirectory(TPath.Combine(d, 'sub/deep'));\n"
      u"TFile.WriteAllText(TPath.Combine(d, 'sub/deep/b.dat'), 'x');\n"
      u"TFile.Copy(TPath.Combine(d, 'a.txt'), TPath.Combine(d, 'c.txt'));\n"
      u"top := TDirectory.GetFiles(d); all := TDirectory.GetFiles(d, '*.dat', 1); dirs := TDirectory.GetDirectories(d);\n"
      u"combined := TPath.Combine('a', 'b'); rooted := TPath.Combine('a', '/b');\n"
      u"ext := TPath.GetExtension('/x/y.tar.gz'); bare := TPath.GetFileNameWithoutExtension('/x/y.txt');\n"
      u"dir := TPath.GetDirectoryName('/x/y.txt'); full := TPath.GetFullPath('/a/./b/../c');\n"
      u"unc := TPath.IsUNCPath('//server/share'); drive := TPath.DriveExists('C:'); alarms := TPath.GetAlarmsPath;\n"
      u"drives := TDirectory.GetLogicalDrives; match := TPath.MatchesPattern('Report.TXT', '*.txt', False);\n"
      u"exists := TFile.Exists(TPath.Combine(d, 'c.txt')) and TDirectory.Exists(TPath.Combine(d, 'sub'));\n"
      u"TDirectory.Delete(TPath.Combine(d, 'sub'), True); gone := not TDirectory.Exists(TPath.Combine(d, 'sub'));\n"
      u"parent := TDirectory.GetParent(TPath.Combine(d, 'x'));");
  p.Run();
  EXPECT_EQ(p.Text(u"back"), u"h\u00e9llo\ntwo");
  const Variant lines = p.Get(u"lines");
  ASSERT_TRUE(lines.IsArray());
  // A difference of 1 between the bounds means two elements: the text was split at its single line
  // feed.
  EXPECT_EQ(lines.ArrayHighBound() - lines.ArrayLowBound(), 1);
  // The sum is 6 for the first word, 1 for the line feed, 3 for "two" and 1 for the appended "!",
  // so no byte order mark may be written either.
  EXPECT_EQ(p.Int(u"size"), 11);  // é takes two bytes
  const Variant top = p.Get(u"top");
  ASSERT_TRUE(top.IsArray());
  // Only a.txt and its copy c.txt count: folders are left out, and without the third argument the
  // search does not go down to sub/deep/b.dat.
  EXPECT_EQ(top.ArrayHighBound() - top.ArrayLowBound() + 1, 2);
  // Checking the first and last items by position requires the listing to come back in name order.
  EXPECT_EQ(top.ArrayItem(top.ArrayLowBound()).AsString(), d + u"/a.txt");
  EXPECT_EQ(top.ArrayItem(top.ArrayHighBound()).AsString(), d + u"/c.txt");
  const Variant all = p.Get(u"all");
  ASSERT_TRUE(all.IsArray());
  // The third argument, 1, makes the search descend; the match lies two folders below d.
  EXPECT_EQ(all.ArrayItem(all.ArrayLowBound()).AsString(), d + u"/sub/deep/b.dat");
  EXPECT_EQ(p.Get(u"dirs").ArrayItem(0).AsString(), d + u"/sub");
  EXPECT_EQ(p.Text(u"combined"), u"a/b");
  // A second part that starts at the root replaces the first instead of being joined to it.
  EXPECT_EQ(p.Text(u"rooted"), u"/b");
  EXPECT_EQ(p.Text(u"ext"), u".gz");
  EXPECT_EQ(p.Text(u"bare"), u"y");
  EXPECT_EQ(p.Text(u"dir"), u"/x");
  // The "." is dropped and "b/.." cancels out, which leaves /a/c. None of these folders has to
  // exist.
  EXPECT_EQ(p.Text(u"full"), u"/a/c");
  // Questions about Windows shares, drives and the alarms folder get a plain false or empty answer
  // here, not an error, and the list of drives starts with the root folder.
  EXPECT_FALSE(p.Get(u"unc").AsBoolean());
  EXPECT_FALSE(p.Get(u"drive").AsBoolean());
  EXPECT_EQ(p.Text(u"alarms"), u"");
  EXPECT_EQ(p.Get(u"drives").ArrayItem(0).AsString(), u"/");
  // The False argument turns case sensitivity off, so "*.txt" matches "Report.TXT".
  EXPECT_TRUE(p.Get(u"match").AsBoolean());
  EXPECT_TRUE(p.Get(u"exists").AsBoolean());
  EXPECT_TRUE(p.Get(u"gone").AsBoolean());
  // Nothing named x was ever created in d, so the parent has to come from the path alone.
  EXPECT_EQ(p.Text(u"parent"), d);
}

TEST(LibraryFiles, FileErrorsAndUnsupportedOperations) {
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const String missing = tmp.Name("none.txt");
  // The unsupported calls name a missing file and still report the lack of support, so that answer
  // takes precedence over any file error. MkDir creates one level only: with a/b absent it fails
  // with system error 2, no such file or directory.
  struct {
    String Text;
    String Message;
  } cases[] = {
      {u"TFile.ReadAllText('" + missing + u"')", u"Cannot open file \"" + missing + u"\". No such file or directory"},
      {u"TFile.Encrypt('" + missing + u"')", u"Not supported on this platform"},
      {u"TFile.SetCreationTime('" + missing + u"', Now)", u"Not supported on this platform"},
      {u"TDirectory.SetCreationTimeUtc('" + missing + u"', Now)", u"Not supported on this platform"},
      {u"MkDir('" + tmp.Name("a/b/c") + u"')", u"I/O error 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstLine(RunError(u"x := " + c.Text)), c.Message) << StringToUTF8(c.Text);
  // A library error has to be catchable inside the script as an ordinary Exception, not only by
  // the host.
  TProgram caught(u"try TFile.ReadAllText('" + missing + u"') except on E: Exception do m := 'caught' end");
  caught.Run();
  EXPECT_EQ(caught.Text(u"m"), u"caught");
  // e is taken between creating and removing the folder and g afterwards, so the pair shows that
  // both calls took effect.
  TProgram dirs(u"MkDir('" + tmp.Name("m") + u"'); e := DirectoryExists('" + tmp.Name("m") + u"'); RmDir('" +
                tmp.Name("m") + u"'); g := DirectoryExists('" + tmp.Name("m") + u"');");
  dirs.Run();
  // Times go through the clock's seconds in both local and universal form.
  const String f = tmp.Name("t.txt");
  // t checks that a local time survives being set and read. Writing the universal time back
  // unchanged must then leave u equal to t; a conversion missing on one side would shift it by the
  // zone's offset.
  TProgram times(u"f := '" + f + u"'; TFile.WriteAllText(f, 'x');"
                 u"TFile.SetLastWriteTime(f, EncodeDate(2020, 5, 6) + EncodeTime(7, 8, 9, 0));"
                 u"t := FormatDateTime('yyyy-mm-dd hh:nn:ss', TFile.GetLastWriteTime(f));"
                 u"TFile.SetLastWriteTimeUtc(f, TFile.GetLastWriteTimeUtc(f));"
                 u"u := FormatDateTime('yyyy-mm-dd hh:nn:ss', TFile.GetLastWriteTime(f));");
  times.Run();
  EXPECT_EQ(times.Text(u"t"), u"2020-05-06 07:08:09");
  EXPECT_EQ(times.Text(u"u"), u"2020-05-06 07:08:09");
  EXPECT_TRUE(dirs.Get(u"e").AsBoolean());
  EXPECT_FALSE(dirs.Get(u"g").AsBoolean());
}

TEST(LibraryFiles, TheSystemOperationsCanRefuseEverything) {
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const String f = tmp.Name("x.txt");
  // The replacement applies to the whole process, not just this test, hence the guard that
  // follows.
  SetScriptSystem(std::make_unique<TRefusingScriptSystem>());
  // The destructor runs however the test ends, so later tests do not inherit the refusing system.
  // Being declared after tmp, it also runs before tmp is destroyed.
  struct TRestore {
    ~TRestore() { SetScriptSystem(nullptr); }
  } restore;
  const String write = FirstLine(RunError(u"TFile.WriteAllText('" + f + u"', 'x')"));
  const String dir = FirstLine(RunError(u"MkDir('" + tmp.Name("d") + u"')"));
  // Unlike the writing calls, these must not raise: the file counts as absent, the parameter count
  // is 0, and Sleep returns at once. A Sleep that was really carried out would stall the test
  // here.
  TProgram quiet(u"e := FileExists('" + f + u"'); Sleep(100000); n := ParamCount();");
  quiet.Run();
  EXPECT_EQ(write, u"Cannot create file \"" + f + u"\". Operation not permitted");
  EXPECT_EQ(dir, u"Operation not permitted");
  EXPECT_FALSE(quiet.Get(u"e").AsBoolean());
  EXPECT_EQ(quiet.Int(u"n"), 0);
  // This asks the disk through std::filesystem, past the replaced operations, so a refusal that
  // still wrote the file would show.
  EXPECT_FALSE(std::filesystem::exists(tmp.Path / "x.txt"));
}

// A single TZipFile object goes through writing, reading, adding and reading again. Each Close
// must come before the next step, because the archive reaches the disk at Close.
TEST(LibraryFiles, ZipArchivesWriteAndReadBack) {
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const String zip = tmp.Name("t.zip");
  const String out = tmp.Name("out");
  TProgram w(u"Z := TZipFile.Create; Z.Open('" + zip +
             u"', zmWrite); Z.Add(StringtoBytes('stored text'), 'a.txt', zcStored);"
             u"Z.Add(StringtoBytes('deflated deflated deflated deflated'), 'dir/b.txt', zcDeflate); Z.Close;"
             u"valid := TZipFile.IsValid('" + zip + u"');"
             u"Z.Open('" + zip + u"', zmRead); n := Z.FileCount; names := Z.FileNames; Z.Read('dir/b.txt', bytes);"
             u"Z.ExtractAll('" + out + u"'); Z.Close;"
             u"Z.Open('" + zip + u"', zmReadWrite); Z.Add(StringtoBytes('c'), 'c.txt', zcDeflate); Z.Close;"
             u"Z.Open('" + zip + u"', zmRead); m := Z.FileCount; Z.Free;");
  w.Run();
  EXPECT_TRUE(w.Get(u"valid").AsBoolean());
  EXPECT_EQ(w.Int(u"n"), 2);
  // Entries keep the order in which they were added, so index 1 is the second one.
  EXPECT_EQ(w.Get(u"names").ArrayItem(1).AsString(), u"dir/b.txt");
  const Variant bytes = w.Get(u"bytes");
  ASSERT_TRUE(bytes.IsArray());
  // Four words of 8 letters and 3 spaces make 35, the size after inflating and not the compressed
  // size.
  EXPECT_EQ(bytes.ArrayHighBound() - bytes.ArrayLowBound() + 1, 35);
  // Neither out nor out/dir existed before, so ExtractAll has to create the folders its entries
  // need.
  EXPECT_EQ(ReadBytes(tmp.Path / "out" / "a.txt"), "stored text");
  EXPECT_EQ(ReadBytes(tmp.Path / "out" / "dir" / "b.txt"), "deflated deflated deflated deflated");
  // Opening with zmReadWrite keeps the two existing entries, and the added one makes three.
  EXPECT_EQ(w.Int(u"m"), 3);
}

TEST(LibraryFiles, DamagedAndHostileArchives) {
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  // The cases below rely on this archive's layout: 40 bytes of local header, name and data, 51 of
  // directory (46 + 5) and 22 of end record, 113 in all.
  const std::string good = StoredArchive("a.txt", "hello");
  // Each case spoils one thing. Cutting 5 bytes leaves an incomplete end record. Byte 35 is the
  // "h" of "hello", so changing it breaks only the checksum. Byte 16 of the end record is the low
  // byte of the directory offset: it goes from 40 to 127, past the 113 bytes of the file.
  struct {
    const char* Name;
    std::string Bytes;
  } bad[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() - 5)},
      {"bad crc", [&] { std::string b = good; b[30 + 5] = 'H'; return b; }()},
      {"size past the file", [&] { std::string b = good; b[b.size() - 22 + 16] = '\x7F'; return b; }()},
      {"huge declared size", [&] {
         std::string b = good;
         // Start of the directory header, found from the end: 113 - 22 - 46 - 5 = 40, where the
         // last 5 is the length of "a.txt".
         const size_t dir = b.size() - 22 - 46 - 5;
         // Three bytes of 0x7F declare 8355711 bytes, while the compressed size next to it still
         // says 5.
         b[dir + 24] = b[dir + 25] = b[dir + 26] = '\x7F';  // uncompressed size, stored: must equal
         return b;
       }()},
  };
  for (const auto& c : bad) {
    WriteBytes(tmp.Path / "bad.zip", c.Bytes);
    TScriptZipFile z;
    // Either call may be the one that raises. What counts is that no damaged archive gets through
    // both, and that the message is the same for each kind of damage.
    try {
      z.Open(tmp.Name("bad.zip"), zmRead);
      z.Read(0);
      ADD_FAILURE() << c.Name;
    } catch (const EZipException& e) {
      EXPECT_EQ(e.Message(), u"Invalid zip file") << c.Name;
    }
    // Only the directory decides validity; damaged data shows when read.
    if (std::string(c.Name) != "bad crc") {
      EXPECT_FALSE(TScriptZipFile::IsValid(tmp.Name("bad.zip"))) << c.Name;
    }
  }
  // Names that would land outside the target folder are refused, and
  // nothing is written.
  for (const char* name : {"../evil.txt", "/abs.txt", "a/../../evil.txt", "a\\..\\..\\evil.txt"}) {
    WriteBytes(tmp.Path / "evil.zip", StoredArchive(name, "x"));
    TScriptZipFile z;
    // Opening is expected to succeed: the names are judged when extracting, not when reading the
    // directory.
    z.Open(tmp.Name("evil.zip"), zmRead);
    EXPECT_THROW(z.ExtractAll(tmp.Name("target")), EZipException) << name;
    EXPECT_THROW(z.Extract(0, tmp.Name("target"), true), EZipException) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(tmp.Path / "evil.txt"));
  // The target folder was never made beforehand, so its absence shows that the refusal comes
  // before any folder is created.
  EXPECT_FALSE(std::filesystem::exists(tmp.Path / "target"));
}

TEST(LibraryFiles, ExtractionDoesNotWriteThroughLinksInTheTarget) {
  // A link already in the target folder would carry an entry's bytes to
  // wherever it points; such entries are refused and nothing lands outside.
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  namespace fs = std::filesystem;
  const fs::path target = tmp.Path / "target", outside = tmp.Path / "outside";
  fs::create_directories(target / "real");
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, target / "link");
  fs::create_directory_symlink(outside, target / "real" / "link");
  // victim.txt does not exist, so this link dangles. Writing through it would create the file,
  // which the checks on outside would notice.
  fs::create_symlink(outside / "victim.txt", target / "file.txt");
  // With SubDirs false the entry's folder part is dropped, so "any/file.txt" lands on
  // target/file.txt, which is a link. ExtractAll would keep the folder and never meet that link,
  // so it is skipped for this case.
  struct {
    const char* Entry;
    bool SubDirs;
    const char* Outside;  // where the bytes would have gone
  } cases[] = {
      {"link/evil.txt", true, "evil.txt"},
      {"link/sub/evil.txt", true, "sub"},
      {"link/sub/", true, "sub"},
      {"real/link/evil.txt", true, "evil.txt"},
      {"real\\link\\evil.txt", true, "evil.txt"},
      {"file.txt", true, "victim.txt"},
      {"any/file.txt", false, "victim.txt"},
  };
  for (const auto& c : cases) {
    WriteBytes(tmp.Path / "evil.zip", StoredArchive(c.Entry, "x"));
    TScriptZipFile z;
    z.Open(tmp.Name("evil.zip"), zmRead);
    if (c.SubDirs) {
      try {
        z.ExtractAll(tmp.Name("target"));
        ADD_FAILURE() << c.Entry;
      } catch (const EZipException& e) {
        // The message has to name both the link and the entry, the latter as stored in the
        // archive, backslashes included.
        EXPECT_NE(e.Message().find(u"link"), String::npos) << c.Entry;
        EXPECT_NE(e.Message().find(UTF8ToString(c.Entry)), String::npos) << c.Entry;
      }
    }
    EXPECT_THROW(z.Extract(0, tmp.Name("target"), c.SubDirs), EZipException) << c.Entry;
    EXPECT_FALSE(fs::exists(outside / c.Outside)) << c.Entry;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  // ExtractAll checks every entry first: a refused one leaves the others unwritten.
  TScriptZipFile w;
  w.Open(tmp.Name("two.zip"), zmWrite);
  // The harmless entry goes first on purpose: an extraction that checked and wrote entry by entry
  // would have created fresh before reaching the refused one.
  w.Add("ok", u"fresh/ok.txt", zcStored);
  w.Add("x", u"link/evil.txt", zcStored);
  w.Close();
  w.Open(tmp.Name("two.zip"), zmRead);
  EXPECT_THROW(w.ExtractAll(tmp.Name("target")), EZipException);
  EXPECT_FALSE(fs::exists(target / "fresh"));
  // Real folders, new ones, and a target folder that is itself a link are fine.
  fs::create_directory_symlink(target, tmp.Path / "target-link");
  w.Open(tmp.Name("ok.zip"), zmWrite);
  w.Add("a", u"real/a.txt", zcStored);
  w.Add("b", u"new/deeper/b.txt", zcDeflate);
  w.Close();
  w.Open(tmp.Name("ok.zip"), zmRead);
  // Only the parts below the folder given by the caller are checked for links, so reaching the
  // target through target-link is accepted.
  w.ExtractAll(tmp.Name("target-link"));
  EXPECT_EQ(ReadBytes(target / "real" / "a.txt"), "a");
  EXPECT_EQ(ReadBytes(target / "new" / "deeper" / "b.txt"), "b");
  EXPECT_TRUE(fs::is_empty(outside));
}

// The real system, with a link put in place between the extraction's own
// check of the path and the write: as another process could race it.
class TLinkRaceSystem : public TScriptSystem {
 public:
  // Run just before each write; when empty, the class behaves like the system it derives from.
  std::function<void()> BeforeWrite;
  String WriteFileBelow(const String& Base, const String& Rel, std::string_view Bytes) override {
    if (BeforeWrite) BeforeWrite();
    // The qualified call runs the real write and hands back its result, the path of the link that
    // stopped it or an empty string.
    return TScriptSystem::WriteFileBelow(Base, Rel, Bytes);
  }
};

TEST(LibraryFiles, ALinkPutInPlaceAfterTheCheckIsNotFollowed) {
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  namespace fs = std::filesystem;
  const fs::path target = tmp.Path / "target", outside = tmp.Path / "outside";
  // SetScriptSystem takes ownership. The raw pointer is kept only to change the hook between cases
  // and must not be used once the guard has replaced the system.
  auto* sys = new TLinkRaceSystem();
  SetScriptSystem(std::unique_ptr<TScriptSystem>(sys));
  struct TRestore {
    ~TRestore() { SetScriptSystem(nullptr); }
  } restore;
  struct {
    const char* Entry;
    const char* Swapped;  // the part that becomes a link after the check
    bool ToFile;          // a link to a file outside, else to the folder
  } cases[] = {
      {"real/evil.txt", "real", false},       // a checked folder swapped for a link
      {"real/deeper/evil.txt", "real", false},
      {"fresh/evil.txt", "fresh", false},     // a folder that did not exist yet
      {"fresh/", "fresh", false},             // a folder entry
      {"victim.txt", "victim.txt", true},     // the file itself
      {"real/victim.txt", "real/victim.txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    // The hook captures the loop's variables by reference, so it is valid only during the current
    // case. Each pass installs a new one, and it is cleared after the loop.
    sys->BeforeWrite = [&] {
      // A link cannot be created where something already exists. For parts that do not exist yet,
      // remove_all simply does nothing.
      fs::remove_all(target / c.Swapped);
      if (c.ToFile)
        fs::create_symlink(outside / "victim.txt", target / c.Swapped);
      else
        fs::create_directory_symlink(outside, target / c.Swapped);
    };
    WriteBytes(tmp.Path / "race.zip", StoredArchive(c.Entry, "x"));
    TScriptZipFile z;
    z.Open(tmp.Name("race.zip"), zmRead);
    for (bool all : {false, true}) {
      // The previous run left a link in the target, which the check would find before any write.
      // Both trees are rebuilt so that the swap happens only inside the hook.
      fs::remove_all(target);
      fs::remove_all(outside);
      fs::create_directories(target / "real");
      fs::create_directories(outside);
      try {
        if (all)
          z.ExtractAll(tmp.Name("target"));
        else
          z.Extract(0, tmp.Name("target"), true);
        ADD_FAILURE() << "extracted through the link";
      } catch (const EZipException& e) {
        // The path named is the part that became a link, not the whole destination: for
        // real/deeper/evil.txt it is target/real.
        const String want = u"Entry \"" + UTF8ToString(c.Entry) + u"\" is not extracted: \"" +
                            UTF8ToString((target / c.Swapped).string()) + u"\" is a link";
        EXPECT_EQ(e.Message(), want);
      }
      EXPECT_TRUE(fs::is_empty(outside));
    }
  }
  // Without a race the same entries land in the target.
  sys->BeforeWrite = nullptr;
  fs::remove_all(target);
  fs::remove_all(outside);
  fs::create_directories(target / "real");
  // The entries are extracted one after another into the same target, so "fresh/" meets a folder
  // that "fresh/evil.txt" has already made and must accept it.
  for (const auto& c : cases) {
    WriteBytes(tmp.Path / "plain.zip", StoredArchive(c.Entry, "x"));
    TScriptZipFile z;
    z.Open(tmp.Name("plain.zip"), zmRead);
    z.ExtractAll(tmp.Name("target"));
  }
  EXPECT_EQ(ReadBytes(target / "real" / "deeper" / "evil.txt"), "x");
  EXPECT_EQ(ReadBytes(target / "victim.txt"), "x");
  EXPECT_TRUE(fs::is_directory(target / "fresh"));
}

TEST(LibraryFiles, WritingBelowAFolderFollowsNoLinkUnderIt) {
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  namespace fs = std::filesystem;
  const fs::path base = tmp.Path / "base", outside = tmp.Path / "outside";
  fs::create_directories(base / "dir");
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, base / "dirlink");
  fs::create_symlink(outside / "f.txt", base / "dir" / "filelink");
  // The link's destination does not exist; it must be refused like the others rather than cause
  // "nowhere" to be created.
  fs::create_symlink(outside / "nowhere", base / "dangling");
  fs::create_directory_symlink(base, tmp.Path / "baselink");
  // Used directly and not installed, so the write is tested without the archive code's own check
  // in front of it.
  TScriptSystem sys;
  const String b = tmp.Dir() + u"/base/";
  // A double slash counts as one. A Rel that ends in a slash asks for a folder and the data is not
  // used. A link is refused wherever it stands, as a folder on the way or as the last part.
  struct {
    const char16_t* Rel;
    const char16_t* Link;  // below b; "" when written
  } cases[] = {
      {u"dir/a/b/c.txt", u""},
      {u"dir//d.txt", u""},
      {u"made/only/", u""},
      {u"dirlink/x.txt", u"dirlink"},
      {u"dirlink/", u"dirlink"},
      {u"dir/filelink", u"dir/filelink"},
      {u"dir/filelink/x", u"dir/filelink"},
      {u"dangling", u"dangling"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Rel));
    const String link = sys.WriteFileBelow(b, c.Rel, "data");
    // The result is the path of the first link met, built on the base as passed in; an empty
    // string means that the write was done.
    EXPECT_EQ(link, String(c.Link).empty() ? String() : b + c.Link);
  }
  EXPECT_EQ(ReadBytes(base / "dir" / "a" / "b" / "c.txt"), "data");
  EXPECT_EQ(ReadBytes(base / "dir" / "d.txt"), "data");
  EXPECT_TRUE(fs::is_directory(base / "made" / "only"));
  EXPECT_TRUE(fs::is_empty(outside));
  // The folder named by the caller may itself be a link; a file is replaced.
  EXPECT_EQ(sys.WriteFileBelow(tmp.Dir() + u"/baselink", u"dir/d.txt", "new"), String());
  // "new" is shorter than the earlier "data", so an overwrite that did not truncate would leave a
  // stray "a" at the end.
  EXPECT_EQ(ReadBytes(base / "dir" / "d.txt"), "new");
  // No way up, and a file where a folder is needed fails plainly.
  EXPECT_THROW((void)sys.WriteFileBelow(b, u"dir/../../escape.txt", "x"), EInOutError);
  EXPECT_FALSE(fs::exists(tmp.Path / "escape.txt"));
  EXPECT_THROW((void)sys.WriteFileBelow(b, u"dir/d.txt/x", "x"), EInOutError);
  // Folders below the base are created as needed, but the base itself has to exist.
  EXPECT_THROW((void)sys.WriteFileBelow(tmp.Dir() + u"/missing", u"x", "x"), EInOutError);
  // An existing folder in the place of the file fails at the creation of the file, which has an
  // exception type of its own.
  EXPECT_THROW((void)sys.WriteFileBelow(b, u"dir", "x"), EFCreateError);
}

TEST(LibraryFiles, WritingStopsAtTheFormatsLimits) {
  // Without the 64-bit extension an archive counts its entries in 16 bits
  // and names in 16-bit lengths: one more would be written truncated and
  // read back wrong, so Add refuses it and the archive stays whole.
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const String zip = tmp.Name("many.zip");
  TScriptZipFile z;
  z.Open(zip, zmWrite);
  // Fills the archive exactly to the limit: 65535 empty entries named "0" to "65534".
  for (int i = 0; i < 0xFFFF; ++i) z.Add(std::string(), IntToStr(i), zcStored);
  try {
    z.Add("x", u"one-too-many", zcStored);
    ADD_FAILURE() << "the 65536th entry was taken";
  } catch (const EZipException& e) {
    EXPECT_EQ(e.Message(), u"Entry \"one-too-many\" does not fit: a zip file holds at most 65535 entries, names of 65535 bytes and 4 GB");
  }
  z.Close();
  z.Open(zip, zmRead);
  EXPECT_EQ(z.FileCount(), 0xFFFF);
  // The last name is still "65534", so the refused entry left no trace in the archive.
  EXPECT_EQ(z.FileNames().back(), u"65534");
  z.Close();
  TScriptZipFile named;
  named.Open(tmp.Name("named.zip"), zmWrite);
  // 65536 characters is one too many. The refusal must leave the archive usable, because the next
  // Add has to succeed.
  EXPECT_THROW(named.Add("x", String(0x10000, u'n'), zcStored), EZipException);
  // The limit counts bytes; "n" takes one byte in UTF-8, so 65535 characters reach it exactly.
  named.Add("x", String(0xFFFF, u'n'), zcStored);
  named.Close();
  named.Open(tmp.Name("named.zip"), zmRead);
  ASSERT_EQ(named.FileCount(), 1);
  EXPECT_EQ(named.FileNames()[0].size(), 0xFFFFu);
  EXPECT_EQ(named.Read(0), "x");
}

TEST(LibraryFiles, StreamsFromTFileBelongToTheEngine) {
  // A stream the script never frees is the engine's to free (and its file
  // to close); one it frees leaves the engine's care first.
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const String f = tmp.Name("s.txt");
  // S is freed by the script, while the other four streams stay open on the same file at once, so
  // none of them may demand exclusive access.
  TProgram p(u"f := '" + f + u"'; S := TFile.Create(f); S.Free;"
             u"R := TFile.OpenRead(f); A := TFile.AppendText(f); W := TFile.OpenWrite(f); O := TFile.Open(f, 0)");
  p.Run();
  for (const char16_t* name : {u"R", u"A", u"W", u"O"}) {
    TObject* o = VarToObjectOrNil(p.Get(name));
    ASSERT_NE(o, nullptr) << StringToUTF8(name);
    // Being in ScriptObjects is what marks a stream as the engine's to free.
    EXPECT_GE(p.P->ScriptObjects->IndexOf(o), 0) << StringToUTF8(name);
  }
  // Free also clears the script's variable, so it does not keep pointing to a destroyed object.
  EXPECT_TRUE(p.Get(u"S").IsNull());
}

TEST(LibraryFiles, CreationTimesComeFromTheFileSystem) {
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const String f = tmp.Name("c.txt");
  TProgram p(u"f := '" + f + u"'; TFile.WriteAllText(f, 'x'); t := TFile.GetCreationTimeUtc(f);"
             u"d := TDirectory.GetCreationTimeUtc('" + tmp.Dir() + u"')");
  p.Run();
  for (const auto& [name, path] : {std::pair{u"t", tmp.Path / "c.txt"}, std::pair{u"d", tmp.Path}}) {
    // The call can succeed on a file system that keeps no creation time, so the returned mask, and
    // not the return code, tells whether the field is filled in.
    struct statx sx {};
    ASSERT_EQ(statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx), 0);
    // The script's time as Unix seconds (day 25569 is 1 January 1970).
    const double seconds = (p.Get(name).AsDouble() - 25569) * 86400;
    // The tolerance of one second allows for tv_sec leaving out the fraction.
    if (sx.stx_mask & STATX_BTIME)
      EXPECT_NEAR(seconds, static_cast<double>(sx.stx_btime.tv_sec), 1.0) << StringToUTF8(name);
    else
      EXPECT_EQ(p.Get(name).AsDouble(), 0.0) << "no creation time kept, none made up";
  }
}

TEST(LibraryFiles, AFailedCloseKeepsTheArchiveOpen) {
  TTempDir tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
  // The folder "later" does not exist yet. Open and Add work without it, and the missing folder
  // shows only at Close.
  const String zip = tmp.Name("later/a.zip");
  // After the folder is made, the second Close has to write the archive from what the object still
  // holds, since the script does not add the entry again.
  TProgram p(u"Z := TZipFile.Create; Z.Open('" + zip + u"', zmWrite); Z.Add(StringtoBytes('kept'), 'k.txt', zcDeflate);"
             u"try Z.Close except on E: Exception do m := E.Message end; n := Z.FileCount;"
             u"ForceDirectories('" + tmp.Name("later") + u"'); Z.Close; Z.Open('" + zip + u"', zmRead); Z.Read(0, b); t := Length(b)");
  p.Run();
  EXPECT_EQ(FirstLine(p.Text(u"m")), u"Cannot create file \"" + zip + u"\". No such file or directory");
  // Counted after the failed Close, so the entry must still be there.
  EXPECT_EQ(p.Int(u"n"), 1);
  EXPECT_EQ(p.Int(u"t"), 4);
}
