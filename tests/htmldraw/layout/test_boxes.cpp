// Box building and sizing: widths and heights resolved from the computed
// style. Until the element cascade lands, each element is cascaded alone
// with the user-agent sheet and its style attribute; these tests move to
// plain documents laid out by CalcSize once the cascade styles them.
#include <gtest/gtest.h>

#include <cmath>

#include "htmlcss/floatmap.h"

#include "htmldraw/table/tableelements.h"
#include "htmldraw/runtestutil.h"

namespace ht::test {
namespace {

// An element with a natural size of 400 x 300 (or Natural) that keeps its
// ratio, standing in for an image.
class TNaturalElement : public TElement {
  HT_CLASS(TNaturalElement, THtNodeClass)
 public:
  int NW = 400, NH = 300;
  bool IsReplacedElement() override { return true; }
  bool HasIntrinsicSize(int& W, int& H, bool& KeepRatio) override {
    W = NW;
    H = NH;
    KeepRatio = true;
    return true;
  }
};

auto TNaturalElement::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TNaturalElement> meta(u"TNaturalElement", TElement::StaticClass());
  return &meta;
}
const TClass* TNaturalElement::ClassType() const noexcept { return StaticClass(); }

class BoxTest : public RunFixture {
 protected:
  // Parses Html, cascades every element in document order with its style
  // attribute and lays the document out at Width x 600.
  void Lay(const String& Html, int Width = 1000) {
    Build(Html);
    Restyle();
    doc->CalcSize(Width, 600);
  }
  // Lays out a block styled Css in a block styled Outer; the inner block.
  TElement* Nested(const char16_t* Outer, const char16_t* Css) {
    Lay(String(u"<body style='margin:0'><div style='") + Outer + u"'><div id=x style='" + Css +
        u"'></div></div></body>");
    return El(u"x");
  }
  void Restyle() {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (!e->IsText()) {
        Declare(e, e->GetAttribute(u"style"));
        e->CalcBoxDeltas();
      }
    FindContainers();
  }
};

TEST_F(BoxTest, BoxSizingGivesTheContentWidth) {
  struct Case {
    const char16_t* css;
    float inner;
  } cases[] = {
      {u"width:100px;padding:10px;border:5px solid;box-sizing:border-box", 70},
      {u"width:100px;padding:10px;border:5px solid;box-sizing:content-box", 100},
      {u"width:100px;padding:10px;border:5px solid;box-sizing:padding-box", 70},
      {u"padding:10px;border:5px solid;box-sizing:padding-box", 450},  // auto: less the paddings
      {u"padding:10px;border:5px solid", 470},
      // More padding than width: the content box is empty, not negative.
      {u"width:10px;padding:20px;box-sizing:border-box", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.css));
    EXPECT_FLOAT_EQ(Nested(u"width:500px", c.css)->InnerWidth, c.inner);
  }
}

TEST_F(BoxTest, PercentagesMinMaxAndHeights) {
  struct Case {
    const char16_t* outer;
    const char16_t* css;
    float inner;
    bool height = false;
  } cases[] = {
      {u"width:400px", u"width:50%", 200},
      {u"width:400px", u"width:50%;min-width:300px", 300},
      {u"width:400px", u"width:50%;max-width:150px", 150},
      {u"width:400px", u"max-width:120px", 120},
      {u"width:400px", u"min-width:600px", 600},
      // A percentage of a zero-width container is 0, min-width above
      // max-width lets min-width win.
      {u"width:0px", u"width:50%", 0},
      {u"width:400px", u"min-width:300px;max-width:100px", 300},
      // Heights: a percentage of an indefinite container is auto.
      {u"height:300px", u"height:50%", 150, true},
      {u"", u"height:50%", 0, true},
      {u"", u"height:100px;max-height:40px", 40, true},
      {u"", u"height:10px;min-height:40px", 40, true},
      {u"", u"height:100px;padding:10px;box-sizing:border-box", 80, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.css));
    TElement* x = Nested(c.outer, c.css);
    EXPECT_FLOAT_EQ(c.height ? x->InnerHeight : x->InnerWidth, c.inner);
  }
}

TEST_F(BoxTest, ExtremeLengthsStayFinite) {
  for (const char16_t* css : {u"width:1e30px;margin-left:-1e30px", u"margin:1e30px;padding:1e30px",
                              u"width:-1e30px;min-width:1e30px;max-width:1px", u"height:1e30px;width:100%"}) {
    SCOPED_TRACE(StringToUTF8(css));
    Lay(String(u"<body><div style='width:10px'><div id=x style='") + css + u"'><div></div></div></div></body>");
    TElement* x = El(u"x");
    EXPECT_TRUE(std::isfinite(x->InnerWidth));
    EXPECT_TRUE(std::isfinite(x->InnerHeight));
    EXPECT_GE(x->InnerWidth, 0);
  }
  // Document sizes are whole pixels: a huge box clamps instead of
  // overflowing the conversion.
  for (const char16_t* css : {u"height:1e30px", u"width:1e30px", u"margin-top:-1e30px;height:1e30px"}) {
    SCOPED_TRACE(StringToUTF8(css));
    Lay(String(u"<body><div style='margin:20px'><div style='") + css + u"'></div></div></body>");
    EXPECT_GE(doc->DocumentHeight, 0);
    EXPECT_LE(doc->DocumentHeight, 1000000000);
    EXPECT_LE(doc->DocumentWidth, 1000000000);
  }
}

TEST_F(BoxTest, InlineBlockShrinksToFit) {
  // Blocks of 120 and 300 px inside an inline-block: its content width is
  // the widest, also in a container narrower than that (the narrowest
  // it can be is 300).
  for (int outer : {1000, 200}) {
    SCOPED_TRACE(outer);
    Lay(u"<body style='margin:0'><div style='width:" + IntToStr(outer) +
        u"px'><div id=x style='display:inline-block'><div style='width:120px'></div>"
        u"<div style='width:300px'></div></div></div></body>");
    TElement* x = El(u"x");
    EXPECT_FLOAT_EQ(x->MaxContentWidth(), 300);
    EXPECT_FLOAT_EQ(x->MinContentWidth(), 300);
    EXPECT_FLOAT_EQ(x->InnerWidth, 300);
  }
}

TEST_F(BoxTest, DisplayNoneMakesNoRuns) {
  Lay(u"<body><div id=x style='display:none'><div id=y></div></div><div id=z></div></body>");
  EXPECT_EQ(El(u"x")->LineBlocks->Count(), 0);
  EXPECT_EQ(El(u"y")->LineBlocks->Count(), 0);
  EXPECT_EQ(El(u"z")->LineBlocks->Count(), 1);
}

class ReplacedTest : public BoxTest {
 protected:
  TNaturalElement* Lay(const String& Css, int NW = 400, int NH = 300) {
    RegisterElementClass(u"nat", TNaturalElement::StaticClass());
    Build(u"<body style='margin:0'><div style='width:500px'><nat id=x style='display:inline;" + Css +
          u"'></nat></div></body>");
    auto* x = static_cast<TNaturalElement*>(El(u"x"));
    x->NW = NW;
    x->NH = NH;
    Restyle();
    doc->CalcSize(1000, 600);
    return x;
  }
  void TearDown() override {
    RegisterElementClass(u"nat", TElement::StaticClass());
    BoxTest::TearDown();
  }
};

TEST_F(ReplacedTest, NaturalSizeRatioAndLimits) {
  struct Case {
    const char16_t* css;
    float w, h;
  } cases[] = {
      {u"", 400, 300},
      {u"width:200px", 200, 150},
      {u"width:200px;max-width:100px", 100, 75},
      // A height alone gives the width by the ratio, unclamped.
      {u"height:150px", 200, 150},
      {u"height:150px;max-width:100px", 200, 150},
      {u"width:100px;height:20px", 100, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.css));
    TNaturalElement* x = Lay(c.css);
    EXPECT_FLOAT_EQ(x->InnerWidth, c.w);
    EXPECT_FLOAT_EQ(x->InnerHeight, c.h);
    ASSERT_EQ(x->LineBlocks->Count(), 1);
    EXPECT_FLOAT_EQ(x->LineBlocks->GetBlock(0)->XSize(), c.w);
  }
}

TEST_F(ReplacedTest, NoNaturalSizeNeverDividesByZero) {
  for (const char16_t* css : {u"", u"width:200px", u"height:100px", u"max-width:10px"}) {
    SCOPED_TRACE(StringToUTF8(css));
    TNaturalElement* x = Lay(css, 0, 0);
    EXPECT_TRUE(std::isfinite(x->InnerWidth));
    EXPECT_TRUE(std::isfinite(x->InnerHeight));
  }
}

TEST_F(BoxTest, FloatIntrusionsNarrowOnlyBlocksThatAvoidFloats) {
  Lay(u"<body style='margin:0'><div id=c style='width:500px'><div id=a style='overflow:hidden'></div>"
      u"<div id=b></div></div></body>");
  TElement* c = El(u"c");
  c->FloatMap()->AddBand(0, 100, 100, 0, nullptr);
  TElement* a = El(u"a");
  TElement* b = El(u"b");
  a->CalcBoxes(nullptr);
  b->CalcBoxes(nullptr);
  EXPECT_FLOAT_EQ(a->InnerWidth, 400);
  EXPECT_FLOAT_EQ(b->InnerWidth, 500);
}

TEST_F(BoxTest, BodyFillsTheRoot) {
  // The document is the root element.
  Lay(u"<body style='padding:2px;border:3px solid'></body>");
  ASSERT_EQ(doc->Body()->Parent(), doc.get());
  EXPECT_FLOAT_EQ(doc->Body()->InnerHeight, doc->InnerHeight - 4 - 6);
}

}  // namespace
}  // namespace ht::test
