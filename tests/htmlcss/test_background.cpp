// Backgrounds (image address, repeat, positions, linear and radial
// gradients) and the box and text shadows of the computed style.
#include <gtest/gtest.h>

#include <vector>

#include "gettertestutil.h"
#include "htmlcss/background.h"
#include "htmlcss/shadows.h"

namespace ht::test {
namespace {

// Checks how background and shadow values are decoded, at two levels. The decoder tests feed text
// through Decode, which tokenizes it and runs the decoder on the one background of the fixture.
// That background keeps what earlier calls left in it, so the order of calls within a test
// matters. The other tests declare styles on nodes, by the cascade or by SetDecls, and read the
// getters of the computed style, setting the inner size by hand where percentages need it.
class BackgroundTest : public GetterFixture {
 protected:
  // Decodes Text into B (a fresh background unless given).
  TElementBackground& Decode(const String& Text) {
    // Each token list stays alive until the fixture ends. A deque is needed because its push_back
    // leaves earlier elements where they are, while a growing vector would move them under
    // whatever still points at them.
    tokens.push_back(Tokenize(Text, true));
    TCSSTokenSequence ts;
    ts.Init(&tokens.back());
    bg.Decode(ts);
    return bg;
  }
  // Gives the bare numbers without their units, so 20px and 80% read as 20 and 80; a test that
  // cares about the unit must look at the stop itself. No stop list gives an empty vector.
  std::vector<float> StopPositions() const {
    std::vector<float> r;
    if (bg.Gradient.Stops)
      for (const TGradientStop& s : *bg.Gradient.Stops) r.push_back(s.Position.FValue);
    return r;
  }
  std::vector<uint32_t> StopColors() const {
    std::vector<uint32_t> r;
    if (bg.Gradient.Stops)
      for (const TGradientStop& s : *bg.Gradient.Stops) r.push_back(s.Color);
    return r;
  }

  TElementBackground bg;
  std::deque<TCSSTokens> tokens;  // declarations keep pointing at their tokens
};

TEST_F(BackgroundTest, ImageRepeatAndPositions) {
  Decode(u"url(a%20b.png) no-repeat right 10px");
  EXPECT_EQ(bg.Image, u"a b.png");
  EXPECT_EQ(bg.Repeat, brNoRepeat);
  // The keyword is stored as a percentage, 100 for "right", and the flag remembers that a word was
  // written.
  EXPECT_EQ(bg.PositionX.FValue, 100);
  EXPECT_EQ(bg.PositionX.FMUnit, muPercent);
  EXPECT_TRUE(bg.PositionX.Flags.Contains(mfRight));
  EXPECT_EQ(bg.PositionY.FValue, 10);
  EXPECT_EQ(bg.PositionY.FMUnit, muPX);

  TElementBackground& b = Decode(u"url(data:image/png;base64,QQ%3D%3D) fixed border-box cover");
  EXPECT_EQ(b.Image, u"data:image/png;base64,QQ%3D%3D");  // data URLs stay as written
  EXPECT_EQ(b.Attachment, baFixed);
  EXPECT_EQ(b.Origin, boBorderBox);
  EXPECT_EQ(b.SizeKind, bsCover);

  // Percentages are positions too.
  Decode(u"url(x.png) 30% 40%");
  EXPECT_EQ(bg.PositionX.FValue, 30);
  EXPECT_EQ(bg.PositionX.FMUnit, muPercent);
  EXPECT_EQ(bg.PositionY.FValue, 40);
  Decode(u"url(x.png) bottom middle");
  EXPECT_TRUE(bg.PositionY.Flags.Contains(mfCenter));  // the later vertical word
  // "center" fits either axis; standing first it is taken as horizontal, which leaves the bare 7
  // for the vertical position.
  Decode(u"url(x.png) center 7");
  EXPECT_TRUE(bg.PositionX.Flags.Contains(mfCenter));
  EXPECT_EQ(bg.PositionY.FValue, 7);

  // "none" clears the image and ends the value; a vendor value changes nothing.
  Decode(u"none 5px");
  EXPECT_EQ(bg.Image, u"");
  // Still the 7 of the previous Decode: the 5px after "none" was not read, and the background was
  // not cleared in between.
  EXPECT_EQ(bg.PositionY.FValue, 7);
  // Set by hand because "none" has just emptied the image; an untouched name can then be told from
  // a cleared one.
  bg.Image = u"keep.png";
  Decode(u"-moz-linear-gradient(red, blue)");
  EXPECT_EQ(bg.Image, u"keep.png");
  EXPECT_EQ(bg.Gradient.StopCount(), 0);
}

TEST_F(BackgroundTest, LinearGradients) {
  // Stops lists the positions after the missing ones are filled in: the first becomes 0, the last
  // 100, and one between them the middle, so three bare colours give 0, 50, 100. A lone stop gets
  // 0. An explicit 45deg shows in Angle only, with Direction reading gsBottom as it does when no
  // direction is written.
  struct Case {
    const char16_t* Text;
    TGradientDirection Direction;
    float Angle;
    std::vector<float> Stops;
  } cases[] = {
      {u"linear-gradient(to right, red, blue)", gsRight, 90, {0, 100}},
      {u"linear-gradient(45deg, red 10%, blue)", gsBottom, 45, {10, 100}},
      {u"linear-gradient(top, red, blue)", gsBottom, 180, {0, 100}},  // the starting side
      {u"linear-gradient(left, red, blue)", gsLeft, -90, {0, 100}},
      {u"linear-gradient(to top left, red, blue)", gsTopLeft, -45, {0, 100}},
      {u"linear-gradient(to bottom right, red, blue)", gsBottomRight, 135, {0, 100}},
      {u"linear-gradient(red, green, blue)", gsBottom, 180, {0, 50, 100}},
      {u"linear-gradient(to top, red)", gsTop, 0, {0}},
      {u"linear-gradient(red 20px, rgb(0, 0, 255) 80%)", gsBottom, 180, {20, 80}},
  };
  for (const Case& c : cases) {
    // Without this a case could pass on the direction or stops left by the one before it.
    bg.Clear();
    Decode(c.Text);
    SCOPED_TRACE(StringToUTF8(c.Text));
    EXPECT_FALSE(bg.Gradient.Radial);
    EXPECT_EQ(bg.Gradient.Direction, c.Direction);
    EXPECT_EQ(bg.Gradient.Angle, c.Angle);
    EXPECT_EQ(StopPositions(), c.Stops);
  }
  // The background still holds this same gradient from the last case, so finding exactly two
  // colours also shows that decoding replaces the stops and does not append to them.
  Decode(u"linear-gradient(red 20px, rgb(0, 0, 255) 80%)");
  EXPECT_EQ(StopColors(), (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}));
  EXPECT_EQ((*bg.Gradient.Stops)[0].Position.FMUnit, muPX);
  // A stop that is no colour ends the whole value: the repeat after it is
  // never read.
  bg.Repeat = brRepeat;
  Decode(u"linear-gradient(red, #zz, blue) no-repeat");
  EXPECT_EQ(bg.Repeat, brRepeat);
  // A normalised first stop would read 0 as well, so only the Auto check below tells the two
  // apart.
  EXPECT_EQ(StopPositions(), (std::vector<float>{0}));  // not normalised: still auto
  EXPECT_TRUE((*bg.Gradient.Stops)[0].Position.Auto());
}

TEST_F(BackgroundTest, RadialGradients) {
  Decode(u"radial-gradient(circle at 20% 30%, red, blue)");
  EXPECT_TRUE(bg.Gradient.Radial);
  EXPECT_EQ(bg.Gradient.CenterX.FValue, 20);
  EXPECT_EQ(bg.Gradient.CenterY.FValue, 30);
  EXPECT_EQ(StopPositions(), (std::vector<float>{0, 100}));
  Decode(u"radial-gradient(ellipse farthest-corner, red)");
  // The previous gradient left 20% 30% here, so 50 shows that a gradient naming no centre sets its
  // own.
  EXPECT_EQ(bg.Gradient.CenterX.FValue, 50);
  EXPECT_EQ(bg.Gradient.CenterY.FMUnit, muPercent);
  EXPECT_EQ(StopPositions(), (std::vector<float>{0}));
  // Without shape or centre the first colour is a stop.
  Decode(u"radial-gradient(red, lime 40%, blue)");
  EXPECT_EQ(StopColors(), (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
  EXPECT_EQ(StopPositions(), (std::vector<float>{0, 40, 100}));
  // A stop that is no colour ends only the gradient.
  Decode(u"radial-gradient(circle, red, #zz) no-repeat");
  EXPECT_EQ(bg.Repeat, brNoRepeat);
}

TEST_F(BackgroundTest, AssignSharesStopsAndClearEmpties) {
  Decode(u"url(a.png) linear-gradient(red, blue) repeat-x");
  bg.BaseURL = u"http://x/";
  int dummy;
  // Only a non-null marker: there is no TObject behind this address, so it must not be used as
  // one. It lets the test see that Assign leaves the image object out.
  bg.ImageObject = reinterpret_cast<TObject*>(&dummy);
  TElementBackground copy;
  copy.Assign(&bg);
  EXPECT_EQ(copy.Image, u"a.png");
  EXPECT_EQ(copy.Repeat, brRepeatX);
  EXPECT_EQ(copy.BaseURL, u"http://x/");
  EXPECT_EQ(copy.Gradient.Stops, bg.Gradient.Stops);
  EXPECT_EQ(copy.ImageObject, nullptr);
  bg.ImageKey = u"k";
  bg.Clear();
  EXPECT_EQ(bg.Image, u"");
  EXPECT_EQ(bg.ImageKey, u"");
  EXPECT_EQ(bg.Gradient.StopCount(), 0);
  // Clear has to let go of the stops without emptying them for the copy, which still needs both.
  EXPECT_EQ(copy.Gradient.StopCount(), 2);
}

TEST_F(BackgroundTest, ThroughTheCascade) {
  TGetterNode* n = Add(u"div", nullptr, {{u"class", u"b"}});
  Cascade(u".b {background: url(p.png) no-repeat; background-position: 25% bottom; background-size: 50% 10px}");
  // The sizes are set after the cascade and still count, because percentages are resolved when
  // ToPixels is called: 25% of 200 is 50, "bottom" is 100% of 80, and the 50% size is 100.
  n->InnerWidth = 200;
  n->InnerHeight = 80;
  TElementBackground* b = n->FStyle->Background();
  EXPECT_EQ(b->Image, u"p.png");
  EXPECT_EQ(n->FStyle->BackgroundRepeat(), brNoRepeat);
  EXPECT_EQ(b->PositionX.ToPixels(), 50);  // of the inner width
  EXPECT_EQ(b->PositionY.ToPixels(), 80);  // of the inner height
  EXPECT_EQ(b->SizeWidth.ToPixels(), 100);
  EXPECT_EQ(b->SizeHeight.ToPixels(), 10);
  EXPECT_TRUE(n->FStyle->BackgroundPresent());

  // The shorthand keeps positions given in percent.
  TGetterNode* m = Add(u"div", nullptr, {{u"class", u"c"}});
  Cascade(u".c {background: url(q.png) 30% 40%}");
  m->InnerWidth = 200;
  m->InnerHeight = 100;
  // The second Cascade styled the tree with its own sheet only, so rule .b no longer applies to
  // the first node and its checks had to come earlier.
  EXPECT_EQ(m->FStyle->Background()->PositionX.ToPixels(), 60);
  EXPECT_EQ(m->FStyle->Background()->PositionY.ToPixels(), 40);
}

// --- shadows --------------------------------------------------------------------------------

TEST_F(BackgroundTest, BoxShadows) {
  // An empty row's numbers are not compared. A shadow needs both offsets, so a lone "2px" is
  // empty; of a comma list the first shadow is expected. The fourth length, 5px in the first row,
  // is accepted but has no column.
  struct Case {
    const char16_t* Value;
    bool Empty, Inset;
    float X, Y, Blur;
    uint32_t Color;
  } cases[] = {
      {u"inset 2px 3px 4px 5px blue", false, true, 2, 3, 4, 0xFF0000FF},
      {u"none", true, false, 0, 0, 0, 0},
      {u"2px 2px red", false, false, 2, 2, 0, 0xFFFF0000},  // the colour anywhere
      {u"red 2px 2px", false, false, 2, 2, 0, 0xFFFF0000},
      {u"2px 2px 3px inset #00ff00", false, true, 2, 2, 3, 0xFF00FF00},
      {u"1px 1px 2px rgb(0, 0, 255), 5px 5px red", false, false, 1, 1, 2, 0xFF0000FF},
      {u"-1px 0 2px", false, false, -1, 0, 2, 0xFF102030},  // no colour: the text colour
      {u"2px", true, false, 0, 0, 0, 0},
      {u"inset", true, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Makes Add build a new body and node, so no declaration of the previous case can be
    // inherited.
    root.reset();
    TGetterNode* n = Add(u"x");
    SetDecls(n, {{u"box-shadow", c.Value}, {u"color", u"#102030"}});
    SCOPED_TRACE(StringToUTF8(c.Value));
    TElementShadow s = n->FStyle->BoxShadow();
    EXPECT_EQ(s.IsEmpty(), c.Empty);
    EXPECT_EQ(n->FStyle->NoShadow(), c.Empty);
    if (c.Empty) continue;
    EXPECT_EQ(s.Inset, c.Inset);
    EXPECT_EQ(s.OffsetX.ToPixels(), c.X);
    EXPECT_EQ(s.OffsetY.ToPixels(), c.Y);
    EXPECT_EQ(s.Blur.ToPixels(), c.Blur);
    EXPECT_EQ(s.Color, c.Color);
    EXPECT_EQ(s.Opacity, 1);
  }
  // Offsets in percent refer to the inner width; a transparent element has
  // no shadow.
  TGetterNode* n = Add(u"y");
  SetDecls(n, {{u"box-shadow", u"10% 5% 0 black"}, {u"opacity", u"0"}});
  // The height is left unset on purpose of the check: the vertical 5% also takes the width, 300 *
  // 5% = 15.
  n->InnerWidth = 300;
  TElementShadow s = n->FStyle->BoxShadow();
  EXPECT_EQ(s.OffsetX.ToPixels(), 30);
  EXPECT_EQ(s.OffsetY.ToPixels(), 15);
  // Opacity counts in NoShadow alone; BoxShadow above still returned the offsets of the
  // transparent element.
  EXPECT_TRUE(n->FStyle->NoShadow());
  // Dropping every declaration removes the zero opacity too, so NoShadow now holds for want of a
  // shadow.
  SetDecls(n, {});
  EXPECT_TRUE(n->FStyle->NoShadow());
  EXPECT_TRUE(n->FStyle->BoxShadow().IsEmpty());
}

TEST_F(BackgroundTest, TextShadowsComeFromTheNearestDeclaration) {
  TGetterNode* div = Add(u"div", nullptr, {{u"class", u"s"}});
  TGetterNode* p = Add(u"p", div);
  TGetterNode* span = Add(u"span", p, {{u"class", u"n"}});
  TGetterNode* other = Add(u"p");
  Cascade(u".s {text-shadow: #ff0000 1px 2px 3px} .n {text-shadow: 4px 4px blue}");
  // The paragraph declares nothing itself and takes the shadow of the div above it.
  TElementShadow s = p->FStyle->TextShadow();
  EXPECT_EQ(s.Color, 0xFFFF0000u);
  EXPECT_EQ(s.OffsetX.ToPixels(), 1);
  EXPECT_EQ(s.OffsetY.ToPixels(), 2);
  EXPECT_EQ(s.Blur.ToPixels(), 3);
  EXPECT_FALSE(p->FStyle->NoTextShadow());
  s = span->FStyle->TextShadow();
  EXPECT_EQ(s.Color, 0xFF0000FFu);
  // The nearer declaration replaces the outer one whole: the blur it leaves out is 0, not the 3 of
  // the div.
  EXPECT_EQ(s.Blur.ToPixels(), 0);
  EXPECT_FALSE(s.IsEmpty());
  EXPECT_TRUE(other->FStyle->NoTextShadow());
  EXPECT_TRUE(other->FStyle->TextShadow().IsEmpty());
  // "none" counts as a declaration, so the search stops at the span although the div still has a
  // shadow.
  SetDecls(span, {{u"text-shadow", u"none"}});
  EXPECT_TRUE(span->FStyle->TextShadow().IsEmpty());
}

}  // namespace
}  // namespace ht::test
