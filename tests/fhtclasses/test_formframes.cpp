// Field sets (the border notched under the legend), frames and framesets,
// labels and comments.
#include <gtest/gtest.h>

#include "formtestutil.h"

namespace ht::test {
namespace {

using FormFrameTest = FormTest;

std::string P(float X, float Y) { return ProbeNum(X) + "," + ProbeNum(Y); }

// The clip the field set draws its border through, from the border box
// (l, t, r, b) and the notch from Start to End, Height deep.
std::string NotchClip(const TRectF& B, float Start, float End, float Height) {
  const float L = B.Left, T = B.Top, R = B.Right, Bt = B.Bottom;
  return "IntersectClip M " + P(L - 100, T - 100) + " L " + P(L + Start, T - 100) + " L " + P(L + Start, T + Height) +
         " L " + P(L + End, T + Height) + " L " + P(L + End, T - 100) + " L " + P(R + 100, T - 100) + " L " +
         P(R + 100, Bt + 100) + " L " + P(L - 100, Bt + 100) + " Z";
}

TEST_F(FormFrameTest, FieldSetBorderIsNotchedUnderItsLegend) {
  Lay(u"<div style='height:40px'></div><fieldset id=f><legend id=l>Title</legend>text</fieldset>");
  auto* f = ObjectAs<TFieldSetElement>(El(u"f"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Legend, El(u"l"));
  const TRectF lr = El(u"l")->OuterRect;
  const std::string log = Drawn({"IntersectClip M", "SaveState", "RestoreState", "DrawPath"});
  const std::string clip = NotchClip(f->BorderRect(), 20, 20 + lr.Width(), lr.Height());
  const size_t at = log.find(clip);
  ASSERT_NE(at, std::string::npos) << log << "\n" << clip;
  // Saved before, restored after the border.
  const size_t save = log.rfind("SaveState", at), restore = log.find("RestoreState", at);
  ASSERT_NE(save, std::string::npos);
  ASSERT_NE(restore, std::string::npos);
  EXPECT_NE(log.substr(at, restore - at).find("DrawPath"), std::string::npos) << log;
}

TEST_F(FormFrameTest, RightLegendNotchHasItsMarginsAndNoLegendNoClip) {
  Lay(u"<fieldset id=f style='margin:0'><legend id=l align=right>Title</legend>text</fieldset>");
  auto* f = ObjectAs<TFieldSetElement>(El(u"f"));
  const float w = El(u"l")->OuterRect.Width(), h = El(u"l")->OuterRect.Height();
  const float end = f->InnerWidth + f->BorderLeft + f->PaddingLeft() - 20 + 3;
  const std::string log = Drawn({"IntersectClip M"});
  EXPECT_EQ(log, NotchClip(f->BorderRect(), end - w - 6, end, h));
  Lay(u"<fieldset>text</fieldset>");
  EXPECT_EQ(Drawn({"IntersectClip M"}), "");
  EXPECT_NE(Drawn({"DrawPath"}), "");
}

// A legend removed after the last layout is neither painted nor read by a
// repaint (a hover) that comes before the next layout: the field set
// paints its plain border.
TEST_F(FormFrameTest, ARemovedLegendIsNotPaintedBeforeTheNextLayout) {
  Lay(u"<fieldset id=f style='margin:0'><legend id=l>Title</legend>text</fieldset>");
  EXPECT_NE(Drawn({"IntersectClip M"}), "");
  TElement* f = El(u"f");
  f->DeleteChild(El(u"l"));
  ProbeOf(doc.get())->Log.clear();
  doc->Repaint();
  const std::string log = ProbeOf(doc.get())->Text();
  EXPECT_NE(log, "");
  EXPECT_EQ(ProbeLines(log, {"IntersectClip M"}), "");
  EXPECT_EQ(log.find("Title"), std::string::npos) << log;
}

TEST_F(FormFrameTest, LabelsPressTheirControls) {
  Lay(u"<label id=l for=c>Check</label><br><input id=c type=checkbox><br>"
      u"<label id=w style='display:inline-block'>Wrapped <input id=i type=checkbox></label><br>"
      u"<label id=self for=self>me</label><label id=a for=b>a</label><label id=b for=a>b</label>"
      u"<label id=n for=nothing>none</label><label id=p for=self>para</label>"
      u"<label id=q for='x\"][\x01'>odd</label><div id='x\"][\x01'>div</div>");
  ClickAt(El(u"l"));
  EXPECT_TRUE(Input(u"c")->Checked());
  ClickAt(El(u"l"));
  EXPECT_FALSE(Input(u"c")->Checked());
  // A click on the wrapped input itself toggles it once, and so does one
  // on the label's text.
  ClickAt(Input(u"i"));
  EXPECT_TRUE(Input(u"i")->Checked());
  const TRectF w = El(u"w")->GetBoundingClientRect();
  doc->OnMouseDown(static_cast<int>(w.Left + 3), static_cast<int>(w.Top + 3), true, {ssLeft});
  doc->OnMouseDown(static_cast<int>(w.Left + 3), static_cast<int>(w.Top + 3), false, {});
  EXPECT_FALSE(Input(u"i")->Checked());
  // Labels of labels (themselves included) and of nothing press nothing.
  for (const char16_t* id : {u"self", u"a", u"b", u"n", u"p", u"q"}) ClickAt(El(id));
  // "for" may name any element: a block takes the press as its own.
  EXPECT_EQ(ObjectAs<THtLabelElement>(El(u"q"))->LabelledControl(), El(u"x\"][\x01"));
  EXPECT_EQ(ObjectAs<THtLabelElement>(El(u"self"))->LabelledControl(), nullptr);
  EXPECT_EQ(ObjectAs<THtLabelElement>(El(u"w"))->LabelledControl(), El(u"i"));
}

TEST_F(FormFrameTest, HoveringALabelHoversItsControl) {
  Lay(u"<label id=l for=c style='display:block;height:20px'>Check</label><input id=c type=checkbox>"
      u"<div style='height:100px'></div>");
  const TRectF r = El(u"l")->GetBoundingClientRect();
  doc->OnMouseMove(static_cast<int>(r.Left + 5), static_cast<int>(r.Top + 5), {});
  EXPECT_TRUE(El(u"l")->FStyle->CurrentPC.Contains(pcHover));
  EXPECT_TRUE(Input(u"c")->FStyle->CurrentPC.Contains(pcHover));
  doc->OnMouseMove(5, 80, {});
  EXPECT_FALSE(Input(u"c")->FStyle->CurrentPC.Contains(pcHover));
}

TEST_F(FormFrameTest, FrameSetSizes) {
  Lay(u"<frameset id=fs rows='100, *, 20%' style='height:200px'><frame id=a src=one.html><frame id=b>"
      u"<frame id=c></frameset><div id=other></div>");
  auto* fs = ObjectAs<TFrameSetElement>(El(u"fs"));
  ASSERT_NE(fs, nullptr);
  ASSERT_EQ(fs->Rows.size(), 3u);
  EXPECT_TRUE(fs->IsRows);
  EXPECT_EQ(fs->Rows[0].ToPixels(), 100);
  EXPECT_FLOAT_EQ(fs->Rows[2].ToPixels(), fs->InnerHeight * 0.2f);
  EXPECT_EQ(El(u"a")->Content(), u"one.html");
  fs->Sizes = {100, 200, 300};
  TElement *a = El(u"a"), *b = El(u"b"), *c = El(u"c");
  EXPECT_EQ(fs->FrameIndex(c), 2);
  EXPECT_EQ(fs->FrameIndex(El(u"other")), -1);
  EXPECT_EQ(fs->FrameLeft(c), 300);
  EXPECT_EQ(fs->FrameSize(b), 200);
  EXPECT_EQ(fs->FrameSize(El(u"other")), 0);
  fs->UpdateSize(a, 999, 150);
  EXPECT_EQ(fs->Sizes, (std::vector<int>{150, 150, 300}));
  // The last frame never changes, nor does a size of 0.
  fs->UpdateSize(c, 10, 10);
  fs->UpdateSize(b, 10, 0);
  EXPECT_EQ(fs->Sizes, (std::vector<int>{150, 150, 300}));
  fs->ParseSizes(u"", false);
  EXPECT_TRUE(fs->Rows.empty());
  EXPECT_FALSE(fs->IsRows);
  String many;
  for (int i = 0; i < 1000; ++i) many += u"10,";
  for (const String& text : {String(u"((,)),,("), String(u"\"a,b\",*,)"), many}) fs->ParseSizes(text, true);
  EXPECT_EQ(fs->Rows.size(), 1000u);
}

TEST_F(FormFrameTest, CommentsTakeNoSpaceAndAreSaved) {
  Lay(u"<p id=p style='margin:0;display:inline-block'>a<!-- x -->b</p>");
  EXPECT_EQ(El(u"p")->OuterRect.Width(), 16);
  EXPECT_NE(El(u"p")->OuterHTML().find(u"<!-- x -->"), String::npos) << StringToUTF8(El(u"p")->OuterHTML());
}

}  // namespace
}  // namespace ht::test
