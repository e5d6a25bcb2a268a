// Layout after an edit: only the nodes on the way from the root down to
// the edited one measure again, and the equation lays out exactly as the
// edited equation read anew does.
#include <functional>

#include "math_fixture.h"

namespace ht::test {
namespace {

// Fractions, roots, scripts, fences, a table, under and over scripts and
// prescripts: each parent that sizes and places its children its own way.
const char16_t* const kEquations[] = {
    u"<math><mi>x</mi><mo>=</mo><mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mn>2</mn></mfrac></math>",
    u"<math><msqrt><mi>x</mi><mo>+</mo><mn>1</mn></msqrt><mroot><mi>y</mi><mn>3</mn></mroot></math>",
    u"<math><msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup><mo>+</mo><msup><mi>e</mi><mrow><mi>k</mi>"
    u"<mi>t</mi></mrow></msup><msub><mi>a</mi><mn>0</mn></msub></math>",
    u"<math><mfenced><mtable><mtr><mtd><mn>1</mn></mtd><mtd><mi>ab</mi></mtd></mtr><mtr><mtd><mn>22</mn></mtd>"
    u"<mtd><mrow/></mtd></mtr></mtable></mfenced></math>",
    u"<math><munderover><mo>&#x2211;</mo><mrow><mi>i</mi><mo>=</mo><mn>0</mn></mrow><mi>n</mi></munderover>"
    u"<mover><mi>v</mi><mo>&#x2192;</mo></mover><munder><mi>lim</mi><mi>h</mi></munder></math>",
    u"<math><mmultiscripts><mi>F</mi><mn>1</mn><mn>2</mn><mprescripts/><mn>3</mn><mn>4</mn></mmultiscripts>"
    u"<mfrac bevelled='true'><mi>p</mi><mi>q</mi></mfrac></math>",
};

using Edit = std::function<void(TMathDocument*)>;

std::string NodeLine(TMathElement* E, int Level) {
  std::string s(static_cast<size_t>(Level) * 2, ' ');
  s += StringToUTF8(E->Tag()) + " " + MathRect(E->OuterRect) + " " + Num(E->InnerWidth) + "x" + Num(E->InnerHeight) +
       " a=" + Num(E->Ascent) + " c=" + Num(E->Center) + (E->VAlign != vaBaseLine ? " mid" : "");
  return s + "\n";
}

// The dumps of Edited and of Anew (the same equation read anew), over the
// nodes the layout of Anew measured: a child past the slots its parent
// lays out (a third child of a fraction) is never measured, and keeps
// whatever it had.
void MeasuredDumps(TMathElement* Edited, TMathElement* Anew, int Level, std::string& A, std::string& B) {
  if (!Anew->FFont) return;
  A += NodeLine(Edited, Level);
  B += NodeLine(Anew, Level);
  for (int i = 0; i < Anew->Count() && i < Edited->Count(); ++i) {
    TMathElement* a = Edited->GetElement(i);
    TMathElement* b = Anew->GetElement(i);
    if (a && b) MeasuredDumps(a, b, Level + 1, A, B);
  }
}

// Edited laid out as the equation it holds, read anew.
void ExpectLaidOutAsAnew(TMathDocument* Edited, const std::string& What) {
  TOwned<TMathDocument> anew = MeasuredMath(Edited->Code());
  std::string a, b;
  MeasuredDumps(Edited, anew.get(), 0, a, b);
  EXPECT_EQ(a, b) << What;
}

TEST(MathRelayout, EveryEditAtEveryCaretPlaceLaysOutAsTheEquationReadAnew) {
  const struct {
    const char* Name;
    Edit Apply;
  } edits[] = {
      {"type", [](TMathDocument* D) { D->AddString(u"w"); }},
      {"type a wide token", [](TMathDocument* D) { D->AddString(u"WWWWWWWW"); }},
      {"backspace", [](TMathDocument* D) { D->DeletePreviousChar(); }},
      {"delete", [](TMathDocument* D) { D->DeleteCurrentChar(); }},
      {"insert a fraction",
       [](TMathDocument* D) {
         D->Caret.Element->InsertMath(u"<mfrac><mrow/><mn>7</mn></mfrac>", D->Caret.CharPos);
       }},
  };
  for (const char16_t* math : kEquations) {
    TOwned<TMathDocument> probe = MeasuredMath(math);
    probe->CaretEnd();
    const int places = probe->AbsoluteCaretPosition();
    for (const auto& edit : edits)
      for (int at = 1; at <= places; ++at) {
        TOwned<TMathDocument> d = MeasuredMath(math);
        d->SetAbsoluteCaretPosition(at);
        if (!d->Caret.Element) continue;
        const std::string what = std::string(edit.Name) + " at " + std::to_string(at) + " in " + StringToUTF8(math);
        edit.Apply(d.get());
        ExpectLaidOutAsAnew(d.get(), what);
        // A second edit builds on what the first one kept.
        edit.Apply(d.get());
        ExpectLaidOutAsAnew(d.get(), "twice " + what);
      }
  }
}

// A row of Tokens tokens, with a fraction every tenth one.
String LongEquation(int Tokens) {
  String s = u"<math>";
  for (int i = 0; i < Tokens; ++i)
    s += i % 10 == 9 ? u"<mfrac><mi>a</mi><mn>" + IntToStr(i) + u"</mn></mfrac>" : u"<mi>x</mi><mo>+</mo>";
  return s + u"</math>";
}

TEST(MathRelayout, AKeystrokeMeasuresTheNodesAroundTheCaretNotTheEquation) {
  for (int tokens : {20, 200, 2000}) {
    TOwned<TMathDocument> d = TMathDocument::FromXML(LongEquation(tokens));
    int64_t before = MathNodesMeasured;
    d->Calc(TProbeCanvas::StaticClass());
    const int64_t whole = MathNodesMeasured - before;
    d->CaretEnd();
    d->SetAbsoluteCaretPosition(d->AbsoluteCaretPosition() / 2);
    before = MathNodesMeasured;
    d->AddString(u"y");
    d->DeletePreviousChar();
    const int64_t keys = MathNodesMeasured - before;
    // The token typed in (or the new one) and the nodes above it, at most
    // a fraction and the root: a few nodes per key, whatever the length.
    EXPECT_LE(keys, 8) << tokens;
    EXPECT_GE(whole, tokens) << tokens;
  }
}

TEST(MathRelayout, AWholeLayoutMeasuresAgainWhatChangedWithoutNotice) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mi>x</mi><mo>+</mo><mi>y</mi></math>");
  auto* y = static_cast<TMathTextElement*>(d->GetElement(2));
  y->SetValue(u"yyyyyy");
  d->Calc(TProbeCanvas::StaticClass());
  ExpectLaidOutAsAnew(d.get(), "changed without notice");
}

}  // namespace
}  // namespace ht::test
