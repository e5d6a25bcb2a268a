/*
 * Calls routines in native shared libraries from scripts, through "external" declarations that
 * name the library and optionally the entry. The routines come from a library whose path the build
 * passes in HT_SCRIPT_TEST_LIB, and from libc.so.6. Scripts put their declarations first and then
 * call them, and the results are read back from script variables. The last test swaps the loader
 * that all programs share, so it has to put the saved one back before it ends.
 */
#include <gtest/gtest.h>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

const String kLib = Latin1ToString(HT_SCRIPT_TEST_LIB);

// The closing line break lets several declarations be joined with "+" in front of the script's
// statements.
String Declare(const String& Heading) { return Heading + u" external '" + kLib + u"';\n"; }

// Keeps only the first line, so details a message carries on later lines do not matter to the
// comparison.
String RunFirstLine(const String& Text) { return FirstLine(RunError(Text)); }

}  // namespace

TEST(ScriptLibrary, EveryKindArrivesAsDeclared) {
  // The eight arguments are distinct digits and the expected 12345678 has them in order, so a lost
  // or swapped one would show.
  TProgram p(Declare(u"function ht_word(w: word): integer;") + Declare(u"function ht_int(i: integer): integer;") +
             Declare(u"function ht_bool(b: boolean): integer;") + Declare(u"function ht_byte(b: byte): integer;") +
             Declare(u"function ht_text(s: pchar): integer;") +
             Declare(u"function ht_eight(a, b, c, d, e, f, g, h: integer): integer;") +
             Declare(u"procedure ht_touch(x: integer);") + Declare(u"function ht_calls: integer;") +
             u"w := ht_word(-1); i := ht_int(-21); t := ht_bool(true); f := ht_bool(false); "
             u"y := ht_byte(4); s := ht_text('AB'); e := ht_text(''); n := ht_eight(1, 2, 3, 4, 5, 6, 7, 8); "
             u"r := ht_touch(3); ht_touch(4); c := ht_calls()");
  p.Run();
  EXPECT_EQ(p.Int(u"w"), 65535);  // zero-extended from 16 bits
  EXPECT_EQ(p.Int(u"i"), -42);
  EXPECT_EQ(p.Int(u"t"), 7);
  EXPECT_EQ(p.Int(u"f"), 3);
  EXPECT_EQ(p.Int(u"y"), 5);
  EXPECT_EQ(p.Int(u"s"), 65002);
  EXPECT_EQ(p.Int(u"e"), 0);
  EXPECT_EQ(p.Int(u"n"), 12345678);
  // A procedure gives the integer 0, not whatever a register held.
  EXPECT_EQ(p.Get(u"r").VarType(), varInteger);
  EXPECT_EQ(p.Int(u"r"), 0);
  EXPECT_EQ(p.Int(u"c"), 7);
}

TEST(ScriptLibrary, SystemLibrariesByNameAndEntry) {
  // Without a "name" clause the routine's own name is looked up in the library. With one, the
  // script name is free, so Up reaches toupper; both turn 97 into 65.
  TProgram p(
      u"function toupper(c: integer): integer; external 'libc.so.6';\n"
      u"function Up(c: integer): integer; external 'libc.so.6' name 'toupper';\n"
      u"a := toupper(97); b := Up(97)");
  p.Run();
  EXPECT_EQ(p.Int(u"a"), 65);
  EXPECT_EQ(p.Int(u"b"), 65);
}

TEST(ScriptLibrary, Failures) {
  // The lookup is case-sensitive, and fails again on every call.
  TProgram p(u"function ToUpper(c: integer): integer; external 'libc.so.6';\ntry x := ToUpper(97) except end; y := ToUpper(97)");
  // The script swallows the first failure, so the exception that arrives here comes from the
  // second call.
  try {
    p.Run();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Function 'ToUpper' not found in module 'libc.so.6' at line 1 \r\nToUpper [1]\r\n");
  }
  EXPECT_EQ(RunFirstLine(u"function F(c: integer): integer; external 'nosuch.so';\nx := F(1)"),
            u"Can't load library 'nosuch.so'");
  // A double parameter is refused when the routine is called, not declared.
  TProgram d(u"function F(c: double): integer; external 'libc.so.6' name 'abs';");
  // Parse is outside the try, so the declaration itself has to be accepted. "abs" does exist in
  // libc, which leaves the parameter type as the reason for the refusal.
  d.P->Parse();
  try {
    d.P->RunFunction(u"F", {Variant(1.5)});
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Incorrect external function parameter type");
  }
}

TEST(ScriptLibrary, TheLoaderCanBeReplaced) {
  const TLibraryLoader saved = LibraryLoader();
  int asked = 0;
  TLibraryLoader refuse;
  // Returning null stands for a library that cannot be loaded, even though libc.so.6 exists.
  refuse.LoadLibrary = [&](const String&) -> void* {
    ++asked;
    return nullptr;
  };
  SetLibraryLoader(refuse);
  const String msg = RunFirstLine(u"function toupper(c: integer): integer; external 'libc.so.6';\nx := toupper(97)");
  // Restored before the checks, because the replacement refers to the local "asked" and must not
  // outlive this test.
  SetLibraryLoader(saved);
  EXPECT_EQ(msg, u"Can't load library 'libc.so.6'");
  EXPECT_EQ(asked, 1);
}
