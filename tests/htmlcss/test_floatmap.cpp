// The float map: bands of one side, the searches layout makes (FindY,
// FindPlace, FreeWidth), floats recorded from placed elements and passed on
// to the blocks around them, and floats inherited by a child block.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "boxtestutil.h"
#include "htmlcss/floatmap.h"

namespace ht::test {
namespace {

struct TBand {
  float top, bottom, width;
};

std::string Bands(const TBlockSide& S) {
  std::string s;
  auto num = [](float v) {
    std::string t = std::to_string(v);
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
    return t;
  };
  for (const TBlockSideRec& b : S.Items)
    s += (s.empty() ? "" : " ") + ("(" + num(b.Top) + "," + num(b.Bottom) + "," + num(b.Width) + ")");
  return s;
}

TEST(BlockSide, BandsStaySortedAndDisjoint) {
  struct TCase {
    const char* name;
    std::vector<TBand> adds;
    const char* bands;
  };
  const TCase cases[] = {
      {"overlap below", {{0, 100, 50}, {50, 150, 80}}, "(0,50,50) (50,150,80)"},
      {"inside", {{0, 100, 50}, {20, 60, 90}}, "(0,20,50) (20,60,90) (60,100,50)"},
      {"same band twice", {{0, 100, 40}, {0, 100, 30}}, "(0,100,40)"},
      {"over three", {{0, 10, 10}, {10, 20, 10}, {20, 30, 10}, {5, 25, 40}},
       "(0,5,10) (5,25,40) (25,30,10)"},
      {"negative top", {{-20, 30, 10}}, "(0,30,10)"},
      {"zero and negative width", {{0, 30, 0}, {0, 30, -5}}, ""},
      {"in front", {{50, 60, 10}, {0, 50, 20}}, "(0,50,20) (50,60,10)"},
      {"in a gap", {{0, 10, 10}, {30, 40, 10}, {15, 25, 20}}, "(0,10,10) (15,25,20) (30,40,10)"},
      {"appended", {{0, 10, 10}, {10, 20, 30}}, "(0,10,10) (10,20,30)"},
      // A band starting in a gap and running into the next band takes the
      // gap and the covered part; the rest of that band follows.
      {"from a gap into a band", {{0, 10, 10}, {30, 60, 10}, {20, 40, 25}},
       "(0,10,10) (20,40,25) (40,60,10)"},
      {"past the end of all bands", {{0, 10, 10}, {20, 30, 10}, {5, 50, 40}}, "(0,5,10) (5,50,40)"},
      // A band without height, or one entirely above the block, is no band.
      {"no height", {{10, 10, 30}, {-20, -5, 30}, {20, 10, 30}}, ""},
  };
  for (const TCase& t : cases) {
    TBlockSide s;
    for (const TBand& b : t.adds) s.Add(b.top, b.bottom, b.width, nullptr);
    EXPECT_EQ(Bands(s), t.bands) << t.name;
    for (size_t i = 0; i < s.Items.size(); ++i) {
      EXPECT_LT(s.Items[i].Top, s.Items[i].Bottom) << t.name;
      if (i) {
        EXPECT_LE(s.Items[i - 1].Bottom, s.Items[i].Top) << t.name;
      }
    }
  }
}

TEST(BlockSide, NonFiniteValuesAddNothingWrong) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  TBlockSide s;
  s.Add(nan, 10, 5, nullptr);  // an undefined top counts as 0
  s.Add(0, nan, 5, nullptr);
  s.Add(0, 10, nan, nullptr);
  s.Add(20, inf, 5, nullptr);
  EXPECT_EQ(Bands(s), "(0,10,5) (20,inf,5)");
  float taken = -1;
  EXPECT_EQ(s.FindY(10, 0, 5, 100, nullptr, taken), 0);
  EXPECT_EQ(taken, 5);
}

TEST(BlockSide, ElementsOfBands) {
  TStyledHTMLNode a, b;
  TBlockSide s;
  s.Add(0, 100, 50, &a);
  s.Add(20, 60, 90, &b);  // covers part of a's band: keeps a as its element
  s.Add(200, 300, 10, &b);
  ASSERT_EQ(s.Items.size(), 4u);
  EXPECT_EQ(s.Items[0].Element, &a);
  EXPECT_EQ(s.Items[1].Element, &a);
  EXPECT_EQ(s.Items[2].Element, &a);
  EXPECT_EQ(s.Items[3].Element, &b);
  EXPECT_EQ(s.MaxTop, 200);
  s.Clear();
  EXPECT_TRUE(s.Items.empty());
  EXPECT_EQ(s.MaxTop, 0);
}

TEST(BlockSide, QueriesAndCopies) {
  TBlockSide s;
  s.Add(0, 50, 30, nullptr);
  s.Add(50, 100, 80, nullptr);
  s.Add(100, 120, 80, nullptr);
  EXPECT_EQ(s.LastBottom(), 120);
  // One pixel of slack: a box may touch a band's edge.
  EXPECT_EQ(s.WidthIn(0, 51), 30);
  EXPECT_EQ(s.WidthIn(0, 52), 80);
  EXPECT_EQ(s.WidthIn(48, 50), 30);
  EXPECT_EQ(s.WidthIn(49, 50), 0);  // within a pixel of the band's bottom
  EXPECT_EQ(s.WidthIn(120, 140), 0);
  EXPECT_EQ(s.WidthIn(119.5f, 140), 0);
  EXPECT_TRUE(s.HasBandIn(0, 10));
  EXPECT_FALSE(s.HasBandIn(130, 140));
  float w, b;
  s.WidestBand(w, b);  // the last of two equally wide bands
  EXPECT_EQ(w, 80);
  EXPECT_EQ(b, 120);
  TBlockSide empty;
  empty.WidestBand(w, b);
  EXPECT_EQ(w + b, 0);
  EXPECT_EQ(empty.LastBottom(), 0);

  TBlockSide c;
  c.Add(500, 600, 5, nullptr);
  c.CopyShifted(&s, 40, 60);  // seen from a box 40 in and 60 down
  EXPECT_EQ(Bands(c), "(0,40,40) (40,60,40)");
  c.CopyShifted(&s, 0, -10);
  EXPECT_EQ(Bands(c), "(10,60,30) (60,110,80) (110,130,80)");
  c.CopyShifted(&s, 100, 0);  // no float reaches past the box's left edge
  EXPECT_EQ(Bands(c), "");
}

TEST(BlockSide, FindY) {
  TStyledHTMLNode self;
  TBlockSide s;
  s.Add(0, 50, 100, nullptr);
  s.Add(50, 100, 250, nullptr);
  s.Add(100, 150, 40, &self);
  struct TCase {
    const char* name;
    float boxWidth, y, boxHeight;
    const TStyledHTMLNode* element;
    float y_, taken;
  };
  const TCase cases[] = {
      {"below every band", 50, 160, 10, nullptr, 160, 0},
      {"wider than the room", 300, 10, 10, nullptr, 150, 0},
      {"beside the first band", 100, 0, 50, nullptr, 0, 100},
      // Too wide beside the second band: it goes down past it.
      {"past a wide band", 100, 40, 20, nullptr, 100, 40},
      {"stops at its own float", 100, 60, 20, &self, 100, 0},
      {"starts in its own band", 100, 110, 20, &self, 110, 0},
      {"fits under the second band's reach", 40, 60, 20, nullptr, 60, 250},
  };
  for (const TCase& t : cases) {
    float taken = -1;
    EXPECT_EQ(s.FindY(t.boxWidth, t.y, t.boxHeight, 300, t.element, taken), t.y_) << t.name;
    EXPECT_EQ(taken, t.taken) << t.name;
  }
}

// --- the whole map ----------------------------------------------------------------------

class FloatMapTest : public BoxFixture {};

TEST_F(FloatMapTest, FreeWidthBesideAndBelowAFloat) {
  Load(u"<body><div id=d></div></body>", 300, 600);
  TStyledHTMLNode* d = ById(u"d");
  Place(d, TRectF{0, 0, 300, 400});
  TBlockFloats* m = d->FloatMap();
  m->AddBand(0, 100, 100, 0, nullptr);
  float l = -1, r = -1;
  EXPECT_EQ(m->FreeWidth(10, 20, l, r), 200);
  EXPECT_EQ(l, 100);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(m->FreeWidth(100, 20, l, r), 300);
  EXPECT_EQ(l, 0);
  m->AddBand(50, 80, 0, 250, nullptr);
  EXPECT_EQ(m->FreeWidth(60, 10, l, r), 0);  // never below 0
  EXPECT_EQ(d->GetLeft(10, 20), 100);
  EXPECT_EQ(d->GetRight(60, 70), 250);
  EXPECT_EQ(d->GetLeftClearTop(nullptr), 100);
  EXPECT_EQ(d->GetRightClearTop(nullptr), 80);
  m->Reset();
  EXPECT_EQ(m->FreeWidth(10, 20, l, r), 300);
  EXPECT_EQ(m->Width, 300);
}

TEST_F(FloatMapTest, FindPlace) {
  Load(u"<body><div id=d></div></body>", 300, 600);
  TStyledHTMLNode* d = ById(u"d");
  Place(d, TRectF{0, 0, 300, 600});
  TBlockFloats* m = d->FloatMap();
  float l, r;
  EXPECT_EQ(m->FindPlace(50, 7, 10, nullptr, l, r, false, false), 7);  // no floats
  m->AddBand(0, 100, 100, 0, nullptr);
  m->AddBand(0, 60, 0, 120, nullptr);
  struct TCase {
    const char* name;
    float boxWidth, y, boxHeight;
    bool clearLeft, clearRight;
    float place, left, right;
  };
  const TCase cases[] = {
      {"between the floats", 80, 0, 20, false, false, 0, 100, 120},
      // One pixel of slack: the box may start on the right float's last row.
      {"below the narrower right float", 150, 0, 20, false, false, 59, 100, 0},
      {"wider than the block: below all", 400, 10, 20, false, false, 100, 0, 0},
      {"clear left", 50, 10, 20, true, false, 100, 0, 0},
      // Right floats end at 60; the left one is still there.
      {"clear right", 50, 10, 20, false, true, 60, 100, 0},
      {"clear both", 50, 10, 20, true, true, 100, 0, 0},
      {"below everything", 50, 200, 20, false, false, 200, 0, 0},
  };
  for (const TCase& t : cases) {
    EXPECT_EQ(m->FindPlace(t.boxWidth, t.y, t.boxHeight, nullptr, l, r, t.clearLeft, t.clearRight),
              t.place)
        << t.name;
    EXPECT_EQ(l, t.left) << t.name;
    EXPECT_EQ(r, t.right) << t.name;
  }
}

TEST_F(FloatMapTest, FloatsThatNeverLeaveRoomGiveUp) {
  Load(u"<body><div id=d></div></body>", 300, 600);
  TStyledHTMLNode* d = ById(u"d");
  Place(d, TRectF{0, 0, 300, 600});
  TBlockFloats* m = d->FloatMap();
  m->AddBand(0, 100000, 200, 0, nullptr);
  m->AddBand(0, 100000, 0, 200, nullptr);
  float l, r;
  EXPECT_EQ(m->FindPlace(50, 40, 10, nullptr, l, r, false, false), 40 + 3001);
  // So far down that a pixel step no longer moves a single: the search
  // still ends.
  TBlockFloats far(d);
  far.AddBand(1e9f, 2e9f, 200, 0, nullptr);
  far.AddBand(1e9f, 2e9f, 0, 200, nullptr);
  const float y = far.FindPlace(50, 1e9f, 10, nullptr, l, r, false, false);
  EXPECT_GE(y, 1e9f);
}

// A float in a paragraph (which keeps no floats of its own) is entered,
// shifted by the paragraph's content box, into the body's map; a float in an
// overflow:hidden block stays there.
TEST_F(FloatMapTest, FloatsClimbToTheFirstBlockThatKeepsThem) {
  Load(u"<html><head><style>"
       u"body { margin: 0; padding: 0 }"
       u" p { margin: 0; padding: 10px 0 0 20px }"
       u" #clip { overflow: hidden; padding: 5px }"
       u" .l { float: left } .r { float: right }"
       u"</style></head><body>"
       u"<p id=p><span id=a class=l>a</span><span id=b class=r>b</span></p>"
       u"<div id=clip><span id=c class=l>c</span></div>"
       u"</body></html>",
       400, 600);
  TStyledHTMLNode* body = ById(u"p")->Container;
  ASSERT_TRUE(body->Tag() == u"body");
  Place(body, TRectF{0, 0, 400, 600});
  TStyledHTMLNode* p = ById(u"p");
  Place(p, TRectF{0, 30, 400, 130});  // content box (20, 40) - (400, 130)
  ASSERT_EQ(p->InnerWidth, 380);
  TStyledHTMLNode* a = ById(u"a");
  Place(a, TRectF{0, 0, 50, 20});
  p->FloatMap()->AddFloat(a, false);
  TStyledHTMLNode* b = ById(u"b");
  Place(b, TRectF{300, 0, 380, 30});
  p->FloatMap()->AddFloat(b, false);
  EXPECT_EQ(Bands(*p->FloatMap()->Left), "(0,20,50)");
  EXPECT_EQ(Bands(*p->FloatMap()->Right), "(0,30,80)");
  ASSERT_NE(body->FFloatMap, nullptr);
  EXPECT_EQ(Bands(*body->FFloatMap->Left), "(40,60,70)");
  EXPECT_EQ(Bands(*body->FFloatMap->Right), "(40,70,80)");

  TStyledHTMLNode* clip = ById(u"clip");
  Place(clip, TRectF{0, 200, 400, 300});
  TStyledHTMLNode* c = ById(u"c");
  Place(c, TRectF{0, 0, 50, 20});
  clip->FloatMap()->AddFloat(c, false);
  EXPECT_EQ(Bands(*clip->FloatMap()->Left), "(0,20,50)");
  EXPECT_EQ(Bands(*body->FFloatMap->Left), "(40,60,70)");  // unchanged

  // A later paragraph takes over the body's floats, seen from its own box.
  p->FFloatMap->Left->Clear();
  p->FFloatMap->Right->Clear();
  p->FloatMap()->InheritFloats();
  EXPECT_EQ(Bands(*p->FloatMap()->Left), "(0,20,50)");
  EXPECT_EQ(Bands(*p->FloatMap()->Right), "(0,30,80)");
}

TEST_F(FloatMapTest, AddFloatRecordsOnlyPlacedFloats) {
  Load(u"<html><head><style>"
       u"body { margin: 0 } .l { float: left } .r { float: right }"
       u" .rel { position: relative; left: 10px; top: 5px }"
       u"</style></head><body>"
       u"<span id=plain>x</span><span id=empty class=l></span>"
       u"<span id=rel class='l rel'>y</span><span id=right class='r rel'>z</span>"
       u"</body></html>",
       300, 600);
  TStyledHTMLNode* body = ById(u"plain")->Container;
  Place(body, TRectF{0, 0, 300, 600});
  TBlockFloats* m = body->FloatMap();
  Place(ById(u"plain"), TRectF{0, 0, 50, 20});
  m->AddFloat(ById(u"plain"), false);  // not floated
  m->AddFloat(ById(u"empty"), false);  // no size
  EXPECT_TRUE(m->Left->Empty());
  EXPECT_TRUE(m->Right->Empty());
  Place(ById(u"rel"), TRectF{0, 0, 50, 20});
  m->AddFloat(ById(u"rel"), true);  // paged: counted at its shifted place
  EXPECT_EQ(Bands(*m->Left), "(5,25,60)");
  Place(ById(u"right"), TRectF{250, 0, 300, 20});
  m->AddFloat(ById(u"right"), false);
  EXPECT_EQ(Bands(*m->Right), "(0,20,50)");
  // The body keeps its floats: nothing climbs further.
  EXPECT_TRUE(m->OwnerKeepsFloats());
  EXPECT_EQ(body->Container->FFloatMap, nullptr);
}

TEST_F(FloatMapTest, WhichBlocksKeepTheirFloats) {
  Load(u"<html><head><style>"
       u"#ib { display: inline-block } #t { display: table } #abs { position: absolute }"
       u" #fl { float: left } #ox { overflow-x: scroll } #oy { overflow-y: auto }"
       u" #flex { display: flex } #rel { position: relative }"
       u"</style></head><body>"
       u"<div id=ib></div><div id=t></div><div id=abs></div><div id=fl></div>"
       u"<div id=ox></div><div id=oy></div><div id=flex></div>"
       u"<div id=rel></div><div id=plain></div><p id=para></p>"
       u"</body></html>");
  for (const char16_t* id : {u"ib", u"t", u"abs", u"fl", u"ox", u"oy", u"flex"})
    EXPECT_TRUE(ById(id)->FloatMap()->OwnerKeepsFloats()) << StringToUTF8(id);
  for (const char16_t* id : {u"rel", u"plain", u"para"})
    EXPECT_FALSE(ById(id)->FloatMap()->OwnerKeepsFloats()) << StringToUTF8(id);
  EXPECT_TRUE(root->FloatMap()->OwnerKeepsFloats());
  EXPECT_TRUE(ById(u"plain")->Container->FloatMap()->OwnerKeepsFloats());  // body
}

// Containers normally come from the ancestors; a chain that a changed tree
// has left in a loop must not make the walks up it endless.
TEST(FloatMapLoops, ContainerLoopsEnd) {
  std::unique_ptr<TStyledHTMLNode> top(NewNode(nullptr, u"div"));
  TStyledHTMLNode* a = NewNode(top.get(), u"div");
  TStyledHTMLNode* b = NewNode(top.get(), u"div");
  a->Container = b;
  b->Container = a;
  a->FloatMap()->AddBand(0, 10, 5, 0, nullptr);
  EXPECT_EQ(Bands(*a->FloatMap()->Left), "(0,10,5)");
  EXPECT_FALSE(b->FloatMap()->Left->Empty());
  a->GrowtoContainer();
  EXPECT_TRUE(b->SizeFlags.Contains(sfGrowToContainer));
  EXPECT_FALSE(a->InFixedBox());
  EXPECT_EQ(a->BlockContainer(), nullptr);
}

}  // namespace
}  // namespace ht::test
