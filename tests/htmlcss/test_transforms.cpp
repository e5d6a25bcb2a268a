// Transform lists, transform-origin, the argument accessors with their
// percentage bases, and the style's transform with running transitions.
#include <gtest/gtest.h>

#include "gettertestutil.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/transforms.h"
#include "htutils/faststringlist.h"
#include "htutils/strutils.h"

namespace ht::test {
namespace {

// Turns CSS text into a TTransform and compares the resulting items, origin and argument measures
// with expected values. The list and origin tests feed tokens straight to a bare transform, while
// the later ones cascade a style onto a tree node and read it through GetTransform, whose flag
// decides whether running transitions count. Items() renders a decoded list as text, so one string
// comparison covers kinds, order, values and units.
class TransformTest : public GetterFixture {
 protected:
  TTransform& Decode(const String& Text) {
    tokens.push_back(Tokenize(Text, true));
    TCSSTokenSequence ts;
    ts.Init(&tokens.back());
    tr.Decode(ts);
    return tr;
  }
  TTransform& Origin(const String& Text) {
    tokens.push_back(Tokenize(Text, true));
    TCSSTokenSequence ts;
    ts.Init(&tokens.back());
    // The same object serves call after call: "bottom" expects an auto OriginY although "right
    // 20px" has just set it to 20.
    tr.Clear();
    tr.DecodeOrigin(ts);
    return tr;
  }
  // "kind(args)" of every item, e.g. "ttTranslate(10px,0px)".
  std::string Items() const {
    std::string r;
    for (const TTransformItem& it : tr.Items) {
      if (!r.empty()) r += " ";
      r += StringToUTF8(EnumName(it.Kind)) + "(";
      // Numbers keep at most two decimals and carry their unit, which makes a filled-in default
      // visible: translate(10px) prints a second argument of 0px.
      for (size_t i = 0; i < it.Args.size(); ++i)
        r += (i ? "," : "") + StringToUTF8(String(FormatFloatDot(u"0.##", it.Args[i].FValue)) +
                                           MeasureUnitSuffix(it.Args[i].FMUnit));
      r += ")";
    }
    return r;
  }

  TTransform tr;
  // The sequences get pointers to these elements, and a deque leaves its elements in place when it
  // grows at the end.
  std::deque<TCSSTokens> tokens;
};

TEST_F(TransformTest, Lists) {
  struct Case {
    const char16_t* Text;
    const char* Items;
  } cases[] = {
      {u"translate(10px) rotate(45deg) scale(2)", "ttTranslate(10px,0px) ttRotate(45deg) ttScale(2px,2px)"},
      {u"none", "ttNone()"},
      // The first function that is no transform type ends the list.
      {u"translate(10px) skewX(5deg) scale(2)", "ttTranslate(10px,0px)"},
      {u"translate3d(1px, 2px, 3px) translateY(50%)", "ttTranslate3d(1px,2px,3px) ttTranslateY(50%)"},
      {u"scale(2, 3) matrix(1, 0, 0, 1, 5, 6)", "ttScale(2px,3px) ttMatrix(1px,0px,0px,1px,5px,6px)"},
      {u"rotateX(10deg) translate-x(4px)", "ttRotateX(10deg) ttTranslateX(4px)"},
      // Malformed lists give what could be read.
      {u"scale()", "ttScale(1,1)"},
      {u"rotate(", "ttRotate(0deg)"},
      {u"translate(calc(10px + 5%), 3px)", "ttTranslate(0px,3px)"},
      {u"inherit", ""},
  };
  // The cases share one transform, so each expected string also shows that Decode drops the
  // previous items. A plain scale argument prints as px, and "none" gives an item where "inherit"
  // gives an empty list.
  for (const Case& c : cases) {
    Decode(c.Text);
    EXPECT_EQ(Items(), c.Items) << StringToUTF8(c.Text);
  }
}

TEST_F(TransformTest, Origin) {
  Origin(u"top left");
  EXPECT_EQ(tr.OriginX.FValue, 0);
  EXPECT_EQ(tr.OriginX.FMUnit, muPercent);
  EXPECT_TRUE(tr.OriginX.Flags.Contains(mfLeft));
  EXPECT_EQ(tr.OriginY.FValue, 0);
  EXPECT_TRUE(tr.OriginY.Flags.Contains(mfTop));
  Origin(u"right 20px");
  EXPECT_TRUE(tr.OriginX.Flags.Contains(mfRight));
  // The keywords become percentages, left and top 0 and right 100, and the flag still tells which
  // word was written.
  EXPECT_EQ(tr.OriginX.FValue, 100);
  EXPECT_EQ(tr.OriginY.FValue, 20);
  Origin(u"bottom");
  EXPECT_TRUE(tr.OriginX.Flags.Contains(mfBottom));  // one word stays where it was read
  EXPECT_TRUE(tr.OriginY.Auto());
}

TEST_F(TransformTest, AccessorsAndTheirBases) {
  TGetterNode* n = Add(u"div", nullptr, {{u"class", u"t"}});
  Cascade(u".t {transform: translate(50%, 25%) scale(3)}");
  // A 200 x 100 border box inside margins of 10 and 5.
  n->OuterRect = TRectF{0, 0, 220, 110};
  // 220 less two margins of 10 leaves 200, so 50% is 100 pixels; 110 less two of 5 leaves 100, so
  // 25% is 25. The outer rectangle as base would give 110 and 27.5.
  n->MarginLeft = n->MarginRight = 10;
  n->MarginTop = n->MarginBottom = 5;
  TTransform t;
  n->FStyle->GetTransform(t, false);
  ASSERT_NE(t.TranslateX(false), nullptr);
  EXPECT_EQ(t.TranslateX(false)->ToPixels(), 100);
  EXPECT_EQ(t.TranslateY(false)->ToPixels(), 25);
  EXPECT_EQ(t.ScaleX(false)->FValue, 3);
  EXPECT_EQ(t.ScaleY(false)->FValue, 3);
  // With false an accessor only looks, and gives null when the list has no matching item.
  EXPECT_EQ(t.Rotate(false), nullptr);
  EXPECT_EQ(t.RotateX(false), nullptr);
  // The origin is centred unless declared.
  EXPECT_FALSE(t.OriginX.Auto());
  EXPECT_TRUE(t.OriginX.Flags.Contains(mfCenter));
  EXPECT_TRUE(t.OriginY.Flags.Contains(mfCenter));
  // Add makes what is missing.
  TMeasure* r = t.Rotate(true);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->FValue, 0);
  EXPECT_EQ(t.Items.back().Kind, ttRotate);
  TTransform e;
  e.Style = n->FStyle;
  e.Clear();
  // A made item starts neutral, so it changes nothing until set: 1 for a scale, 0 for a rotation
  // or translation.
  EXPECT_EQ(e.ScaleY(true)->FValue, 1);
  EXPECT_EQ(e.Items.back().Kind, ttScaleY);
  EXPECT_EQ(e.TranslateY(true)->ToPixels(), 0);
  EXPECT_EQ(e.Items.back().Kind, ttTranslateY);
  EXPECT_EQ(e.TranslateX(true)->ToPixels(), 0);
  // The ttTranslateY item does not serve TranslateX, which adds a third item of its own.
  EXPECT_EQ(e.Items.size(), 3u);
  EXPECT_EQ(e.TranslateX(true), e.TranslateX(false));
}

TEST_F(TransformTest, StyleTransformWithTransitions) {
  TGetterNode* n = Add(u"div", nullptr, {{u"class", u"t"}});
  Cascade(u".t {transform: rotate(10deg); transform-origin: left top; transition: transform 1s}");
  EXPECT_TRUE(n->FStyle->HasTransform());
  TTransform t;
  n->FStyle->GetTransform(t, true);
  EXPECT_EQ(t.Items.size(), 1u);
  EXPECT_TRUE(t.OriginX.Flags.Contains(mfLeft));
  EXPECT_TRUE(t.OriginY.Flags.Contains(mfTop));
  // The document engine runs a transform transition as pseudo properties.
  TFastStringList* l = n->FStyle->Transitions;
  ASSERT_NE(l, nullptr);
  auto add = [l](const char16_t* Name, float Value) {
    // This local hides the fixture's transform of the same name.
    auto* tr = new TCSSTransition;
    tr->Value = Value;
    tr->Running = true;
    l->AddObject(Name, tr);
  };
  add(u"transform.x", 15);
  add(u"transform.r", 30);
  add(u"transform.sy", 0.5f);
  n->FStyle->GetTransform(t, true);
  EXPECT_EQ(t.TranslateX(false)->ToPixels(), 15);
  // The running value takes the place of the declared 10 degrees, while x and sy appear without
  // any declaration.
  EXPECT_EQ(t.Rotate(false)->FValue, 30);
  EXPECT_EQ(t.Rotate(false)->FMUnit, muDeg);
  EXPECT_EQ(t.ScaleY(false)->FValue, 0.5f);
  // Without transitions only the declarations count.
  n->FStyle->GetTransform(t, false);
  // Filling the same object again leaves nothing of the transition values.
  EXPECT_EQ(t.TranslateX(false), nullptr);
  EXPECT_EQ(t.Rotate(false)->FValue, 10);
  // Nothing declared: no items.
  TGetterNode* plain = Add(u"p");
  SetDecls(plain, {});
  EXPECT_FALSE(plain->FStyle->HasTransform());
  plain->FStyle->GetTransform(t, true);
  EXPECT_TRUE(t.Items.empty());
}

}  // namespace
}  // namespace ht::test
