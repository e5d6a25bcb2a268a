// Form controls drawn by their elements where no overlay shows them: in a
// document without a host control (rendered to a picture), under a host in
// design state, and on paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formtestutil.h"
#include "htcanvas/metarecords.h"

namespace ht::test {
namespace {

class DrawnFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Hosted = false;
  }
  float LineHeight(TElement* E) { return ObjectAs<TElementStyle>(E->FStyle)->GetFont()->LineHeight; }
  static long Lines(const std::string& Log) {
    return Log.empty() ? 0 : std::count(Log.begin(), Log.end(), '\n') + 1;
  }
  // "DrawString "Text" at=(x,y)" as the probe logs it.
  static std::string StringAt(const std::string& Text, float X, float Y) {
    return "DrawString \"" + Text + "\" at=(" + ProbeNum(X) + "," + ProbeNum(Y) + ")";
  }
};

TEST_F(DrawnFormTest, TextInputsDrawTheirValueInAGrayFrame) {
  struct TCase {
    const char16_t* Attributes;
    const char* Shown;
    const char* Color;
  } cases[] = {
      {u"value=Alice", "Alice", "FF000000"},
      // Neither the screen nor paper shows a password, one dot a character.
      {u"type=password value='ab\U0001F600'", "\u2022\u2022\u2022", "FF000000"},
      // An empty field shows its prompt, dimmed; a value hides it.
      {u"placeholder=Search", "Search", "80000000"},
      {u"placeholder=Search value=typed style='color:#0000ff'", "typed", "FF0000FF"},
      {u"type=number value=42", "42", "FF000000"},
      {u"type=date value='3/14/2025'", "3/14/2025", "FF000000"},
      {u"value='two&#10;lines'", "two lines", "FF000000"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Attributes));
    Lay(u"<div style='height:30px'></div><input id=t " + String(c.Attributes) + u">");
    TInputElement* t = Input(u"t");
    EXPECT_EQ(t->Control, nullptr);
    EXPECT_EQ(t->BorderTop, 1);
    const TRectF line = t->Rects(0), inner = t->InnerRect();
    const std::string log = Drawn({"DrawString", "IntersectClip", "DrawPath"});
    // The frame, then the text from the content box's left edge, centred
    // in the box as a button's caption, cut at the sides of the frame.
    EXPECT_NE(log.find("DrawPath pen=FF808080/1"), std::string::npos) << log;
    const float top = line.Top + 1 + std::nearbyint((line.Height() - LineHeight(t)) / 2);
    EXPECT_NE(log.find(StringAt(c.Shown, inner.Left + 1, top) + " font=Times New Roman/16 color=" + c.Color),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("IntersectClip r=(" + ProbeNum(line.Left + 1) + ","), std::string::npos) << log;
    EXPECT_NE(log.find("," + ProbeNum(line.Right - 1) + ","), std::string::npos) << log;
  }
  // border=0 and a frame of the page's own keep theirs.
  Lay(u"<input id=n border=0 value=bare><input id=c value=own style='border:2px solid red'>");
  EXPECT_FALSE(Input(u"n")->FStyle->BorderPresent());
  EXPECT_EQ(Input(u"c")->BorderTop, 2);
  const std::string log = Drawn({"DrawString"});
  EXPECT_NE(log.find("\"bare\""), std::string::npos) << log;
  EXPECT_NE(log.find(StringAt("own", Input(u"c")->InnerRect().Left + 1, Input(u"c")->Rects(0).Top + 1 +
                                         std::nearbyint((Input(u"c")->Rects(0).Height() - 16) / 2))),
            std::string::npos)
      << log;
}

TEST_F(DrawnFormTest, CheckBoxesRadiosAndButtonsDrawAsWithAHost) {
  Lay(u"<input type=checkbox checked><input type=radio><input type=submit>");
  const std::string log = Drawn({"DrawCheck", "DrawRadio", "DrawButton", "DrawString"});
  EXPECT_NE(log.find("DrawCheck"), std::string::npos) << log;
  EXPECT_NE(log.find("DrawRadio"), std::string::npos) << log;
  EXPECT_NE(log.find("DrawButton"), std::string::npos) << log;
  EXPECT_NE(log.find("\"Submit\""), std::string::npos) << log;
}

TEST_F(DrawnFormTest, DropDownsDrawTheirChoiceAndAnArrow) {
  Lay(u"<select id=s><option>one</option><option selected>Longer</option></select>"
      u"<select id=n><option>x</option></select><select id=w style='width:120px'><option>y</option></select>");
  TSelectElement* s = Select(u"s");
  EXPECT_EQ(s->Control, nullptr);
  // As wide as the control would be ("Longer": 48 + 24), a line of the
  // font + 4 high, and the frame.
  int w = 0, h = 0;
  bool ratio = true;
  ASSERT_TRUE(s->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(72, 22));
  EXPECT_FALSE(ratio);
  EXPECT_EQ(s->BorderLeft, 1);
  EXPECT_FLOAT_EQ(s->Rects(0).Width(), 74);
  EXPECT_FLOAT_EQ(Select(u"w")->Rects(0).Width(), 120);
  const TRectF in = s->InnerRect();
  const std::string log = Drawn({"DrawString", "FillPath"});
  EXPECT_NE(log.find(StringAt("Longer", in.Left + 1, in.Top + 1)), std::string::npos) << log;
  // The arrow: 8 wide, 4 high, 8 from the content box's right edge.
  const float y = std::nearbyint((in.Top + in.Bottom - 4) / 2);
  EXPECT_NE(log.find("FillPath brush=FF000000 m=[1 0 0 1 0 0] M " + ProbeNum(in.Right - 16) + "," + ProbeNum(y) +
                     " L " + ProbeNum(in.Right - 8) + "," + ProbeNum(y) + " L " + ProbeNum(in.Right - 12) + "," +
                     ProbeNum(y + 4) + " Z"),
            std::string::npos)
      << log;
  // Nothing selected: the first option shows, as in a browser.
  const TRectF ni = Select(u"n")->InnerRect();
  EXPECT_NE(log.find(StringAt("x", ni.Left + 1, ni.Top + 1)), std::string::npos) << log;
  EXPECT_EQ(Lines(log), 6) << log;
}

TEST_F(DrawnFormTest, ListsDrawTheirLinesWithTheChoiceMarked) {
  Lay(u"<select id=l size=3 style='font-size:16px'><option>A</option><option selected>B</option><option>C</option>"
      u"<option>D</option></select><select id=o size=2><option>only</option></select>");
  TSelectElement* l = Select(u"l");
  int w = 0, h = 0;
  bool ratio = true;
  ASSERT_TRUE(l->HasIntrinsicSize(w, h, ratio));
  // Three lines of 16 + 4, and 2.
  EXPECT_EQ(h, 62);
  const TRectF in = l->InnerRect();
  const std::string log = Drawn({"DrawString", "FillPath"});
  EXPECT_NE(log.find(StringAt("A", in.Left + 1, in.Top + 2)), std::string::npos) << log;
  EXPECT_NE(log.find(StringAt("B", in.Left + 1, in.Top + 22)), std::string::npos) << log;
  EXPECT_NE(log.find(StringAt("C", in.Left + 1, in.Top + 42)), std::string::npos) << log;
  // The fourth option lies beyond the three lines.
  EXPECT_EQ(log.find("\"D\""), std::string::npos) << log;
  EXPECT_NE(log.find("FillPath brush=FFCCCCCC m=[1 0 0 1 0 0] M " + ProbeNum(in.Left) + "," + ProbeNum(in.Top + 20) +
                     " L " + ProbeNum(in.Right) + "," + ProbeNum(in.Top + 20)),
            std::string::npos)
      << log;
  // Nothing chosen, nothing marked.
  EXPECT_EQ(Lines(log), 5) << log;
  EXPECT_NE(log.find("\"only\""), std::string::npos) << log;
}

TEST_F(DrawnFormTest, TextAreasDrawTheirTextLineByLine) {
  Lay(u"<textarea id=t cols=40 rows=2 style='font-size:16px'>Hello\r\nworld\nthird</textarea>"
      u"<textarea id=d></textarea><textarea id=b cols=x rows=-4></textarea>");
  TTextAreaElement* t = Area(u"t");
  EXPECT_EQ(t->Control, nullptr);
  int w = 0, h = 0;
  bool ratio = true;
  ASSERT_TRUE(t->HasIntrinsicSize(w, h, ratio));
  // The memo's size: 40 columns of half the font size, 2 lines of it.
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(320, 34));
  // A browser's 20 columns and 2 rows where none are given or readable.
  ASSERT_TRUE(Area(u"d")->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(160, 34));
  ASSERT_TRUE(Area(u"b")->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(160, 34));
  EXPECT_EQ(t->BorderTop, 1);
  const TRectF in = t->InnerRect();
  const float lh = LineHeight(t);
  const std::string log = Drawn({"DrawString", "IntersectClip"});
  EXPECT_NE(log.find(StringAt("Hello", in.Left + 1, in.Top + 1)), std::string::npos) << log;
  EXPECT_NE(log.find(StringAt("world", in.Left + 1, in.Top + 1 + lh)), std::string::npos) << log;
  // Cut at the box: the third line starts below it.
  EXPECT_EQ(log.find("\"third\""), std::string::npos) << log;
  EXPECT_NE(log.find("IntersectClip r=" + ProbeRect(in)), std::string::npos) << log;
}

TEST_F(DrawnFormTest, AHostInDesignStateShowsDrawnControls) {
  Hosted = true;
  host->SetDesigning(true);
  Lay(u"<input value=field><select><option selected>choice</option></select><textarea>area</textarea>");
  host->SetDesigning(false);
  EXPECT_EQ(host->ChildrenCount(), 0);
  const std::string log = Drawn({"DrawString"});
  for (const char* text : {"\"field\"", "\"choice\"", "\"area\""}) EXPECT_NE(log.find(text), std::string::npos) << log;
}

// With live overlays the elements draw none of it: the controls show it.
TEST_F(DrawnFormTest, LiveOverlaysDrawNothingUnder) {
  Hosted = true;
  Lay(u"<input value=field><select><option selected>choice</option></select>"
      u"<select size=2><option selected>line</option></select><textarea>area</textarea>");
  EXPECT_EQ(host->ChildrenCount(), 4);
  EXPECT_EQ(Drawn({"DrawString", "FillPath"}), "");
}
// Grouped options are lines of the list like the others, and a choice
// inside a group is what a drop-down shows, with a host on paper and
// without one on screen.
TEST_F(DrawnFormTest, GroupedOptionsAreDrawn) {
  const String options =
      u"<option>X</option><optgroup label=G><option>A</option><option selected>B</option></optgroup>"
      u"<optgroup label=E></optgroup><option>Y</option>";
  Lay(u"<select id=l size=5>" + options + u"</select>");
  TSelectElement* l = Select(u"l");
  const TRectF in = l->InnerRect();
  std::string log = Drawn({"DrawString", "FillPath"});
  int line = 0;
  for (const char* text : {"X", "A", "B", "Y"})
    EXPECT_NE(log.find(StringAt(text, in.Left + 1, in.Top + 2 + 20 * static_cast<float>(line++))), std::string::npos)
        << text << "\n" << log;
  EXPECT_NE(log.find("FillPath brush=FFCCCCCC m=[1 0 0 1 0 0] M " + ProbeNum(in.Left) + "," + ProbeNum(in.Top + 40)),
            std::string::npos)
      << log;
  // The group labels are no lines.
  EXPECT_EQ(log.find("\"G\""), std::string::npos) << log;
  EXPECT_EQ(log.find("\"E\""), std::string::npos) << log;
  EXPECT_EQ(Lines(log), 5) << log;
  for (const bool hosted : {false, true}) {
    SCOPED_TRACE(hosted ? "hosted, on paper" : "no host");
    Hosted = hosted;
    Lay(u"<select id=d>" + options + u"</select>", hosted);
    const TRectF di = Select(u"d")->InnerRect();
    log = Drawn({"DrawString"});
    EXPECT_EQ(log.rfind(StringAt("B", di.Left + 1, di.Top + 1) + " font=Times New Roman/16 color=FF000000", 0), 0u)
        << log;
    EXPECT_EQ(Lines(log), 1) << log;
  }
}

// On paper a text area's memo shows nothing: its text is printed.
TEST_F(DrawnFormTest, PrintedTextAreasAndLists) {
  Hosted = true;
  Lay(u"<textarea id=t rows=3>printed\ntext</textarea><select id=l size=3><option>a</option>"
      u"<option selected>b</option></select>",
      true);
  TTextAreaElement* t = Area(u"t");
  ASSERT_NE(t->Control, nullptr);
  EXPECT_EQ(t->BorderTop, 1);
  const std::string log = Drawn({"DrawString"});
  const TRectF in = t->InnerRect();
  EXPECT_NE(log.find(StringAt("printed", in.Left + 1, in.Top + 1)), std::string::npos) << log;
  EXPECT_NE(log.find(StringAt("text", in.Left + 1, in.Top + 1 + LineHeight(t))), std::string::npos) << log;
  // A list prints its lines, as the screen shows them.
  const TRectF li = Select(u"l")->InnerRect();
  EXPECT_NE(log.find(StringAt("a", li.Left + 1, li.Top + 2)), std::string::npos) << log;
  EXPECT_NE(log.find(StringAt("b", li.Left + 1, li.Top + 22)), std::string::npos) << log;
}

// A list shows the lines its box holds with every chosen one marked, drawn
// on screen, on paper and on paper under a host (whose list box is 200
// high, so a fourth line shows as on screen); a multiple list marks all
// its selected options, a single one the last.
TEST_F(DrawnFormTest, ListsShowTheirLinesWithEveryChoiceMarked) {
  struct TCase {
    bool Hosted, Paged;
    int Lines;
  } cases[] = {{false, false, 3}, {false, true, 3}, {true, true, 4}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Hosted ? "hosted" : "drawn") + (c.Paged ? ", paper" : ", screen"));
    Hosted = c.Hosted;
    Lay(u"<select id=m size=3 multiple><option selected>A</option><option>B</option><option selected>C</option>"
        u"<option>D</option></select>"
        u"<select id=l size=3><option>a</option><option selected>b</option><option selected>c</option></select>",
        c.Paged);
    const std::string log = Drawn({"DrawString", "FillPath"});
    const auto mark = [](const TRectF& In, float Top) {
      return "FillPath brush=FFCCCCCC m=[1 0 0 1 0 0] M " + ProbeNum(In.Left) + "," + ProbeNum(Top) + " L ";
    };
    const TRectF mi = Select(u"m")->InnerRect(), li = Select(u"l")->InnerRect();
    int line = 0;
    for (const char* text : {"A", "B", "C", "D"}) {
      const bool shown = log.find(StringAt(text, mi.Left + 1, mi.Top + 2 + 20 * static_cast<float>(line))) !=
                         std::string::npos;
      EXPECT_EQ(shown, line++ < c.Lines) << text << "\n" << log;
    }
    EXPECT_NE(log.find(mark(mi, mi.Top)), std::string::npos) << log;
    EXPECT_NE(log.find(mark(mi, mi.Top + 40)), std::string::npos) << log;
    EXPECT_NE(log.find(mark(li, li.Top + 40)), std::string::npos) << log;
    // Three marks in all: B, D and a are not chosen.
    EXPECT_EQ(Lines(ProbeLines(log, {"FillPath brush=FFCCCCCC"})), 3) << log;
  }
}

// Paper without a host (a page exported by itself): the select is as
// large as on screen, not the container's width and no height.
TEST_F(DrawnFormTest, PrintedWithoutAHost) {
  Lay(u"<select id=s><option selected>Longer</option></select><textarea id=t>text</textarea>", true);
  int w = 0, h = 0;
  bool ratio = true;
  ASSERT_TRUE(Select(u"s")->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(72, 22));
  const TRectF in = Select(u"s")->InnerRect();
  const std::string log = Drawn({"DrawString", "FillPath"});
  EXPECT_NE(log.find(StringAt("Longer", in.Left + 1, in.Top + 1)), std::string::npos) << log;
  EXPECT_NE(log.find(StringAt("text", Area(u"t")->InnerRect().Left + 1, Area(u"t")->InnerRect().Top + 1)),
            std::string::npos)
      << log;
  // Paper shows no drop-down arrow.
  EXPECT_EQ(log.find("FillPath brush=FF000000"), std::string::npos) << log;
}

// The recording surface of the page loop, measuring as the tests do.
class TFormPagedClass : public THtMetaCanvasClass {
 public:
  using THtMetaCanvasClass::THtMetaCanvasClass;
  const THtCanvasClass* RefCanvas() const override { return TMeasureCanvas::StaticClass(); }
};
class TFormPagedCanvas : public THtMetaCanvas {
  HT_CLASS(TFormPagedCanvas, TFormPagedClass)
};
inline auto TFormPagedCanvas::StaticClass() noexcept -> const TFormPagedClass* {
  static const THtCanvasClassOf<TFormPagedCanvas, TFormPagedClass> meta(u"TFormPagedCanvas",
                                                                        THtMetaCanvas::StaticClass());
  return &meta;
}
inline const TClass* TFormPagedCanvas::ClassType() const noexcept { return StaticClass(); }

// Paged through the page loop, a document printed by itself or by its
// host (whose overlays exist already) shows every control's value: under a
// host a text field showed its hidden overlay instead of its value, a
// drop-down without a selected option nothing, a list only its choice.
TEST_F(DrawnFormTest, PagesShowEveryControlsValue) {
  for (bool hosted : {false, true}) {
    SCOPED_TRACE(hosted);
    TOwned<THtDocument> d(NewObject<THtDocument>(TFormPagedCanvas::StaticClass(), false));
    d->Control = hosted ? host : nullptr;
    d->Parse(u"<p>before</p><select><option>one</option><option selected>two</option></select>"
             u"<select><option disabled>off</option><option>first</option><option>next</option></select>"
             u"<select size=2><option>a</option><option selected>b</option></select>"
             u"<textarea>area text</textarea><input value=typed><p>after</p>",
             heUTF16, 0);
    if (hosted) {
      d->CalcSize(800, 600);
      TInputElement* input = nullptr;
      for (TElement* e = d.get(); e && !input; e = e->NextElement()) input = ObjectAs<TInputElement>(e);
      ASSERT_TRUE(input && input->Control);
    }
    d->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_EQ(d->Surface->PageCount(), 1);
    auto* page = ObjectAs<THtPageMeta>(d->Surface->Page(0));
    std::string texts;
    for (int i = 0; page && i < page->Meta->Count(); ++i)
      if (auto* t = ObjectAs<THtMetaTextRec>(page->Meta->GetRec(i))) texts += "|" + StringToUTF8(t->Text);
    EXPECT_EQ(texts, "|before|two|first|a|b|area text|typed|after");
  }
}

}  // namespace
}  // namespace ht::test

