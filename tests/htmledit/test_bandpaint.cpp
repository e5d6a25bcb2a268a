// The paint after a key on the screen surface: where the key laid out one
// block in place (and moved what follows), the next paint repaints only
// that band of the view into the kept picture; the window's pixels must
// be those of a whole repaint of the same state. Anything else that changed
// the picture in between makes the paint whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "editor/htmledit/htmledit.h"
#include "fhtclasses/formelements.h"
#include "fhtmlcomp/panel_test_util.h"
#include "framework/framework.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/paint/linepaint.h"
#include "support/bitmap_pixels.h"
#include "support/engine.h"

namespace ht::test {
namespace {

constexpr int kWidth = 400, kHeight = 300;

// The first row (from the top) where two pictures differ, or -1.
int FirstDifferentRow(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B, int Width) {
  if (A.size() != B.size()) return -2;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i]) return static_cast<int>(i) / Width;
  return -1;
}

// Paragraphs of several lines with backgrounds and borders, so that
// anything painted at a stale place shows; a table among them. Extra goes
// first into the body.
String Page(const String& Extra = String()) {
  String s =
      u"<html><head><style>body{margin:4px;font-size:14px} p{margin:6px 0}"
      u" .a{background:#ddeeff} .b{border-bottom:2px solid #c33}"
      u" td{border:1px solid #888;padding:2px}</style></head><body>" +
      Extra + u"<div>";
  for (int i = 0; i < 14; ++i) {
    s += i % 3 == 0 ? u"<p class=\"a\">" : i % 3 == 1 ? u"<p class=\"b\">" : u"<p>";
    s += u"Paragraph " + IntToStr(i) + u" has words enough to wrap onto a second line here.</p>";
    if (i == 3) s += u"<table><tr><td>cell one</td><td>cell two</td></tr><tr><td>three</td><td>four</td></tr></table>";
  }
  return s + u"</div></body></html>";
}

// A bar fixed to the top of the view over the page, half transparent, with
// a box placed inside it: text painted under it, or the bar painted twice,
// shows.
const char16_t* const kTopBar =
    u"<div style=\"position:fixed;top:0;left:0;right:0;height:40px;background:rgba(40,60,90,0.8);color:#fff\">"
    u"Bar text<span style=\"position:absolute;right:4px;top:4px;width:30px;height:30px;"
    u"background:rgba(230,130,40,0.7)\"></span></div>";
const char16_t* const kBottomBar =
    u"<div style=\"position:fixed;bottom:0;left:0;right:0;height:36px;background:rgba(40,60,90,0.8)\">"
    u"<span style=\"position:absolute;left:8px;top:6px;width:24px;height:24px;background:#e83\"></span></div>";

// Bars whose placed box hangs out of them, below the top one and above
// the bottom one.
const char16_t* const kTopBarHanging =
    u"<div style=\"position:fixed;top:0;left:0;right:0;height:40px;background:rgba(40,60,90,0.8)\">"
    u"<span style=\"position:absolute;right:20px;top:24px;width:40px;height:50px;background:#e83\"></span></div>";
const char16_t* const kBottomBarHanging =
    u"<div style=\"position:fixed;bottom:0;left:0;right:0;height:36px;background:rgba(40,60,90,0.8)\">"
    u"<span style=\"position:absolute;left:20px;top:-40px;width:40px;height:50px;background:#e83\"></span></div>";

class BandPaintTest : public EngineTest {
 protected:
  void SetUp() override {
    static const bool fonts = LoadFontConfiguration(HT_FONT_CONFIG);
    ASSERT_TRUE(fonts);
    EngineTest::SetUp();
    FSavedCanvasClass = DefaultCanvasClass;
    DefaultCanvasClass = THtCanvasFMX::StaticClass();
    MakeForm();
  }
  // A new form with the editor, the old one freed.
  void MakeForm() {
    form.reset();
    form = MakeOwned<TCustomForm>();
    form->SetSize(kWidth + 50, kHeight + 50);
    editor = NewObject<THtmlEditor>(form.get());
    editor->SetCanvasClass(THtCanvasFMX::StaticClass());
    editor->SetBounds(0, 0, kWidth, kHeight);
    editor->SetParent(form.get());
  }
  void TearDown() override {
    form.reset();
    DefaultCanvasClass = FSavedCanvasClass;
  }
  THtDocument* Doc() { return editor->Doc(); }
  TTextElement* TextOf(const String& Start) {
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && t->Content().starts_with(Start)) return t;
    return nullptr;
  }
  std::vector<uint32_t> PaintPixels() { return Pixels(HeadlessPlatform().PaintForm(form.get())); }
  // Loads Html and paints it, puts the caret at the start (or end) of the
  // text beginning with Text, runs Prepare and paints again: the picture a
  // key's band paint starts from. False without such a text.
  bool LoadWithCaret(const String& Html, const String& Text, bool AtEnd,
                     const std::function<void(THtmlEditor*)>& Prepare) {
    editor->HTML()->SetText(Html);
    PaintPixels();
    TTextElement* t = TextOf(Text);
    if (!t) return false;
    editor->CarettoElement(t, AtEnd ? t->LastChar() + 1 : t->FirstChar(), true, false);
    Prepare(editor);
    PaintPixels();
    return true;
  }

  const THtCanvasClass* FSavedCanvasClass = nullptr;
  TOwned<TCustomForm> form;
  THtmlEditor* editor = nullptr;
};

void Nothing(THtmlEditor*) {}

struct TBandCase {
  const char* Name;
  const char16_t* Text;  // the text the caret goes into
  bool AtEnd;            // at its end, else at its start
  std::function<void(THtmlEditor*)> Key;
  std::function<void(THtmlEditor*)> Between;  // after the key, before the paint
  bool Banded;
  // The band reaches the bottom of the view (what follows moved).
  bool ToBottom;
  // Focused, the editor scrolls its caret into view, as a key does.
  bool Focused = false;
  // After the caret is placed (and the view scrolled to it), before the
  // paint at rest.
  std::function<void(THtmlEditor*)> Prepare = Nothing;
  // Which way the view scrolled after the key: 1 down, -1 up, 0 not.
  int Scrolled = 0;
  const char16_t* Extra = u"";
};

void Type(THtmlEditor* E) { E->AddChar(u'x'); }
void Enter(THtmlEditor* E) { E->SplitBlockAtCursor(true); }
void Backspace(THtmlEditor* E) { E->DeletePreviousChar(); }
void Enters(THtmlEditor* E) {
  for (int i = 0; i < 3; ++i) Enter(E);
}
// The caret's line at the top of the view: the line before it is above
// the view.
void CaretLineAtTop(THtmlEditor* E) { E->Scroll(0, static_cast<float>(E->Caret.Y), true); }

TEST_F(BandPaintTest, TheBandPaintLeavesTheWindowAsAWholeRepaintWould) {
  const TBandCase cases[] = {
      {"type at a paragraph's end", u"Paragraph 5 ", true, Type, Nothing, true, false},
      {"type at a paragraph's start", u"Paragraph 1 ", false, Type, Nothing, true, false},
      {"two keys, one paint", u"Paragraph 2 ", true, [](THtmlEditor* E) { Type(E); Type(E); }, Nothing, true, false},
      {"type until the line wraps", u"Paragraph 6 ", true,
       [](THtmlEditor* E) {
         for (int i = 0; i < 40; ++i) E->AddChar(i % 5 == 4 ? u' ' : u'w');
       },
       Nothing, true, true},
      // The table is laid out around its cell and takes its new width on
      // its line: its band is painted. A centred table moves by its width,
      // and the join lays out the page here: the paint is whole, and still
      // right.
      {"type in a table cell", u"cell one", true, Type, Nothing, true, false},
      {"type in a centred table's cell", u"centred", true, Type, Nothing, false, false, false, Nothing, 0,
       u"<table align=\"center\"><tr><td>centred</td><td>cell</td></tr></table>"},
      {"Enter in the middle of the view", u"Paragraph 4 ", true, Enter, Nothing, true, true},
      {"Enter at a paragraph's end", u"Paragraph 2 ", true, Enter, Nothing, true, true},
      // The joined paragraph is laid out in place and what follows moves up.
      {"Backspace joining two paragraphs", u"Paragraph 5 ", false, Backspace, Nothing, true, true},
      // Paragraphs of the body, before the page's other blocks: laid out in
      // place as well.
      {"Backspace joining two paragraphs of the body", u"Top two", false, Backspace, Nothing, true, true, false,
       Nothing, 0, u"<p>Top one</p><p>Top two</p>"},
      // The kept picture moves with the view; the band and the uncovered
      // strip are painted.
      {"a scroll after the key", u"Paragraph 5 ", true, Type,
       [](THtmlEditor* E) { E->Scroll(0, 20, true); }, true, false, false, Nothing, 1},
      // Enter on the view's last line scrolls the view to the new line.
      {"Enter on the view's last line", u"Paragraph 12 ", true, Enter, Nothing, true, true, true, Nothing, 1},
      {"three Enters on the view's last line", u"Paragraph 12 ", true, Enters, Nothing, true, true, true, Nothing,
       1},
      {"a scroll up after the key", u"Paragraph 8 ", true, Type, [](THtmlEditor* E) { E->Scroll(0, -20, true); },
       true, false, false, [](THtmlEditor* E) { E->Scroll(0, 100, true); }, -1},
      // The join scrolls the view up to the joined line.
      {"Backspace joining into the line above the view", u"Paragraph 2 ", false, Backspace, Nothing, true, true,
       true, CaretLineAtTop, -1},
      // A box fixed to the view, or a background fixed to it, does not move
      // with the page: the scrolled paint is whole.
      {"Enter scrolling a view with a fixed box", u"Paragraph 12 ", true, Enter, Nothing, false, false, true,
       Nothing, 1, u"<div style=\"position:fixed;right:0;bottom:0;width:60px;height:30px;background:#3a3\"></div>"},
      {"Enter scrolling a view with a fixed background", u"Paragraph 12 ", true, Enter, Nothing, false, false, true,
       Nothing, 1,
       u"<div style=\"background:url(data:image/gif;base64,R0lGODlhAQABAIAAAP8AAP///ywAAAAAAQABAAACAkQBADs=)"
       u" fixed;height:10px\"></div>"},
      // Something else changed the picture since the key: the paint is whole.
      {"a selection made without a repaint", u"Paragraph 5 ", true, Type,
       [](THtmlEditor* E) {
         TDocSelection* sel = E->Doc()->Selection;
         TElement* t = nullptr;
         for (TElement* e = E->Doc(); e && !t; e = e->NextElement())
           if (auto* x = ObjectAs<TTextElement>(e); x && x->Content().starts_with(u"Paragraph 0")) t = x;
         sel->SetStartElement(t);
         sel->StartPos = 1;
         sel->SetEndElement(t);
         sel->EndPos = 8;
       },
       false, false},
      {"a style changed far above the band", u"Paragraph 6 ", true, Type,
       [](THtmlEditor* E) {
         for (TElement* e = E->Doc(); e; e = e->NextElement())
           if (e->Tag() == u"p") {
             e->SetAttribute(u"style", u"color:#0a0");
             break;
           }
       },
       false, false},
      {"a repaint asked for by the document", u"Paragraph 5 ", true, Type,
       [](THtmlEditor* E) { E->Doc()->Repaint(); }, false, false},
  };
  for (const TBandCase& c : cases) {
    SCOPED_TRACE(c.Name);
    form->SetFocused(c.Focused ? editor : nullptr);
    ASSERT_TRUE(LoadWithCaret(Page(c.Extra), c.Text, c.AtEnd, c.Prepare));
    const int offset = Doc()->DocOffsetY();
    c.Key(editor);
    c.Between(editor);
    // The window repaints only what was invalidated, keeping the rest;
    // what a paint invalidates is painted on the next frame.
    HeadlessPlatform().PaintFormDamage(form.get());
    EXPECT_EQ(Doc()->LastPaintBanded, c.Banded);
    const int64_t area = Doc()->LastPaintArea;
    const int64_t copied = Doc()->LastPaintCopiedArea;
    const int64_t shifted = Doc()->LastPaintShiftedArea;
    // The document's offset falls as the view scrolls down.
    EXPECT_EQ((Doc()->DocOffsetY() < offset) - (Doc()->DocOffsetY() > offset), c.Scrolled);
    const std::vector<uint32_t> banded = Pixels(HeadlessPlatform().PaintFormDamage(form.get()));
    // The same state repainted whole.
    Doc()->PictureChanged();
    const std::vector<uint32_t> whole = PaintPixels();
    ASSERT_FALSE(Doc()->LastPaintBanded);
    const int64_t wholeArea = Doc()->LastPaintArea;
    EXPECT_EQ(FirstDifferentRow(banded, whole, kWidth + 50), -1);
    // The window gets from the kept picture what its damage repaints: the
    // view once for a whole paint, the bands (and a scroll's strip) for a
    // band paint. The scroll moves no pixel of the kept picture, which
    // moves in place only below an edited block.
    EXPECT_LE(copied, wholeArea);
    if (c.Banded && !c.ToBottom) {
      EXPECT_LT(copied, wholeArea);
    }
    if (c.Banded && c.ToBottom)
      EXPECT_LT(shifted, wholeArea);
    else
      EXPECT_EQ(shifted, 0);
    if (c.Banded && !c.ToBottom) {
      // One block's band: well under half of the view.
      EXPECT_LT(area * 2, wholeArea);
    } else if (c.Banded) {
      // A band from the top of a view scrolled up covers it all.
      if (c.Scrolled < 0)
        EXPECT_LE(area, wholeArea);
      else
        EXPECT_LT(area, wholeArea);
    } else {
      EXPECT_EQ(area, wholeArea);
    }
  }
}

// A character that rewraps nothing, and its Undo, change the pixels of its
// line alone: the paint repaints that line's rows, widened by half the
// font's size for the glyphs' reach, not its whole block and a margin
// round it. Where a line's runs cannot be told apart that way (a shadow,
// an inline box painting a background) the block's band is painted as
// before; either way the window's pixels are a whole repaint's.
TEST_F(BandPaintTest, ACharacterThatRewrapsNothingRepaintsOnlyItsLine) {
  const char16_t* kStripes =
      u"url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAADCAIAAADdv/LVAAAAEElEQVR4nGP4zwAEC0DEfwAPwAKfgAo1zgAAAABJRU5ErkJggg==)";
  auto tinted = [](THtmlEditor* E) {
    E->Doc()->HighlightCurrentBlock = true;
    E->SetBlockHighlightColor(0x508080A0);
  };
  const struct {
    const char* Name;
    const char16_t* Text;  // the caret goes to its end
    bool Lines;            // only the caret's line is repainted
    String Extra;
    std::function<void(THtmlEditor*)> Prepare = Nothing;
    bool Focused = false;
    // The Undo lays out the whole list (its numbers): its band is painted.
    bool UndoBand = false;
  } cases[] = {
      {"a one-line paragraph of the body", u"Top one", true, u"<p>Top one</p><p>Top two</p>"},
      {"the end of a wrapped paragraph in a div", u"Paragraph 5 ", true, String()},
      {"a middle line of many", u"Second line", true,
       u"<p>First line<br>Second line<br>Third line<br>Fourth line<br>Fifth line</p>"},
      {"a middle line of many, nested in sections", u"Deep two", true,
       u"<section><div><p>Deep one<br>Deep two<br>Deep three<br>Deep four</p></div></section>"},
      // The character goes into a new text after the link.
      {"the end of a link", u"the link", true, u"<p>See <a href=\"#x\">the link</a><br>and on</p>"},
      // The block's own painting stays as it was: its tint, background
      // image, border and shadow, its list marker.
      {"the caret's block tinted", u"Second line", true,
       u"<p>First line<br>Second line<br>Third line</p>", tinted, true},
      {"a background image and a shadow on the block", u"Second line", true,
       u"<p style=\"background:#eee " + String(kStripes) +
           u";border:3px dashed #c33;box-shadow:3px 3px 5px #888\">First line<br>Second line<br>Third line</p>"},
      {"a list item's first line", u"Item one", true, u"<ul><li>Item one<br>Item two</li><li>Item three</li></ul>",
       Nothing, false, true},
      // What moves on the line, or is drawn along it.
      {"a wavy underline", u"Wavy one", true,
       u"<p style=\"text-decoration:underline wavy #c00\">Wavy one<br>Wavy two</p>"},
      {"right-aligned lines", u"Right one", true, u"<p style=\"text-align:right\">Right one<br>Right two</p>"},
      {"centred lines", u"Centred one", true, u"<p style=\"text-align:center\">Centred one<br>Centred two</p>"},
      {"justified lines", u"Justified", true,
       u"<p style=\"text-align:justify\">Justified text of a paragraph with words enough to wrap onto a second "
       u"line here and a third.</p>"},
      {"a line of two directions", u"Both \u05E9\u05DC\u05D5\u05DD", true,
       u"<p>Both \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ways<br>second</p>"},
      {"glyphs taller than their lines", u"Tight two", true,
       u"<p style=\"line-height:6px;font-size:20px\">Tight one<br>Tight two<br>Tight three</p>"},
      // The block's band: a shadow of the text, an inline box's background,
      // a new bold box for the character (its block's shape changed).
      {"a pending bold style", u"Bold two", false, u"<p>Bold one<br>Bold two<br>Bold three</p>",
       [](THtmlEditor* E) { E->TextStyle.SetBold(true); }},
      {"a text shadow", u"Shadow two", false,
       u"<p style=\"text-shadow:0 12px 4px #888\">Shadow one<br>Shadow two<br>Shadow three</p>"},
      {"an inline box with a background", u"Boxed two", false,
       u"<p>Boxed <span style=\"background:#fc8;padding:8px\">one</span><br>Boxed two</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    form->SetFocused(c.Focused ? editor : nullptr);
    ASSERT_TRUE(LoadWithCaret(Page(c.Extra), c.Text, true, c.Prepare));
    const int offset = Doc()->DocOffsetY();
    TElement* block = static_cast<TElement*>(editor->Current()->NearestBlockParent());
    const float blockHeight = block->OuterRect.Height();
    const int line = editor->Caret.Height;
    const float font = block->FStyle->IntFontSize;
    for (const bool undo : {false, true}) {
      SCOPED_TRACE(undo ? "its Undo" : "the key");
      if (undo)
        editor->Undo();
      else
        Type(editor);
      ASSERT_EQ(Doc()->DocOffsetY(), offset);
      block = static_cast<TElement*>(editor->Current()->NearestBlockParent());
      ASSERT_FLOAT_EQ(block->OuterRect.Height(), blockHeight);
      HeadlessPlatform().PaintFormDamage(form.get());
      EXPECT_TRUE(Doc()->LastPaintBanded);
      const int64_t area = Doc()->LastPaintArea;
      const TRect& clip = Doc()->KeptPicture.ClipRect;
      const int width = clip.Right - clip.Left;
      ASSERT_GT(width, 0);
      const std::vector<uint32_t> banded = Pixels(HeadlessPlatform().PaintFormDamage(form.get()));
      Doc()->PictureChanged();
      const std::vector<uint32_t> whole = PaintPixels();
      EXPECT_EQ(FirstDifferentRow(banded, whole, kWidth + 50), -1);
      // The line's rows and the glyphs' reach, a row of rounding each side;
      // the block's band is taller than that by half the margin alone.
      const int64_t rows = static_cast<int64_t>(std::ceil(area / double(width)));
      if (c.Lines && !(undo && c.UndoBand)) {
        EXPECT_LE(rows, line + static_cast<int64_t>(std::ceil(font / 2)) * 2 + 2) << "block " << blockHeight;
      } else if (!c.Lines) {
        EXPECT_GE(rows, static_cast<int64_t>(blockHeight) + 16);
      }
    }
  }
}

// The block the designer frame goes round for the caret in E: a list's
// item's frame is its list's.
TElement* FrameOf(TElement* E) {
  TElement* b = E && E->IsLineElement() ? static_cast<TElement*>(E->NearestBlockParent()) : E;
  if (b && (b->Tag() == u"li" || b->Tag() == u"dt" || b->Tag() == u"dd")) b = b->Parent();
  return b;
}

// The caret going from one block to another changes the picture only by
// the designer frame: the highlighted inside of both blocks, or the line
// round them (with a resizable block's handles), or nothing without a
// frame colour; a move among a list's items leaves the list's frame where
// it is. The paint repaints that much, not the rows of the two blocks
// across the view, and the window is the one a whole repaint gives.
TEST_F(BandPaintTest, TheCaretTakingTheFrameToAnotherBlockRepaintsOnlyTheFrames) {
  enum TFrame { kNone, kFill, kLine };
  auto down = [](THtmlEditor* E) {
    TElement* at = FrameOf(E->Current());
    for (int i = 0; i < 8 && FrameOf(E->Current()) == at; ++i) E->CaretDown();
  };
  auto up = [](THtmlEditor* E) {
    TElement* at = FrameOf(E->Current());
    for (int i = 0; i < 8 && FrameOf(E->Current()) == at; ++i) E->CaretUp();
  };
  auto nextItem = [](THtmlEditor* E) {
    const THtNode* at = E->Current()->NearestBlockParent();
    for (int i = 0; i < 8 && E->Current()->NearestBlockParent() == at; ++i) E->CaretDown();
  };
  // Clicks two lines below the caret, in the next block.
  auto click = [](THtmlEditor* E) {
    E->SetCarettoPoint(60, static_cast<float>(E->Caret.Y + FrameOf(E->Current())->OuterRect.Height() + 12));
  };
  const char16_t* kList = u"<ul><li>Item one of the list</li><li>Item two</li><li>Item three</li></ul>";
  const char16_t* kResizable =
      u"<div style=\"resize:both;overflow:auto;width:220px\">A box the user may resize, of two lines or so.</div>"
      u"<p>After the box</p>";
  const struct {
    const char* Name;
    const char16_t* Text;
    std::function<void(THtmlEditor*)> Move;
    TFrame Frame;
    bool Highlight = true;
    uint32_t Color = 0x508080A0;
    const char16_t* Extra = u"";
  } cases[] = {
      {"Down into the next paragraph", u"Paragraph 5 ", down, kFill},
      {"Up into the paragraph above", u"Paragraph 6 ", up, kFill},
      {"a click into the next paragraph", u"Paragraph 4 ", click, kFill},
      {"Down into the next table cell's row", u"cell one", down, kFill},
      {"Down out of a list", u"Item three", down, kFill, true, 0x508080A0, kList},
      {"Up into a list", u"Paragraph 0 ", up, kFill, true, 0x508080A0, kList},
      {"Down to the list's next item", u"Item one", nextItem, kNone, true, 0x508080A0, kList},
      {"the frame's line only", u"Paragraph 5 ", down, kLine, false},
      {"no frame colour", u"Paragraph 5 ", down, kNone, true, 0},
      // The box's handles stand on its line.
      {"into a resizable box", u"Paragraph 0 ", up, kLine, false, 0x508080A0, kResizable},
      {"out of a resizable box", u"A box", down, kLine, false, 0x508080A0, kResizable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    form->SetFocused(editor);
    ASSERT_TRUE(LoadWithCaret(Page(c.Extra), c.Text, false, [&](THtmlEditor* E) {
      E->Doc()->HighlightCurrentBlock = c.Highlight;
      E->SetBlockHighlightColor(c.Color);
    }));
    TElement* from = FrameOf(editor->Current());
    const int offset = Doc()->DocOffsetY();
    c.Move(editor);
    TElement* to = FrameOf(editor->Current());
    ASSERT_TRUE(from && to);
    ASSERT_EQ(from == to, c.Frame == kNone && c.Color != 0);
    ASSERT_EQ(Doc()->DocOffsetY(), offset);
    Doc()->LastPaintArea = -1;
    HeadlessPlatform().PaintFormDamage(form.get());
    EXPECT_TRUE(Doc()->LastPaintBanded);
    const int64_t area = Doc()->LastPaintArea;
    const std::vector<uint32_t> banded = Pixels(HeadlessPlatform().PaintFormDamage(form.get()));
    Doc()->PictureChanged();
    const std::vector<uint32_t> whole = PaintPixels();
    EXPECT_EQ(FirstDifferentRow(banded, whole, kWidth + 50), -1);
    // The frames' boxes, four pixels wider each way; of a line, strips of
    // twenty pixels along their edges (the handles' reach).
    int64_t bound = 0;
    for (TElement* f : {from, to}) {
      const int64_t w = static_cast<int64_t>(std::ceil(f->OuterRect.Width()));
      const int64_t h = static_cast<int64_t>(std::ceil(f->OuterRect.Height()));
      bound += c.Frame == kFill ? (w + 8) * (h + 8) : c.Frame == kLine ? 2 * 20 * (w + h + 40) : 0;
    }
    EXPECT_LE(area, bound);
  }
}

// The block the caret comes to changes only by the tint laid over it. Where
// nothing the paint draws after the tint reaches the block's frame, the
// paint lays the tint alone over the kept picture and repaints only the
// frame the caret left; else (a box out of the flow anywhere, a later
// block pulled up or painting past its box) it repaints the new frame
// too. Either way the window's pixels are a whole repaint's.
TEST_F(BandPaintTest, TheBlockTakingTheTintIsNotRepaintedWhereNothingPaintsOverIt) {
  // Paragraphs p0..p7 in a wrapper, one after it; Style styles them, Extra
  // opens the body.
  auto page = [](const char16_t* Style, const char16_t* Extra) {
    String s = String(u"<html><head><style>body{margin:4px;font-size:14px} p{margin:6px 0} .a{background:#ddeeff}") +
               Style + u"</style></head><body>" + Extra + u"<div id=\"w\">";
    for (int i = 0; i < 8; ++i)
      s += u"<p id=\"p" + IntToStr(i) + (i % 2 ? u"\" class=\"a\">" : u"\">") + u"Line " + IntToStr(i) +
           u" has words enough to wrap onto a second line in this view.</p>";
    return s + u"</div><p id=\"after\">After the wrapper</p></body></html>";
  };
  // Clicks into the first line of the next block.
  auto click = [](THtmlEditor* E) {
    auto* n = ObjectAs<TElement>(FrameOf(E->Current())->NextSibling());
    ASSERT_TRUE(n);
    const float top = n->RealTop() + n->OuterRect.Top + n->MarginTop;
    E->SetCarettoPoint(60, top + 6 - static_cast<float>(E->Doc()->DocOffsetY()));
  };
  auto down = [](THtmlEditor* E) {
    TElement* at = FrameOf(E->Current());
    for (int i = 0; i < 8 && FrameOf(E->Current()) == at; ++i) E->CaretDown();
  };
  auto downTwice = [&](THtmlEditor* E) {
    down(E);
    down(E);
  };
  const struct {
    const char* Name;
    const char16_t* Text;  // the caret starts there
    std::function<void(THtmlEditor*)> Move;
    bool Laid;
    const char16_t* Style = u"";
    const char16_t* Extra = u"";
    int Passed = 1;  // the frames the caret left before the paint
  } cases[] = {
      {"a click into a plain paragraph", u"Line 2 ", click, true},
      {"a click into a paragraph with a background", u"Line 4 ", click, true},
      {"Down into the next paragraph", u"Line 3 ", down, true},
      {"two blocks down before the paint", u"Line 1 ", downTwice, true, u"", u"", 2},
      {"the next block's background and border start below the frame", u"Line 2 ", click, true,
       u"#p4{border-top:3px solid #c33;background:#fed}"},
      {"the last block of the wrapper, the next one below it", u"Line 6 ", click, true},
      {"the next block pulled up over the frame", u"Line 2 ", click, false, u"#p4{margin-top:-10px}"},
      {"the block after the wrapper casting a shadow up over it", u"Line 6 ", click, false,
       u"#after{box-shadow:0 -8px 4px #888}"},
      {"the next block's outline reaching into the frame", u"Line 2 ", click, false,
       u"#p4{outline:4px solid #3c3;outline-offset:2px}"},
      {"the next block's shadow cast upwards", u"Line 2 ", click, false, u"#p4{box-shadow:0 -8px 4px #888}"},
      {"the next block shifted up", u"Line 2 ", click, false, u"#p4{position:relative;top:-10px}"},
      {"a float beside", u"Line 2 ", click, false, u"",
       u"<div style=\"float:right;width:90px;height:400px;background:rgba(250,200,120,0.6)\"></div>"},
      {"a positioned box over the block", u"Line 2 ", click, false, u"",
       u"<div style=\"position:absolute;left:200px;top:40px;width:180px;height:240px;"
       u"background:rgba(40,60,90,0.4)\"></div>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    form->SetFocused(editor);
    ASSERT_TRUE(LoadWithCaret(page(c.Style, c.Extra), c.Text, false, [](THtmlEditor* E) {
      E->Doc()->HighlightCurrentBlock = true;
      E->SetBlockHighlightColor(0x508080A0);
    }));
    TElement* from = FrameOf(editor->Current());
    const int offset = Doc()->DocOffsetY();
    c.Move(editor);
    TElement* to = FrameOf(editor->Current());
    ASSERT_TRUE(from && to && from != to);
    ASSERT_EQ(Doc()->DocOffsetY(), offset);
    Doc()->LastPaintArea = -1;
    const std::vector<uint32_t> banded = Pixels(HeadlessPlatform().PaintFormDamage(form.get()));
    EXPECT_TRUE(Doc()->LastPaintBanded);
    const int64_t area = Doc()->LastPaintArea, tint = Doc()->LastPaintTintArea;
    Doc()->PictureChanged();
    const std::vector<uint32_t> whole = PaintPixels();
    EXPECT_EQ(FirstDifferentRow(banded, whole, kWidth + 50), -1);
    EXPECT_EQ(tint > 0, c.Laid);
    // Laid over, the new block is not repainted: the paint repaints the
    // frames the caret left (siblings before the new block here), each
    // frame's box grown by its line's reach.
    const auto frameArea = [](TElement* F) {
      return (static_cast<int64_t>(std::ceil(F->OuterRect.Width())) + 6) *
             (static_cast<int64_t>(std::ceil(F->OuterRect.Height())) + 6);
    };
    int64_t left = 0;
    TElement* f = from;
    for (int i = 0; i < c.Passed && f; ++i, f = ObjectAs<TElement>(f->NextSibling())) left += frameArea(f);
    ASSERT_EQ(f, to);
    if (c.Laid)
      EXPECT_LE(area, left);
    else
      EXPECT_GT(area, left);
  }
}

// What follows an edited block moved by whole pixels: the kept picture's
// rows below it move, and only the block's band (and a strip pulled up
// from below the view) is painted. Where something that stays reaches
// among the moved rows, or the page behind them does not move with them,
// the band reaches the view's bottom as before. Either way the window's
// pixels are those of a whole repaint.
TEST_F(BandPaintTest, RowsMovedBelowAnEditedBlockLeaveTheWindowAsAWholeRepaintWould) {
  // Stripes three rows high: rows moved by a count not divisible by three
  // show against them.
  const char16_t* kImage =
      u"url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAADCAIAAADdv/LVAAAAEElEQVR4nGP4zwAEC0DEfwAPwAKfgAo1zgAAAABJRU5ErkJggg==)";
  const struct {
    const char* Name;
    const char16_t* Text;
    bool AtEnd;
    std::function<void(THtmlEditor*)> Key;
    bool Moved;  // else the rows below are painted
    String Extra = String();
    std::function<void(THtmlEditor*)> Prepare = Nothing;
  } cases[] = {
      {"Enter in the middle of the view", u"Paragraph 4 ", true, Enter, true},
      {"Enter at a paragraph's start", u"Paragraph 5 ", false, Enter, true},
      {"three Enters", u"Paragraph 4 ", true, Enters, true},
      {"Backspace joining two paragraphs", u"Paragraph 5 ", false, Backspace, true},
      {"a join after a scroll", u"Paragraph 9 ", false, Backspace, true, String(),
       [](THtmlEditor* E) { E->Scroll(0, 120, true); }},
      {"Enter after a scroll", u"Paragraph 8 ", true, Enter, true, String(),
       [](THtmlEditor* E) { E->Scroll(0, 120, true); }},
      {"typing until the line wraps", u"Paragraph 6 ", true,
       [](THtmlEditor* E) {
         for (int i = 0; i < 40; ++i) E->AddChar(i % 5 == 4 ? u' ' : u'w');
       },
       true},
      // A page behind the moved rows that does not move with them: they
      // are painted.
      {"a background image behind", u"Paragraph 4 ", true, Enter, false,
       u"<style>div{background:#eee " + String(kImage) + u"}</style>"},
      {"a gradient behind", u"Paragraph 5 ", false, Backspace, false,
       u"<style>body{background:linear-gradient(#fff,#ccf)}</style>"},
      {"a dashed side line", u"Paragraph 4 ", true, Enter, false, u"<style>div{border-left:3px dashed #00c}</style>"},
      {"a shadow on the parent", u"Paragraph 4 ", true, Enter, false,
       u"<style>div{box-shadow:2px 2px 4px #888}</style>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    form->SetFocused(nullptr);
    ASSERT_TRUE(LoadWithCaret(Page(c.Extra), c.Text, c.AtEnd, c.Prepare));
    c.Key(editor);
    HeadlessPlatform().PaintFormDamage(form.get());
    EXPECT_TRUE(Doc()->LastPaintBanded);
    EXPECT_EQ(Doc()->LastPaintMovedRows != 0, c.Moved);
    const int64_t area = Doc()->LastPaintArea;
    const std::vector<uint32_t> banded = Pixels(HeadlessPlatform().PaintFormDamage(form.get()));
    Doc()->PictureChanged();
    const std::vector<uint32_t> whole = PaintPixels();
    const int64_t wholeArea = Doc()->LastPaintArea;
    EXPECT_EQ(FirstDifferentRow(banded, whole, kWidth + 50), -1);
    // Moved rows are not painted: the bands are well under half the view.
    if (c.Moved) {
      EXPECT_LT(area * 2, wholeArea);
    }
  }
}

// The edits a form's fields overlay on the page scroll with it: after the
// view scrolls, each stands where its box is painted, the scroll higher
// than at the top (or out of the view), in a band paint as in a whole one.
TEST_F(BandPaintTest, FormFieldsMoveWithTheScrolledPage) {
  const struct {
    const char* Name;
    const char16_t* Field;
  } fields[] = {
      {"a text input", u"<input value=\"q\">"},
      {"a select", u"<select><option>one</option><option>two</option></select>"},
      {"a text area", u"<textarea>t</textarea>"},
  };
  auto controlOf = [&]() -> TControl* {
    for (TElement* e = Doc(); e; e = e->NextElement()) {
      if (auto* i = ObjectAs<TInputElement>(e)) return i->Control;
      if (auto* s = ObjectAs<TSelectElement>(e)) return s->Control;
      if (auto* t = ObjectAs<TTextAreaElement>(e)) return t->Control;
    }
    return nullptr;
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.Name);
    form->SetFocused(nullptr);
    ASSERT_TRUE(LoadWithCaret(Page(f.Field), u"Paragraph 1 ", true, Nothing));
    TControl* control = controlOf();
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(Doc()->DocOffsetY(), 0);
    const double top = control->Y();
    for (const float by : {20.0f, 90.0f}) {
      SCOPED_TRACE(by);
      editor->Scroll(0, by, true);
      const int offset = Doc()->DocOffsetY();
      ASSERT_LT(offset, 0);
      // After a key (a band paint) and after a whole repaint.
      Type(editor);
      HeadlessPlatform().PaintFormDamage(form.get());
      EXPECT_NEAR(control->Y(), top + offset, 1);
      Doc()->PictureChanged();
      PaintPixels();
      EXPECT_NEAR(control->Y(), top + offset, 1);
    }
  }
}

// The paint finds the rows in view by a search over the lines, widened by
// how far content reaches past its line: paragraphs whose margins pass
// through their sections, a paragraph pulled up over the one before by a
// negative margin. The window must be what a walk over every run paints.
TEST_F(BandPaintTest, ContentReachingPastItsLinePaintsAsAWalkOverEveryRunWould) {
  String body;
  for (int i = 0; i < 40; ++i)
    body += i % 3 == 0 ? u"<section><div><p class=\"a\">Wrapped " + IntToStr(i) + u" has words.</p></div></section>"
            : i % 3 == 1
                ? u"<section><div><p class=\"a\" style=\"margin-top:-30px\">Pulled up " + IntToStr(i) +
                      u".</p></div></section>"
                : u"<section><div><p class=\"b\">Plain " + IntToStr(i) + u" words.</p></div></section>";
  editor->HTML()->SetText(u"<html><head><style>body{margin:4px;font-size:14px} p{margin:12px 0}"
                          u" .a{background:#ddeeff} .b{border-bottom:2px solid #c33}</style></head><body>" +
                          body + u"</body></html>");
  PaintPixels();
  ASSERT_TRUE(LinesInOrder(Doc()->Body()->SelfFlow));
  ASSERT_GE(Doc()->Body()->SelfFlow->OrderSlack, 30);
  for (float by = 0; by < 700; by += 13) {
    SCOPED_TRACE(by);
    editor->Scroll(0, by + static_cast<float>(Doc()->DocOffsetY()), true);
    Doc()->PictureChanged();
    const std::vector<uint32_t> searched = PaintPixels();
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (e->SelfFlow) e->SelfFlow->LinesOrdered = 0;
    Doc()->PictureChanged();
    const std::vector<uint32_t> walked = PaintPixels();
    EXPECT_EQ(FirstDifferentRow(searched, walked, kWidth + 50), -1);
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (e->SelfFlow) e->SelfFlow->LinesOrdered = -1;
  }
}

// What a key's paint repaints: one block's band; a band, what follows it
// moved in the picture; a band down to the view's bottom.
enum TShape { kBand, kMoved, kToBottom };

// Whether the rectangles cover every pixel of R, or meet none.
enum class TCover { All, None };
bool Covers(const std::vector<TRect>& Rects, const TRect& R, TCover How) {
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      const bool in = std::any_of(Rects.begin(), Rects.end(), [&](const TRect& r) {
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      });
      if (in != (How == TCover::All)) return false;
    }
  return true;
}

// A page under a bar fixed to the view: a key paints its band, and the bar
// again where the band meets it (it is painted over the flow); a band that
// does not meet it leaves it alone. The window's pixels are those of a
// whole repaint either way. A fixed box that follows the flow, or a filter,
// still makes the paint whole.
TEST_F(BandPaintTest, ABarFixedToTheViewIsPaintedAgainWhereTheBandMeetsIt) {
  auto scrolled = [](float By) { return [By](THtmlEditor* E) { E->Scroll(0, By, true); }; };
  const struct {
    const char* Name;
    const char16_t* Text;
    bool AtEnd;
    std::function<void(THtmlEditor*)> Key;
    bool Banded;
    bool MeetsBar;
    TShape Shape;
    std::function<void(THtmlEditor*)> Prepare = Nothing;
    String Extra = kTopBar;
  } cases[] = {
      {"type under the bar", u"Paragraph 0 ", true, Type, true, true, kBand},
      {"type beside the bar", u"Paragraph 1 ", true, Type, true, true, kBand},
      {"Enter beside the bar", u"Paragraph 1 ", true, Enter, true, true, kMoved},
      {"Backspace beside the bar", u"Paragraph 2 ", false, Backspace, true, true, kMoved},
      {"type far from the bar", u"Paragraph 9 ", true, Type, true, false, kBand},
      {"Enter far from the bar", u"Paragraph 9 ", true, Enter, true, false, kMoved},
      {"Backspace far from the bar", u"Paragraph 9 ", false, Backspace, true, false, kMoved},
      // Scrolled: the bar lies over flowed text.
      {"type under the bar, scrolled", u"Paragraph 3 ", true, Type, true, true, kBand, scrolled(92)},
      {"Enter under the bar, scrolled", u"Paragraph 3 ", true, Enter, true, true, kMoved, scrolled(92)},
      {"Backspace under the bar, scrolled", u"Paragraph 4 ", false, Backspace, true, true, kBand, scrolled(92)},
      {"type far from the bar, scrolled", u"Paragraph 11 ", true, Type, true, false, kBand, scrolled(92)},
      {"Enter far from the bar, scrolled", u"Paragraph 11 ", true, Enter, true, false, kMoved, scrolled(92)},
      // A bar at the bottom: what follows the key's block reaches it.
      {"Enter above a bar at the bottom", u"Paragraph 2 ", true, Enter, true, true, kMoved, Nothing, kBottomBar},
      {"Backspace above a bar at the bottom", u"Paragraph 2 ", false, Backspace, true, true, kMoved, Nothing,
       kBottomBar},
      {"type above a bar at the bottom", u"Paragraph 2 ", true, Type, true, false, kBand, Nothing, kBottomBar},
      // A box placed in a bar that hangs out of it is no part of the bar's
      // area: rows moved under it are painted.
      {"Enter above a bar with a box hanging above it", u"Paragraph 2 ", true, Enter, true, true, kToBottom, Nothing,
       kBottomBarHanging},
      {"Enter below a bar with a box hanging below it", u"Paragraph 4 ", true, Enter, true, false, kMoved, Nothing,
       kTopBarHanging},
      // The key's text in the bar itself.
      {"type in the bar", u"Bar text", true, Type, false, true, kBand},
      // A fixed box at its static place goes with the flow; a filter's area
      // is painted from what lies around it.
      {"a fixed box at its static place", u"Paragraph 9 ", true, Type, false, true, kBand, Nothing,
       u"<div style=\"position:fixed;height:20px;width:80px;background:#3a3\"></div>"},
      {"a bar and a filter", u"Paragraph 9 ", true, Type, false, true, kBand, Nothing,
       String(kTopBar) + u"<p style=\"filter:blur(1px)\">blurred</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    form->SetFocused(nullptr);
    ASSERT_TRUE(LoadWithCaret(Page(c.Extra), c.Text, c.AtEnd, c.Prepare));
    c.Key(editor);
    if (c.Banded) {
      // The rectangles the paint will repaint (the kept picture's
      // coordinates), and the bar's.
      const THtDocument::TKeptPicture& k = Doc()->KeptPicture;
      const std::vector<TRect> rects = Doc()->BandRectsFor(k.ViewPort, k.ClipRect, k.Width, k.Height, false);
      ASSERT_EQ(Doc()->RepaintAreas.size(), 1u);
      const TRectF& a = Doc()->RepaintAreas[0].Rect;
      const int dx = k.ViewPort.Left - k.ClipRect.Left, dy = k.ViewPort.Top - k.ClipRect.Top;
      auto px = [](float V) { return static_cast<int>(std::lround(V)); };
      const TRect bar{std::max(0, px(a.Left) + dx), std::max(0, px(a.Top) + dy), std::min(k.Width, px(a.Right) + dx),
                      std::min(k.Height, px(a.Bottom) + dy)};
      ASSERT_LT(bar.Top, bar.Bottom);
      EXPECT_TRUE(Covers(rects, bar, c.MeetsBar ? TCover::All : TCover::None));
    }
    HeadlessPlatform().PaintFormDamage(form.get());
    EXPECT_EQ(Doc()->LastPaintBanded, c.Banded);
    EXPECT_EQ(Doc()->LastPaintMovedRows != 0, c.Banded && c.Shape == kMoved);
    const int64_t area = Doc()->LastPaintArea;
    const std::vector<uint32_t> banded = Pixels(HeadlessPlatform().PaintFormDamage(form.get()));
    Doc()->PictureChanged();
    const std::vector<uint32_t> whole = PaintPixels();
    const int64_t wholeArea = Doc()->LastPaintArea;
    EXPECT_EQ(FirstDifferentRow(banded, whole, kWidth + 50), -1);
    // The band (with the bar) stays a band.
    if (c.Banded && c.Shape != kToBottom)
      EXPECT_LT(area * 2, wholeArea);
    else if (c.Banded)
      EXPECT_LT(area, wholeArea);
    else
      EXPECT_EQ(area, wholeArea);
  }
}

// A page of Count paragraphs that wrap onto two lines in the view, every
// fourth one tinted, between Before and After.
String LinesPage(int Count, const String& Before, const String& After) {
  String html = u"<html><head><style>body{margin:4px;font-size:14px} p{margin:6px 0}"
                u" .a{background:#ddeeff}</style></head><body>" +
                Before;
  for (int i = 0; i < Count; ++i)
    html += String(i % 4 == 0 ? u"<p class=\"a\">" : u"<p>") + u"Line " + IntToStr(i) +
            u" of a paragraph with words enough to wrap onto a second line in the view.</p>";
  return html + After + u"</body></html>";
}

// Down and Up through the lines of a long page, each key scrolling the
// view to the caret: the kept picture moves by its place in the back
// buffer and the window moves its own rows of the view, so a key's paint
// copies to the window only the strip the scroll uncovered and the
// caret's old and new places, and moves the picture's rows inside the
// buffer only when the place runs out of room (past half the view's
// height of scroll since it last did), then once. The window's pixels
// after a key's paint are those of a whole repaint.
TEST_F(BandPaintTest, LinesScrolledIntoViewMoveTheWindowsRowsAndCopyTheStrip) {
  const String html = LinesPage(80, String(), String());
  form->SetFocused(editor);
  ASSERT_TRUE(LoadWithCaret(html, u"Line 30 ", false, Nothing));
  PaintPixels();
  for (const bool down : {true, false}) {
    SCOPED_TRACE(down ? "down" : "up");
    // The caret to the view's edge the keys leave by.
    for (int i = 0; i < 40 && editor->Caret.Y > 20 && editor->Caret.Y < kHeight - 40; ++i) {
      HeadlessPlatform().KeyDown(form.get(), down ? vkDown : vkUp, 0, {});
      PaintPixels();
    }
    Doc()->PictureChanged();
    PaintPixels();
    const int64_t viewWidth = static_cast<int64_t>(std::ceil(editor->ContentLayoutWidth()));
    const int viewHeight = editor->GetViewHeight();
    int scrolled = 0, scroll = 0, compactions = 0;
    int64_t copied = 0, shifted = 0, windowMoved = 0, keptRows = 0;
    for (int i = 0; i < 40; ++i) {
      const float offset = editor->OffsetY;
      const int64_t moved = HeadlessPlatform().ScrolledFormArea;
      HeadlessPlatform().KeyDown(form.get(), down ? vkDown : vkUp, 0, {});
      TBitmap* shown = HeadlessPlatform().PaintFormDamage(form.get());
      if (editor->OffsetY == offset) continue;
      ++scrolled;
      const int dy = static_cast<int>(std::fabs(editor->OffsetY - offset));
      scroll += dy;
      keptRows += viewHeight - dy;
      windowMoved += HeadlessPlatform().ScrolledFormArea - moved;
      EXPECT_TRUE(Doc()->LastPaintBanded);
      // The strip, and the bands of the blocks the caret left and entered.
      EXPECT_GE(Doc()->LastPaintCopiedArea, dy * viewWidth);
      EXPECT_LT(Doc()->LastPaintCopiedArea * 3, viewWidth * viewHeight);
      copied += Doc()->LastPaintCopiedArea;
      shifted += Doc()->LastPaintShiftedArea;
      compactions += Doc()->LastPaintShiftedArea > 0;
      if (i % 3 == 2) {
        const std::vector<uint32_t> banded = Pixels(shown);
        Doc()->PictureChanged();
        EXPECT_EQ(FirstDifferentRow(banded, PaintPixels(), kWidth + 50), -1) << "key " << i;
      }
    }
    ASSERT_GE(scrolled, 20);
    // The window moved the rows of the view each scroll kept.
    EXPECT_EQ(windowMoved, keptRows * viewWidth);
    EXPECT_LT(copied * 4, scrolled * viewWidth * viewHeight);
    // Half the view's height of scroll between moves of the rows, each
    // move the view's rows at most.
    EXPECT_LE(compactions, 1 + scroll / (kHeight / 2));
    EXPECT_LE(shifted, int64_t(compactions) * viewWidth * viewHeight);
  }
}

// Down and Up on a long page wider than the view, so that both bars show:
// a key's scroll moves the vertical bar's thumb by a small part of a pixel
// and leaves the horizontal bar as it was. The caret's line is scrolled
// into the page's rows above the horizontal bar, not under it. The
// window's damage stays off both bars (the vertical one is damaged only
// where its painted thumb moved a pixel) and off the page's rows under the
// horizontal bar, and the window's pixels are those of a whole repaint.
TEST_F(BandPaintTest, LinesScrolledIntoViewLeaveTheBarsAloneWhereTheyLookTheSame) {
  // Long enough that a line's scroll moves the thumb by far less than a
  // pixel.
  const String html =
      LinesPage(60, u"<div style=\"width:700px;height:4px\"></div>", u"<div style=\"height:30000px\"></div>");
  form->SetFocused(editor);
  ASSERT_TRUE(LoadWithCaret(html, u"Line 20 ", false, Nothing));
  PaintPixels();
  TScrollBar* vbar = editor->VScrollBar();
  TScrollBar* hbar = editor->HScrollBar();
  ASSERT_TRUE(vbar->Visible());
  ASSERT_TRUE(hbar->Visible());
  const auto rectOf = [](TControl* C) {
    const TPointD at = C->LocalToAbsolute(TPointD{0, 0});
    return TRectD{at.X, at.Y, at.X + C->Width(), at.Y + C->Height()};
  };
  const TRectD vrect = rectOf(vbar), hrect = rectOf(hbar);
  // The page's rows under the horizontal bar.
  const TRectD under{0, hrect.Top, vrect.Left, kHeight};
  const auto meets = [&](const TRectD& R) {
    for (const TRectD& d : form->InvalidRects())
      if (d.Left < R.Right && R.Left < d.Right && d.Top < R.Bottom && R.Top < d.Bottom) return true;
    return false;
  };
  for (const bool down : {true, false}) {
    SCOPED_TRACE(down ? "down" : "up");
    // The caret to the view's edge the keys leave by.
    for (int i = 0; i < 40 && editor->Caret.Y > 20 && editor->Caret.Y < kHeight - 40; ++i) {
      HeadlessPlatform().KeyDown(form.get(), down ? vkDown : vkUp, 0, {});
      PaintPixels();
    }
    int scrolled = 0, thumbMoves = 0, barDamages = 0;
    for (int i = 0; i < 30; ++i) {
      const float offset = editor->OffsetY;
      const TRectD thumb = vbar->PaintedThumbRect();
      HeadlessPlatform().KeyDown(form.get(), down ? vkDown : vkUp, 0, {});
      if (editor->OffsetY != offset) ++scrolled;
      // The caret's line is scrolled into the page's view, not under the bar.
      EXPECT_LE(editor->Caret.Y + editor->Caret.Height, hrect.Top) << "key " << i;
      const bool thumbMoved = !(vbar->PaintedThumbRect() == thumb);
      thumbMoves += thumbMoved;
      barDamages += meets(vrect);
      if (!thumbMoved) {
        EXPECT_FALSE(meets(vrect)) << "key " << i;
      }
      EXPECT_FALSE(meets(under)) << "key " << i;
      const std::vector<uint32_t> shown = Pixels(HeadlessPlatform().PaintFormDamage(form.get()));
      if (i % 4 == 3) {
        Doc()->PictureChanged();
        EXPECT_EQ(FirstDifferentRow(shown, PaintPixels(), kWidth + 50), -1) << "key " << i;
      }
    }
    EXPECT_GE(scrolled, 15);
    // A line's scroll moves the painted thumb now and then, not each time.
    EXPECT_LE(barDamages, thumbMoves);
    EXPECT_LT(barDamages * 3, scrolled);
  }
}

// --- the window's own scroll ---

// A scroll between two paints: where the document's next paint only adds
// what the scroll uncovered, the window moves its own rows of the view and
// the paint presents the strip and what else changed; where anything
// painted over the view, or the page itself, does not move with the
// scroll, the window keeps its rows and the view is painted whole. Either
// way the window's pixels after that one paint are those of a whole
// repaint (a caret, a box or a bar left at its old place would show).
TEST_F(BandPaintTest, TheWindowMovesItsRowsOnlyWhereAllTheViewMovesWithTheScroll) {
  const auto scrollBy = [](float DY) { return [DY](THtmlEditor* E) { E->Scroll(0, DY, true); }; };
  const struct {
    const char* Name;
    std::function<void(THtmlEditor*)> Scroll;
    bool Moves;
    // Run before the page is loaded and painted.
    std::function<void(THtmlEditor*, TCustomForm*)> Setup = [](THtmlEditor*, TCustomForm*) {};
    const char16_t* Extra = u"";
  } cases[] = {
      {"down by some lines", scrollBy(30), true},
      {"up by a line", scrollBy(-18), true},
      {"two scrolls, one paint", [](THtmlEditor* E) { E->Scroll(0, 30, true); E->Scroll(0, -11, true); }, true},
      {"a key, then a scroll", [](THtmlEditor* E) { E->AddChar(u'x'); E->Scroll(0, 26, true); }, true},
      {"a scroll, then a key", [](THtmlEditor* E) { E->Scroll(0, 26, true); E->AddChar(u'x'); }, true},
      {"by the bar", [](THtmlEditor* E) { E->VScrollBar()->SetValue(E->VScrollBar()->Value() + 30); }, false},
      {"by half a pixel", scrollBy(20.5f), false},
      {"by more than the view", scrollBy(-(kHeight + 40)), false, [](THtmlEditor*, TCustomForm*) {},
       u"<div style=\"height:900px\"></div>"},
      {"a bar fixed to the view", scrollBy(30), false, [](THtmlEditor*, TCustomForm*) {}, kTopBar},
      {"a box over the editor", scrollBy(30), false,
       [](THtmlEditor*, TCustomForm* F) {
         auto* box = new TRectangle(F);
         box->FillColor = 0xFF30A050;
         box->SetBounds(40, 120, 60, 40);
         box->SetParent(F);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeForm();
    form->SetFocused(editor);
    c.Setup(editor, form.get());
    // The caret in the view's middle, the view a little down the page.
    ASSERT_TRUE(LoadWithCaret(Page(c.Extra), u"Paragraph 6 ", true, scrollBy(60)));
    const float offset = editor->OffsetY;
    const int64_t moved = HeadlessPlatform().ScrolledFormArea;
    c.Scroll(editor);
    ASSERT_NE(editor->OffsetY, offset);
    const std::vector<uint32_t> shown = Pixels(HeadlessPlatform().PaintFormDamage(form.get()));
    EXPECT_EQ(HeadlessPlatform().ScrolledFormArea > moved, c.Moves);
    Doc()->PictureChanged();
    EXPECT_EQ(FirstDifferentRow(shown, PaintPixels(), kWidth + 50), -1);
  }
}

}  // namespace
}  // namespace ht::test
