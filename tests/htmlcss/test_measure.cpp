/*
 * Checks how a CSS length is read, stored, printed and turned into pixels. Text enters through
 * Parse, or as tokens through Decode, and is read back as value, unit and flags, as printed text,
 * or as pixels. Conversion needs data from outside the measure: zoom and font size come from the
 * style passed to Init, the base for percentages and bare factors through the Parent pointer, and
 * the rem size from the node tree. A calc() is kept as a pointer to its tokens and evaluated at
 * each conversion, so the tokens and the Parent value must outlive the measure that uses them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "csstestutil.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/measure.h"
#include "htmlcss/stylednode.h"

namespace ht {
namespace {

using test::Tokenize;

TMeasure Parsed(StringView Text) {
  TMeasure m;
  m.Init(nullptr);
  m.Parse(Text);
  return m;
}

// Takes the road through the tokenizer and Decode, while Parsed reads the raw text. The two differ
// on a bare number: "3" becomes 3px here, but a number without a unit stays muNone there.
TMeasure DecodedIdent(StringView Text) {
  TCSSTokenSequence ts;
  ts.InitStore(Tokenize(String(Text), true));
  TMeasure m;
  m.Init(nullptr);
  m.Decode(ts);
  return m;
}

TEST(Measure, InitIsAuto) {
  TMeasure m;
  m.Init(nullptr);
  EXPECT_TRUE(m.Auto());
  EXPECT_EQ(m.ToPixels(), 0);
  EXPECT_EQ(m.ToIntPixels(), 0);
  EXPECT_EQ(m.AsString(), u"auto");
}

// Printing rounds to three decimals, so 1.23456px reads 1.235px. A suffix that is not taken as a
// unit is dropped and the number stays: 12ms gives 12 without a unit, and so does 12PX, since
// units are matched in lower case here.
TEST(Measure, ParseAndPrint) {
  struct {
    const char16_t* Text;
    const char16_t* Printed;
    TMeasureUnit Unit;
  } cases[] = {
      {u"12.5px", u"12.5px", muPX},   {u"1.23456px", u"1.235px", muPX},
      {u"50%", u"50%", muPercent},    {u"-3em", u"-3em", muEM},
      {u"2rem", u"2rem", muREM},      {u"1.5s", u"1.5s", muS},
      {u"10vw", u"10vw", muVW},       {u"7vh", u"7vh", muVH},
      {u"1in", u"1in", muIN},         {u"3cm", u"3cm", muCM},
      {u"1e2", u"100", muNone},       {u"12ms", u"12", muNone},
      {u"45deg", u"45", muNone},      {u"0.5", u"0.5", muNone},
      {u"2e-1px", u"0.2", muNone},     {u"12PX", u"12", muNone},
  };
  for (const auto& c : cases) {
    TMeasure m = Parsed(c.Text);
    EXPECT_FALSE(m.Auto()) << StringToUTF8(c.Text);
    EXPECT_EQ(m.FMUnit, c.Unit) << StringToUTF8(c.Text);
    EXPECT_EQ(m.AsString(), c.Printed) << StringToUTF8(c.Text);
  }
}

// Text that is no length leaves the number and the auto state as they were, yet it still clears
// mfInherit. Empty text keeps 5px, while the word auto also resets the number to 0.
TEST(Measure, ParseKeepsStateOnTextThatIsNoLength) {
  TMeasure m = Parsed(u"5px");
  m.Flags.Include(mfInherit);
  for (const char16_t* text : {u"abc", u"+5"}) {
    m.Parse(text);
    EXPECT_FALSE(m.Auto());
    EXPECT_EQ(m.FValue, 5);
    EXPECT_FALSE(m.Flags.Contains(mfInherit));
  }
  TMeasure a;
  a.Init(nullptr);
  a.Parse(u"abc");
  EXPECT_TRUE(a.Auto());

  m.Parse(u"");
  EXPECT_EQ(m.AsString(), u"5px");
  m.Parse(u"auto");
  EXPECT_TRUE(m.Auto());
  EXPECT_EQ(m.FValue, 0);
  m.Parse(u"inherit");
  EXPECT_FALSE(m.Auto());
  EXPECT_TRUE(m.Flags.Contains(mfInherit));
}

// The loop only asks for finite results, because the inputs overflow in different ways: a huge
// exponent, an exponent too long itself, and 3000 digits. The exact outcomes are checked after it:
// overflow restores the old 7, underflow gives 0.
TEST(Measure, ParseOfAbsurdNumbersStaysFinite) {
  String many(3000, u'9');
  for (const String& text : {String(u"1e999999"), String(u"1e99999999999999999999"), many,
                             many + u"px", String(u"3e400")}) {
    TMeasure m = Parsed(u"7px");
    m.Parse(text);
    EXPECT_TRUE(std::isfinite(m.FValue)) << StringToUTF8(text.substr(0, 20));
    EXPECT_TRUE(std::isfinite(m.ToPixels()));
  }
  TMeasure m = Parsed(u"7px");
  m.Parse(u"3e400");
  EXPECT_EQ(m.FValue, 7);  // a failed conversion brings the previous value back
  m.Parse(u"1e-400");
  EXPECT_EQ(m.FValue, 0);
}

TEST(Measure, SetValue) {
  TMeasure m;
  m.Init(nullptr);
  // Init leaves the number at 0, and SetValue ignores an equal value. Without this 3, SetValue(0)
  // would change nothing and the measure would stay auto.
  m.FValue = 3;
  m.SetValue(0);
  EXPECT_FALSE(m.Auto());
  EXPECT_TRUE(m.Flags.Contains(mfZero));
  EXPECT_EQ(m.AsString(), u"0");
  m.SetPixels(4);
  EXPECT_FALSE(m.Flags.Contains(mfZero));
  EXPECT_EQ(m.AsString(), u"4px");

  // An equal value changes nothing at all, not even the auto state.
  m.SetAuto(true);
  m.SetValue(4);
  EXPECT_TRUE(m.Auto());
  // NaN compares unequal to everything, itself included, so it counts as a new value and ends the
  // auto state.
  m.SetValue(std::nanf(""));
  EXPECT_FALSE(m.Auto());
}

// Letter case matters for some words only: XX-Small is still found, but NONE is not read as none
// and ends up as a non-auto 0. The flag tells apart words that share a number, such as normal and
// inherit, which both give 0 without a unit.
TEST(Measure, DecodeKeywords) {
  struct {
    const char16_t* Text;
    bool Auto;
    float Value;
    TMeasureUnit Unit;
    TMeasureFlag Flag;  // mfNotAuto: none expected beyond presence
  } cases[] = {
      {u"large", false, 22, muPX, mfNotAuto},      {u"XX-Small", false, 9, muPX, mfNotAuto},
      {u"thick", false, 3, muPX, mfNotAuto},       {u"medium", false, 2, muPX, mfNotAuto},
      {u"center", false, 50, muPercent, mfCenter}, {u"left", false, 0, muPercent, mfLeft},
      {u"bottom", false, 100, muPercent, mfBottom}, {u"larger", false, 120, muPercent, mfNotAuto},
      {u"normal", false, 0, muNone, mfInitial},    {u"none", true, 0, muNone, mfNotAuto},
      {u"auto", true, 0, muNone, mfNotAuto},       {u"inherit", false, 0, muNone, mfInherit},
      {u"initial", true, 0, muNone, mfInitial},    {u"NONE", false, 0, muNone, mfNotAuto},
      {u"unset", true, 0, muNone, mfInitial},
      {u"10px", false, 10, muPX, mfNotAuto},       {u"25%", false, 25, muPercent, mfNotAuto},
      {u"3", false, 3, muPX, mfNotAuto},           {u"2em", false, 2, muEM, mfNotAuto},
      {u"rgb(1,2,3)", true, 0, muNone, mfNotAuto},
  };
  for (const auto& c : cases) {
    TMeasure m = DecodedIdent(c.Text);
    std::string ctx = StringToUTF8(c.Text);
    EXPECT_EQ(m.Auto(), c.Auto) << ctx;
    EXPECT_EQ(m.FValue, c.Value) << ctx;
    EXPECT_EQ(m.FMUnit, c.Unit) << ctx;
    if (c.Flag != mfNotAuto) {
      EXPECT_TRUE(m.Flags.Contains(c.Flag)) << ctx;
    }
  }
  // Unknown words keep the previous number and unit.
  TCSSTokenSequence ts;
  ts.InitStore(Tokenize(u"bogus"));
  TMeasure m = Parsed(u"5em");
  m.Decode(ts);
  EXPECT_EQ(m.AsString(), u"5em");
}

// A style with the given zoom and font size, not attached to a node.
struct TStyleFixture {
  TBaseElementStyle Style;
  // Parent is stored as a pointer, so the float behind it has to live until the measure is
  // converted. Style is shared by all measures made here, and a test sets its zoom and font size
  // before converting.
  TMeasure M(StringView Text, const float* Parent = nullptr) {
    TMeasure m;
    m.Init(&Style);
    m.Parse(Text);
    m.Parent = Parent;
    return m;
  }
};

// Zoom multiplies absolute and font-relative lengths: 2em at font 13 and zoom 2 is 2 * 13 * 2 =
// 52. It does not touch results taken from Parent, whose value is used as it is: 10% of 200 stays
// 20 at zoom 2. A bare 1.5 is a factor of Parent, or plain 1.5 when there is none.
TEST(Measure, ConversionAndZoom) {
  TStyleFixture f;
  f.Style.IntFontSize = 13;
  float base = 200, sixteen = 16;
  struct {
    float Zoom;
    const char16_t* Text;
    const float* Parent;
    float Pixels;
  } cases[] = {
      {2, u"10px", nullptr, 20},     {2, u"10%", &base, 20},      {1, u"10%", nullptr, 0},
      {1, u"1in", nullptr, 96},      {1, u"12pt", nullptr, 16},   {1, u"1pc", nullptr, 16},
      {1, u"2ex", nullptr, 22},      {2, u"2em", nullptr, 52},    {2, u"1.5", &sixteen, 24},
      {1, u"1.5", &sixteen, 24},     {1, u"1.5", nullptr, 1.5f},  {1, u"2.54cm", nullptr, 96},
  };
  for (const auto& c : cases) {
    f.Style.Zoom = c.Zoom;
    TMeasure m = f.M(c.Text, c.Parent);
    EXPECT_FLOAT_EQ(m.ToPixels(), c.Pixels) << StringToUTF8(c.Text) << " zoom " << c.Zoom;
  }
  f.Style.Zoom = 2;
  EXPECT_NEAR(f.M(u"2mm").ToPixels(), 15.118f, 0.001f);
  EXPECT_EQ(f.M(u"1.5", &sixteen).ToIntPixels(), 24);
}

// An em result of 6.5 goes to the even 6, while px halves go away from zero.
TEST(Measure, IntPixelsRounding) {
  TStyleFixture f;
  f.Style.IntFontSize = 13;
  f.Style.Zoom = 1;
  EXPECT_EQ(f.M(u"0.5em").ToIntPixels(), 6);  // 6.5 to even
  EXPECT_EQ(f.M(u"1.5px").ToIntPixels(), 2);
  EXPECT_EQ(f.M(u"2.5px").ToIntPixels(), 3);  // halves away from zero
  EXPECT_EQ(f.M(u"-2.5px").ToIntPixels(), -3);
  f.Style.Zoom = 2;
  // Zoom comes before rounding: 0.5 * 13 * 2 is 13, whereas rounding 6.5 first would give 12.
  EXPECT_EQ(f.M(u"0.5em").ToIntPixels(), 13);
  // The product 1e36 still fits a float but no int, so the conversion has to saturate.
  f.Style.Zoom = 1e30f;
  EXPECT_EQ(f.M(u"1000000px").ToIntPixels(), INT_MAX);
}

TEST(Measure, FontRelativeUnitsWithoutStyleGiveZero) {
  for (const char16_t* text : {u"2em", u"2rem", u"10vw", u"10vh"}) {
    TMeasure m = Parsed(text);
    EXPECT_EQ(m.ToPixels(), 0) << StringToUTF8(text);
    EXPECT_EQ(m.ToIntPixels(), 0) << StringToUTF8(text);
  }
}

// root (font 20.4) > html > body: rem follows the document element's font
// size, which without a declaration is its parent's, in whole pixels.
class MeasureTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Attach(&Root, 20.4f);
    Html = Child(&Root, u"html");
    Body = Child(Html, u"body");
  }
  // Reuses a style the node already has and only sets its font size; a new one also gets its link
  // back to the node, which conversions need to find the tree.
  static void Attach(TStyledHTMLNode* N, float Font) {
    if (!N->FStyle) {  // the root is a plain member, made without its class
      N->FStyle = new TBaseElementStyle;
      N->FStyle->FElement = N;
    }
    N->FStyle->IntFontSize = Font;
  }
  static TStyledHTMLNode* Child(TStyledHTMLNode* Parent, StringView Tag) {
    auto* n = static_cast<TStyledHTMLNode*>(Parent->AddChild(TStyledHTMLNode::StaticClass()));
    n->SetTag(Tag);
    Attach(n, 10);
    return n;
  }
  static TMeasure On(TStyledHTMLNode* N, StringView Text) {
    TMeasure m;
    m.Init(N->FStyle);
    m.Parse(Text);
    return m;
  }

  TStyledHTMLNode Root;
  TStyledHTMLNode* Html = nullptr;
  TStyledHTMLNode* Body = nullptr;
};

TEST_F(MeasureTreeTest, RemUnits) {
  EXPECT_EQ(Body->DocumentElement(), Html);
  EXPECT_EQ(Html->DocumentElement(), &Root);
  // The 20.4 of the root is rounded to 20 first, so this is 1.5 * 20 = 30 and not 30.6. The 10 set
  // on html itself plays no part.
  EXPECT_FLOAT_EQ(On(Body, u"1.5rem").ToPixels(), 30);
  EXPECT_EQ(On(Body, u"1.5rem").ToIntPixels(), 30);
  // On the root the result is not based on its own 20.4: 1rem is 13 there.
  EXPECT_FLOAT_EQ(On(&Root, u"1rem").ToPixels(), 13);
  EXPECT_FLOAT_EQ(On(&Root, u"1.1rem").ToPixels(), 14);  // 14.3 rounded once
  Root.FStyle->Zoom = 2;
  EXPECT_EQ(On(&Root, u"0.5rem").ToIntPixels(), 13);
}

TEST_F(MeasureTreeTest, ViewportUnits) {
  // The rectangle is 400 wide and 300 high. Its offset corner shows that the size counts and not
  // the right or bottom edge, which would give 41 and 32.
  Body->OuterRect = {10, 20, 410, 320};
  EXPECT_FLOAT_EQ(On(Body, u"10vw").ToPixels(), 40);
  EXPECT_FLOAT_EQ(On(Body, u"10vh").ToPixels(), 30);
  Body->FStyle->Zoom = 2;
  EXPECT_FLOAT_EQ(On(Body, u"10vw").ToPixels(), 80);
}

// --- calc() ------------------------------------------------------------------

struct TCalc {
  // M.Calc points at this member, so a TCalc must stay in place while M is in use; a copy's M
  // would still point at the tokens of the object it was copied from.
  TCSSTokens Tokens;
  TMeasure M;
  TCalc(const String& Text, TBaseElementStyle* Style, const float* Parent)
      : Tokens(Tokenize(Text, true)) {
    TCSSTokenSequence ts;
    ts.Init(&Tokens);
    M.Init(Style);
    M.Parent = Parent;
    M.Decode(ts);
  }
};

// Percentages are taken of base, so 100% - 10px is 200 - 10 = 190. Multiplication and division
// bind tighter than plus and minus, and equal operators run left to right: 8px / 2 / 2 is 2, not
// 8.
TEST(MeasureCalc, Expressions) {
  TBaseElementStyle style;
  float base = 200;
  struct {
    float Zoom;
    const char16_t* Text;
    float Pixels;
  } cases[] = {
      {1, u"calc(100% - 10px)", 190},
      {1, u"calc(2 * 3px + 4px)", 10},
      {1, u"calc((1px + 2px) * 3)", 9},
      {1, u"calc(10px / 0)", 10},        // a zero divisor is dropped
      {1, u"calc(50% / 2)", 50},
      {2, u"calc(10px)", 20},
      {1, u"calc(-10px + 30px)", 20},    // "-10px" is one number token
      {1, u"calc(- (10px + 5px))", -15},
      {1, u"calc(10px - -5px)", 15},
      {1, u"calc(1px + 2px * 3 - 4px)", 3},
      {1, u"calc(8px / 2 / 2)", 2},
      {1, u"calc(1px + 2px", 2},         // cut short: the top value
      {1, u"calc()", 0},
      {1, u"calc(+)", 0},
      {1, u"calc(2 * calc(1px + 2px))", 6},
      {1, u"calc(3e37px * 30)", 3.4028235e38f},  // saturates, stays finite
  };
  for (const auto& c : cases) {
    style.Zoom = c.Zoom;
    TCalc calc(c.Text, &style, &base);
    ASSERT_NE(calc.M.Calc, nullptr) << StringToUTF8(c.Text);
    EXPECT_FLOAT_EQ(calc.M.ToPixels(), c.Pixels) << StringToUTF8(c.Text);
    // Casting 3.4e38 to int is undefined in C++, so large rows are compared with INT_MAX instead;
    // every other row expects a whole number.
    EXPECT_EQ(calc.M.ToIntPixels(), c.Pixels > 2e9f ? INT_MAX : static_cast<int>(c.Pixels))
        << StringToUTF8(c.Text);
  }
}

TEST(MeasureCalc, ConversionLeavesTheMeasureAlone) {
  float base = 200;
  TCalc calc(u"calc(50% + 1em)", nullptr, &base);
  calc.M.Style = nullptr;
  TMeasure before = calc.M;
  // Without a style 1em counts as 0, which leaves 50% of 200.
  EXPECT_FLOAT_EQ(calc.M.ToPixels(), 100);
  EXPECT_EQ(calc.M.FValue, before.FValue);
  EXPECT_EQ(calc.M.FMUnit, before.FMUnit);
  EXPECT_TRUE(calc.M.Flags == before.Flags);
  EXPECT_EQ(calc.M.Calc, &calc.Tokens);

  // DecodeCalc itself stores the result, in pixels, and keeps the tokens.
  calc.M.DecodeCalc();
  EXPECT_EQ(calc.M.FValue, 100);
  EXPECT_EQ(calc.M.FMUnit, muPX);
  EXPECT_EQ(calc.M.Calc, &calc.Tokens);
  base = 400;  // evaluated anew at every conversion
  // The stored 100px is not used: as long as Calc is set, the tokens are evaluated again and 50%
  // of 400 gives 200.
  EXPECT_FLOAT_EQ(calc.M.ToPixels(), 200);
}

// Asks only that a thousand nested parentheses end in a finite number. The value itself is left
// open, so 1 must not be relied on.
TEST(MeasureCalc, DeepNestingIsAbsorbed) {
  String text = u"calc(";
  for (int i = 0; i < 1000; ++i) text += u"(";
  text += u"1px";
  for (int i = 0; i < 1000; ++i) text += u")";
  text += u")";
  TCalc calc(text, nullptr, nullptr);
  EXPECT_TRUE(std::isfinite(calc.M.ToPixels()));
}

TEST(MeasureCalc, OtherFunctionsAreAuto) {
  TCalc calc(u"min(1px, 2px)", nullptr, nullptr);
  EXPECT_TRUE(calc.M.Auto());
  EXPECT_EQ(calc.M.Calc, nullptr);
}

}  // namespace
}  // namespace ht
