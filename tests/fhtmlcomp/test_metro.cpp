// The tile panel: tile colours and markup, the rendered page, clicks on
// tiles and on the close button, and reordering tiles by dragging them.
#include <string>
#include <vector>

#include "panel_test_util.h"

namespace ht::test {
namespace {

// Drives a tile panel on a headless form with simulated mouse input and checks it from two sides:
// the list behind it (Items) and the document built from its markup. Add puts tiles in the list,
// RenderAndPaint turns them into a page, and ById and Box find an element and its place so that
// Click and Drag can aim at it. Order reads the ids from the list and PageOrder reads them from
// the page; after a drop the two must agree. Positions come from the current page, so they have to
// be read again after anything that changes it.
class MetroTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clock = std::make_shared<TManualClock>();
    ticker.reset(NewObject<TAnimationThread>(THtAnimationEnvironment{clock, nullptr, nullptr}));
    form = MakeOwned<TCustomForm>();
    form->SetSize(900, 500);
    panel = new THtMetroPanel(form.get());
    panel->SetAnimationThread(ticker.get());
    // The probe surface gives text a fixed width per character, so the tile positions do not
    // depend on installed fonts.
    panel->SetCanvasClass(TProbeCanvas::StaticClass());
    panel->SetBounds(0, 0, 900, 500);
    panel->SetParent(form.get());
  }
  void TearDown() override {
    // The panel lives in the form and was handed the ticker as a plain pointer, so the form goes
    // first and the ticker after it.
    form.reset();
    ticker.reset();
  }
  THtMetroItem* Add(const String& Id, const String& Caption = u"c") {
    return panel->Items()->AddItem(new THtMetroItem(Id, Caption, u"", u"", -1, 0, u""));
  }
  void RenderAndPaint() {
    panel->Render();
    HeadlessPlatform().PaintForm(form.get());
  }
  // Walks the document from its root in page order and returns the first element with this id,
  // skipping text nodes. With no document or no match the result is null, and Box does not check
  // for that: callers pass it ids known to be on the page.
  TElement* ById(const String& Id) {
    for (THtNode* n = panel->Doc(); n; n = n->NextNode())
      if (auto* e = ObjectAs<TElement>(n); e && !e->IsText() && e->GetAttribute(u"id") == Id) return e;
    return nullptr;
  }
  // The element's border box in panel coordinates (the page is not
  // scrolled).
  TRectF Box(TElement* E) {
    // The element's own origin, converted to document coordinates, gives the top left corner; the
    // size is then added from OuterRect. Document and panel coordinates agree just as long as
    // nothing is scrolled.
    const TPoint p = E->ClienttoDocument(TPoint{0, 0});
    return TRectF{static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.X) + E->OuterRect.Width(),
                  static_cast<float>(p.Y) + E->OuterRect.Height()};
  }
  void Click(float X, float Y) {
    HeadlessPlatform().Advance(1000);  // no double click
    HeadlessPlatform().MouseMove(form.get(), X, Y);
    HeadlessPlatform().Click(form.get(), mbLeft, X, Y);
  }
  // A press at From, moves in 10 px steps to To and a release there.
  void Drag(TPointF From, TPointF To) {
    HeadlessPlatform().Advance(1000);
    HeadlessPlatform().MouseMove(form.get(), From.X, From.Y);
    HeadlessPlatform().MouseDown(form.get(), mbLeft, From.X, From.Y);
    const int steps = 20;
    // The way is cut into 20 equal parts with the left button held. At i = 20 the fraction is 1,
    // so the last move already reaches To and the release adds no further movement.
    for (int i = 1; i <= steps; ++i)
      HeadlessPlatform().MouseMove(form.get(), From.X + (To.X - From.X) * i / steps,
                                   From.Y + (To.Y - From.Y) * i / steps, {ssLeft});
    HeadlessPlatform().MouseUp(form.get(), mbLeft, To.X, To.Y);
  }
  std::vector<String> Order() const {
    std::vector<String> r;
    for (int i = 0; i < panel->Items()->Count(); ++i) r.push_back(panel->Items()->GetItem(i)->Id);
    return r;
  }
  // Lists the ids of the elements with class "panel" in document order, which is the order the
  // tiles have in the markup, whatever the list says.
  std::vector<String> PageOrder() {
    std::vector<String> r;
    for (THtNode* n = panel->Doc(); n; n = n->NextNode())
      if (auto* e = ObjectAs<TElement>(n); e && e->HasClass(u"panel")) r.push_back(e->GetAttribute(u"id"));
    return r;
  }

  std::shared_ptr<TManualClock> clock;
  TOwned<TAnimationThread> ticker;
  TOwned<TCustomForm> form;
  THtMetroPanel* panel = nullptr;
};

// With colour 0 the image index picks the palette entry: 11 gives the same colour as 0, so the
// index wraps after 11 entries and 13 lands on entry 2. A negative index gives the first entry. A
// colour other than 0 wins over the index and loses its top byte: 0x12345678 becomes 0x345678.
TEST_F(MetroTest, NewTilesTakeThePaletteByImageIndexOrKeepTheirRGB) {
  struct {
    uint32_t Color;
    int ImageIndex;
    uint32_t Want;
  } const cases[] = {
      {0, 13, 0x1BA1E2}, {0, -5, 0xA4C400},      {0, 0, 0xA4C400},  {0, 10, 0xB81B6C},
      {0, 11, 0xA4C400}, {0x12345678, 3, 0x345678}, {0xFF000001, -1, 0x000001},
  };
  THtMetroList list;
  for (const auto& c : cases) {
    THtMetroItem* t = list.AddItem(new THtMetroItem(u"i", u"", u"", u"", c.ImageIndex, c.Color, u""));
    EXPECT_EQ(t->Color, c.Want) << c.Color << " " << c.ImageIndex;
  }
}

TEST_F(MetroTest, FindItemIsCaseSensitive) {
  THtMetroItem* lower = Add(u"abc");
  THtMetroItem* upper = Add(u"ABC");
  EXPECT_EQ(panel->Items()->FindItem(u"abc"), lower);
  EXPECT_EQ(panel->Items()->FindItem(u"ABC"), upper);
  EXPECT_EQ(panel->Items()->FindItem(u"Abc"), nullptr);
  EXPECT_EQ(panel->Items()->FindItem(u""), nullptr);
}

// The whole page is one line of HTML. An index of -1 leaves the close button out, while 4 becomes
// the image source "4". In a tile the id is escaped, as it stands in an attribute, but the caption
// and the last argument go in as markup, so their tags survive. The tile's six colour digits
// follow a fixed "e0".
TEST_F(MetroTest, RenderWritesTheCloseButtonTitleAndTiles) {
  panel->SetCloseButtonIndex(4);
  panel->SetCaption(u"T");
  panel->Render();
  ASSERT_EQ(panel->HTML()->Count(), 1);
  EXPECT_EQ(panel->HTML()->Get(0),
            u"<body width=\"100%\" height=\"100%\"><div class=\"main\"><div style=\"float:right; width: 70px\">"
            u"<a id=\"close\"><img src=\"4\"/></a></div><div class=\"title\">T</div></div></body>");
  panel->SetCloseButtonIndex(-1);
  panel->Items()->AddItem(new THtMetroItem(u"x\"&y", u"<b>C</b>", u"D", u"I", 7, 0x0A0B0C, u"<i>z</i>"));
  panel->Render();
  EXPECT_EQ(panel->HTML()->Get(0),
            u"<body width=\"100%\" height=\"100%\"><div class=\"main\"><div class=\"title\">T</div>"
            u"<a id=\"x&quot;&amp;y\" href=\"1\" class=\"panel\" style=\"background-color: #e00A0B0C; width: 180px; "
            u"height: 120px;\"><div class=\"info\">I</div><table style=\"width: 100%\"><tr><td style=\"vertical-align: "
            u"top\"><img src=\"7\"/></td><td><div class=\"paneltitle\"><b>C</b></div><div class=\"desc\">D</div></td>"
            u"</tr></table><i>z</i></a></div></body>");
}

// A tile doubles when its caption passes 20 characters or its description passes 50; exactly 20 or
// 50 still gives a single one. The double width is two tiles plus 10: 2 * 180 + 10 = 370, and 2 *
// 150 + 10 = 310 after the width change.
TEST_F(MetroTest, LongCaptionsAndDescriptionsMakeDoubleTiles) {
  struct {
    int Caption, Description;
    const char16_t* Width;
  } const cases[] = {{21, 0, u"width: 370px;"}, {20, 0, u"width: 180px;"}, {0, 51, u"width: 370px;"},
                     {0, 50, u"width: 180px;"}};
  for (const auto& c : cases) {
    THtMetroItem t(u"i", String(static_cast<size_t>(c.Caption), u'x'), String(static_cast<size_t>(c.Description), u'd'),
                   u"", -1, 0, u"");
    EXPECT_NE(t.AsHTML(180, 120).find(c.Width), String::npos) << c.Caption << " " << c.Description;
  }
  Add(u"wide", String(21, u'w'));
  Add(u"narrow", String(20, u'n'));
  RenderAndPaint();
  ASSERT_NE(ById(u"wide"), nullptr);
  EXPECT_EQ(ById(u"wide")->ContentWidth, 370);
  EXPECT_EQ(ById(u"narrow")->ContentWidth, 180);
  // A new width renders again.
  panel->SetItemWidth(150);
  HeadlessPlatform().PaintForm(form.get());
  EXPECT_EQ(ById(u"wide")->ContentWidth, 310);
  EXPECT_EQ(ById(u"narrow")->ContentWidth, 150);
}

// The two events name different senders: a tile click passes the item, a close click passes the
// panel. The checks also make sure that neither click fires the other event.
TEST_F(MetroTest, ClicksReachTheTileOrTheCloseButton) {
  panel->SetCloseButtonIndex(0);
  THtMetroItem* one = Add(u"one");
  THtMetroItem* odd = Add(u"q\"<&>'");
  std::vector<TObject*> items, closes;
  panel->OnItemClick = [&](TObject* S) { items.push_back(S); };
  panel->OnCloseClick = [&](TObject* S) { closes.push_back(S); };
  RenderAndPaint();
  TElement* close = ById(u"close");
  ASSERT_NE(close, nullptr);
  const TRectF c = Box(close);
  Click(c.Left + 4, c.Top + 4);
  EXPECT_EQ(closes, std::vector<TObject*>{panel});
  EXPECT_TRUE(items.empty());
  // The escaped id reads back as the item's id.
  for (THtMetroItem* t : {one, odd}) {
    TElement* e = ById(t->Id);
    ASSERT_NE(e, nullptr);
    const TRectF r = Box(e);
    Click(r.Left + 20, r.Top + 20);
  }
  EXPECT_EQ(items, (std::vector<TObject*>{one, odd}));
  EXPECT_EQ(closes.size(), 1u);
}

// Starts from the tiles T, A, U and logs each move event as "id old>new", for example "T 0>2".
// Tests that need another handler replace this one, and the log then stays empty.
class MetroDragTest : public MetroTest {
 protected:
  void SetUp() override {
    MetroTest::SetUp();
    Add(u"T");
    Add(u"A");
    Add(u"U");
    panel->OnItemMoved = [this](THtMetroPanel* S, THtMetroItem* Item, int Old, int New) {
      EXPECT_EQ(S, panel);
      moves.push_back(Item->Id + u" " + IntToStr(Old) + u">" + IntToStr(New));
    };
    RenderAndPaint();
  }
  // Pressing here makes the release point the place where the dragged tile's middle ends up, so
  // the tests can aim at the left or right half of a target directly.
  TPointF Middle(const String& Id) {
    const TRectF r = Box(ById(Id));
    return TPointF{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // A point inside the tile, Fraction of its width from its left.
  TPointF At(const String& Id, float Fraction) {
    const TRectF r = Box(ById(Id));
    return TPointF{r.Left + r.Width() * Fraction, (r.Top + r.Bottom) / 2};
  }
  std::vector<String> moves;
};

// The drag tests aim sideways at neighbouring tiles, which makes sense just while all three share
// a line; this checks that the 900 px panel holds them so.
TEST_F(MetroDragTest, TheTilesStandOnOneLine) {
  ASSERT_EQ(PageOrder(), (std::vector<String>{u"T", u"A", u"U"}));
  EXPECT_EQ(Middle(u"T").Y, Middle(u"U").Y);
  EXPECT_LT(Middle(u"T").X, Middle(u"A").X);
  EXPECT_LT(Middle(u"A").X, Middle(u"U").X);
}

TEST_F(MetroDragTest, DroppingOnTheRightHalfPutsTheTileAfterIt) {
  // The pointer's offset within the tile moves with it: pressing in T's
  // middle and releasing at U's three-quarter point puts T's middle there.
  Drag(Middle(u"T"), At(u"U", 0.75f));
  EXPECT_EQ(Order(), (std::vector<String>{u"A", u"U", u"T"}));
  EXPECT_EQ(moves, std::vector<String>{u"T 0>2"});
  EXPECT_EQ(PageOrder(), Order());
}

// The new index counts positions after the tile was taken out. U stands at 2 before the move, but
// with T gone it is at 1, so T goes in at 1 and not at 2.
TEST_F(MetroDragTest, DroppingOnTheLeftHalfOfALaterTileKeepsPageAndItemsTogether) {
  // T, A, U with T dropped left of U: the page shows A T U, and so must
  // Items and the event (0 -> 1).
  Drag(Middle(u"T"), At(u"U", 0.25f));
  EXPECT_EQ(PageOrder(), (std::vector<String>{u"A", u"T", u"U"}));
  EXPECT_EQ(Order(), PageOrder());
  EXPECT_EQ(moves, std::vector<String>{u"T 0>1"});
}

// Moving towards the front needs no such correction: dropped left of T, U takes index 0 directly.
TEST_F(MetroDragTest, DraggingBackwardsAndOntoNothing) {
  Drag(Middle(u"U"), At(u"T", 0.25f));
  EXPECT_EQ(Order(), (std::vector<String>{u"U", u"T", u"A"}));
  EXPECT_EQ(PageOrder(), Order());
  EXPECT_EQ(moves, std::vector<String>{u"U 2>0"});
  // A is dropped right of A's own place... onto T's right half: after T.
  moves.clear();
  // The order is now U, T, A, so "after T" is the place A already has. The event fires all the
  // same, with equal indices.
  Drag(Middle(u"A"), At(u"T", 0.75f));
  EXPECT_EQ(Order(), (std::vector<String>{u"U", u"T", u"A"}));
  EXPECT_EQ(PageOrder(), Order());
  EXPECT_EQ(moves, std::vector<String>{u"A 2>2"});
}

TEST_F(MetroDragTest, ADropOnSomethingElseKeepsTheOrderAndSettlesTheTile) {
  // A page with an element between the tiles that is no tile.
  const String tiles[] = {panel->Items()->GetItem(0)->AsHTML(180, 120), panel->Items()->GetItem(1)->AsHTML(180, 120)};
  // Writing the HTML directly bypasses Render: the page now holds T, A and the span, while Items
  // still holds T, A and U. That is why the order expected below includes U, which is not on this
  // page.
  panel->HTML()->SetText(u"<body><div>" + tiles[0] + tiles[1] +
                         u"<span id=\"other\" style=\"display:inline-block; width:180px; height:120px\">o</span>"
                         u"</div></body>");
  HeadlessPlatform().PaintForm(form.get());
  ASSERT_NE(ById(u"other"), nullptr);
  Drag(Middle(u"T"), At(u"other", 0.75f));
  EXPECT_EQ(Order(), (std::vector<String>{u"T", u"A", u"U"}));
  EXPECT_TRUE(moves.empty());
  // A refused drop must also end the drag: no drag element and no drag flags may remain, or the
  // tile would still count as being moved.
  EXPECT_EQ(panel->Doc()->DragElement, nullptr);
  EXPECT_FALSE(ById(u"T")->Flags.Contains(efDragMoved));
  EXPECT_FALSE(ById(u"T")->Flags.Contains(efDrag));
  // Back at its place and clickable there.
  std::vector<TObject*> clicked;
  panel->OnItemClick = [&](TObject* S) { clicked.push_back(S); };
  Click(Middle(u"T").X, Middle(u"T").Y);
  EXPECT_EQ(clicked, std::vector<TObject*>{panel->Items()->FindItem(u"T")});
}

TEST_F(MetroDragTest, APageOfOneLineDropsOnThatLine) {
  // Without the title the tiles' container has a single line: the drop
  // looks there instead of a second line it does not have.
  String page = u"<body><div>";
  for (int i = 0; i < panel->Items()->Count(); ++i) page += panel->Items()->GetItem(i)->AsHTML(180, 120);
  panel->HTML()->SetText(page + u"</div></body>");
  HeadlessPlatform().PaintForm(form.get());
  TElement* t = ById(u"T");
  ASSERT_NE(t, nullptr);
  // Guards the premise of the test: the container that holds the tiles really has one line.
  ASSERT_EQ(ObjectAs<TElement>(t->Container)->SelfFlow->LineCount(), 1);
  Drag(Middle(u"T"), At(u"U", 0.75f));
  EXPECT_EQ(Order(), (std::vector<String>{u"A", u"U", u"T"}));
  EXPECT_EQ(PageOrder(), Order());
}

// Render replaces the page from inside the move event, while the drop is still being handled. The
// list must already have the new order by then, since the page is written from it.
TEST_F(MetroDragTest, AHandlerMayRenderAgain) {
  panel->OnItemMoved = [this](THtMetroPanel*, THtMetroItem*, int, int) { panel->Render(); };
  Drag(Middle(u"T"), At(u"U", 0.75f));
  EXPECT_EQ(Order(), (std::vector<String>{u"A", u"U", u"T"}));
  HeadlessPlatform().PaintForm(form.get());
  EXPECT_EQ(PageOrder(), Order());
}

// Each string serves as id, caption, description, info and extra markup at once, among them a null
// character, an unpaired surrogate and tags that close the tile early. The title adds an element
// of class "panel" that belongs to no item. The test asks for no particular result beyond a
// document, and that a click and a drag over it get through.
TEST_F(MetroTest, TextsOfAnyContentNeverBreakThePanel) {
  const String odd[] = {u"", u"\"", u"<", u"</a></div></body>", u"&#0;", String(1, u'\0'), String(1, u'\xD800'),
                        String(5000, u'<'), u"<a id=\"close\">"};
  for (const String& s : odd) panel->Items()->AddItem(new THtMetroItem(s, s, s, s, -1, 0, s));
  panel->SetCaption(u"<div class=\"panel\">");
  RenderAndPaint();
  EXPECT_NE(panel->Doc(), nullptr);
  Click(100, 100);
  Drag(TPointF{100, 100}, TPointF{300, 200});
}

}  // namespace
}  // namespace ht::test
