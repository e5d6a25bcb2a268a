/*
 * Runs Format over tables of format strings and argument lists, comparing the exact text or, for
 * malformed specifiers and missing or mismatched arguments, expecting EConvertError. Both tables
 * share one row type, and a failing row is named by its format string. The last test switches the
 * C library's numeric locale, which is process-wide state.
 */
#include <gtest/gtest.h>

#include "base/base.h"

namespace ht {
namespace {

struct FormatCase {
  const char16_t* Fmt;
  std::initializer_list<TVarRec> Args;
  const char16_t* Expected;
};

TEST(Format, MessageFormsAndConversions) {
  // A star takes its width from the argument before the value: {4, 1, 3, 2} prints 1 in four
  // columns, then 2 left-aligned in three. An explicit index also moves the position, so after
  // %0:s a plain %s reads argument 1.
  const FormatCase cases[] = {
      {u"Invalid tag name %s. Line %d position %d", {u"1", 0, 2}, u"Invalid tag name 1. Line 0 position 2"},
      {u"List index out of bounds (%d)", {-1}, u"List index out of bounds (-1)"},
      {u"%5d|%-5d|%.3d", {42, 42, 7}, u"   42|42   |007"},
      {u"%x %x %.4x", {255, -1, 10}, u"FF FFFFFFFF 000A"},
      {u"%x", {(long long)-1}, u"FFFFFFFFFFFFFFFF"},
      {u"%u", {-1}, u"4294967295"},
      {u"%d", {(long long)INT64_MIN}, u"-9223372036854775808"},
      {u"%.2f %f %.0f", {3.14159, 2.5, 0.5}, u"3.14 2.50 0"},
      {u"%e", {1234.5}, u"1.23450000000000E+003"},
      {u"%.3e", {-0.00012345}, u"-1.23E-004"},
      {u"%g %g %g", {1.5, 100.0, 0.1}, u"1.5 100 0.1"},
      {u"%n", {1234567.891}, u"1,234,567.89"},
      {u"%m", {1234.5}, u"$1,234.50"},
      {u"%s|%6s|%-6s|%.2s", {u"ab", u"ab", u"ab", u"abcd"}, u"ab|    ab|ab    |ab"},
      {u"%*d|%-*d", {4, 1, 3, 2}, u"   1|2  "},
      {u"%1:s %0:s %s", {u"a", u"b"}, u"b a b"},
      {u"100%% %s", {char16_t(u'x')}, u"100% x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.Fmt, c.Args), c.Expected) << StringToUTF8(c.Fmt);
  }
}

TEST(Format, PointerIsSixteenHexDigits) {
  EXPECT_EQ(Format(u"%p", {reinterpret_cast<const void*>(0xABCDEF)}), u"0000000000ABCDEF");
}

TEST(Format, MismatchRaisesConvertError) {
  const FormatCase bad[] = {
      {u"%d", {u"text"}, nullptr}, {u"%s", {1.5}, nullptr}, {u"%f", {3}, nullptr},
      {u"%d %d", {1}, nullptr},    {u"%q", {1}, nullptr},   {u"abc %", {}, nullptr},
  };
  for (const auto& c : bad) EXPECT_THROW(Format(c.Fmt, c.Args), EConvertError) << StringToUTF8(c.Fmt);
  try {
    Format(u"%d", {u"x"});
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Format '%d' invalid or incompatible with argument");
  }
}

TEST(Format, DecimalSeparatorIgnoresLocale) {
  // Null means the host lacks this locale; the check then runs in the unchanged one and nothing is
  // reset.
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(Format(u"%.1f", {1.5}), u"1.5");
  if (old) std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace ht
