// Editing: (MathML, caret, operation) to (the equation's code, the caret,
// its width after the edit, which shows it was measured again).
#include <functional>

#include "math_fixture.h"

namespace ht::test {
namespace {

// The node at a path of child indexes ("" is the root, "1/0" child 0 of
// child 1).
TMathElement* At(TMathDocument* D, const std::string& Path) {
  // With an empty path the loop never runs and the document itself comes back, as it is the root
  // element. That is how a case puts the caret on "math".
  TMathElement* e = D;
  size_t i = 0;
  while (i < Path.size()) {
    size_t j = Path.find('/', i);
    // The last index has no slash after it, so it ends at the end of the string. i then becomes
    // size + 1, which stops the loop. For "1/0", i goes 0, 2, 4 and the steps are child 1, then
    // its child 0.
    if (j == std::string::npos) j = Path.size();
    // Each index must be a number and name an existing child, since the next step calls through
    // the result.
    e = e->GetElement(std::stoi(Path.substr(i, j - i)));
    i = j + 1;
  }
  return e;
}

// The caret as one string for comparison: "mi b 2" for a token with its text, "mrow 1" for an
// element without text, "nil" when there is no caret.
std::string CaretOf(TMathDocument* D) {
  TMathElement* e = D->Caret.Element;
  if (!e) return "nil";
  std::string s = e->Tag().empty() ? "#text" : StringToUTF8(e->Tag());
  if (e->Is<TMathTextElement>()) s += " " + StringToUTF8(e->Text());
  return s + " " + std::to_string(D->Caret.CharPos);
}

using Op = std::function<void(TMathDocument*)>;

// One edit and its full outcome. The caret and the code are checked together because an edit can
// get the markup right and still leave the caret in an element it has removed.
struct EditCase {
  const char* Name;
  const char16_t* MathML;
  const char* Caret;  // path of the caret element
  // Counts from 1: in a token of n characters, 1 is before the first and n + 1 after the last. In
  // other elements 1 is before the content and 2 after it.
  int CharPos;
  Op Edit;
  const char* Code;
  const char* After;  // caret, then the root's width
};

// The lambda keeps only the pointer, so S must outlive the table; the string literals passed here
// do.
Op Type(const char16_t* S) {
  return [S](TMathDocument* D) { D->AddString(S); };
}
// Goes to the caret element directly, not through the document, so this operation needs a caret to
// be set.
Op Insert(const char16_t* S) {
  return [S](TMathDocument* D) { D->Caret.Element->InsertMath(S, D->Caret.CharPos); };
}
Op Forward() {
  return [](TMathDocument* D) { D->DeleteCurrentChar(); };
}
Op Backward() {
  return [](TMathDocument* D) { D->DeletePreviousChar(); };
}
// The path is looked up when the edit runs, because no document exists yet while the table is
// being built. The target is independent of the caret, so a case can delete an element around the
// caret and see where it goes.
Op DeleteAt(const char* Path) {
  return [Path](TMathDocument* D) { D->DeleteElement(At(D, Path)); };
}
Op PlaceholderAt(const char* Path) {
  return [Path](TMathDocument* D) { D->ReplaceWithPlaceholder(At(D, Path)); };
}

// Two empty slots. In the empty row under a root it measures 43: a 26 px slot, 2 for the
// fraction's margins, then 15 for the root.
const char16_t* kFracTemplate = u"<math><mfrac><mrow/><mrow/></mfrac></math>";

// The widths can be traced by hand. An emptied script gives 35.72: 15 for the base, 18.72 (0.72 x
// 26) for the empty row and 2 for the margins.
TEST(MathEditing, Table) {
  const EditCase cases[] = {
      {"fraction into an empty row", u"<math><msqrt><mrow/></msqrt></math>", "0/0", 1, Insert(kFracTemplate),
       "<math><msqrt><mrow><mfrac><mrow/><mrow/></mfrac></mrow></msqrt></math>", "mrow 1 w=43"},
      {"serialised empty rows", u"<math><msqrt><mrow/></msqrt></math>", "0/0", 1,
       Insert(u"<math><mfrac><mrow></mrow><mrow></mrow></mfrac></math>"),
       "<math><msqrt><mrow><mfrac><mrow/><mrow/></mfrac></mrow></msqrt></math>", "mrow 1 w=43"},
      {"two children are wrapped in a row that the empty row takes over", u"<math><msqrt><mrow/></msqrt></math>",
       "0/0", 1, Insert(u"<math><mi>a</mi><mi>b</mi></math>"),
       "<math><msqrt><mrow><mi>a</mi><mi>b</mi></mrow></msqrt></math>", "mi b 2 w=45"},
      {"fragment after a token", u"<math><mi>x</mi></math>", "0", 2,
       Insert(u"<math><msqrt><mrow/></msqrt></math>"), "<math><mi>x</mi><msqrt><mrow/></msqrt></math>",
       "mrow 1 w=56"},
      {"fragment before a stop", u"<math><mi>x</mi><msqrt><mi>y</mi></msqrt></math>", "1", 1,
       Insert(u"<math><mn>2</mn></math>"), "<math><mi>x</mi><msqrt><mn>2</mn><mi>y</mi></msqrt></math>",
       "mi y 1 w=60"},
      {"no place for the fragment", u"<math><msubsup><mi>x</mi><mi>a</mi><mi>b</mi></msubsup></math>", "0/1", 1,
       Insert(kFracTemplate), "<math><msubsup><mi>x</mi><mi>a</mi><mi>b</mi></msubsup></math>", "mi a 1 w=28.5"},
      {"plain text is typed", u"<math><mrow/></math>", "0", 1, Insert(u"q"), "<math><mrow><mi>q</mi></mrow></math>",
       "mi q 2 w=15"},
      {"typing before a token of a row", u"<math><mi>x</mi></math>", "0", 1, Type(u"a"),
       "<math><mi>a</mi><mi>x</mi></math>", "mi a 2 w=30"},
      {"typing inside a token", u"<math><mi>xy</mi></math>", "0", 2, Type(u"q"), "<math><mi>xqy</mi></math>",
       "mi xqy 3 w=41"},
      {"typing into an empty row", u"<math><msqrt><mrow/></msqrt></math>", "0/0", 1, Type(u"a"),
       "<math><msqrt><mrow><mi>a</mi></mrow></msqrt></math>", "mi a 2 w=30"},
      {"typing into an empty equation", u"<math/>", "", 1, Type(u"a"), "<math><mi>a</mi></math>", "mi a 2 w=15"},
      {"typing before pre-scripts", u"<math><mmultiscripts><mi>x</mi><mi>a</mi><mi>b</mi></mmultiscripts></math>",
       "0", 1, Type(u"k"),
       "<math><mi>k</mi><mmultiscripts><mi>x</mi><mi>a</mi><mi>b</mi></mmultiscripts></math>", "mi k 2 w=43.5"},
      {"backspace empties a script", u"<math><msup><mi>x</mi><mi>y</mi></msup></math>", "0/1", 2, Backward(),
       "<math><msup><mi>x</mi><mrow/></msup></math>", "mrow 1 w=35.72"},
      {"delete empties a script", u"<math><msup><mi>x</mi><mi>y</mi></msup></math>", "0/1", 1, Forward(),
       "<math><msup><mi>x</mi><mrow/></msup></math>", "mrow 1 w=35.72"},
      {"backspace empties a token of a row", u"<math><mi>x</mi><mi>y</mi></math>", "1", 2, Backward(),
       "<math><mi>x</mi></math>", "mi x 2 w=15"},
      {"backspace inside a token", u"<math><mi>xyz</mi></math>", "0", 3, Backward(), "<math><mi>xz</mi></math>",
       "mi xz 2 w=28"},
      {"backspace at a token's start after a token", u"<math><mi>xy</mi><mi>z</mi></math>", "1", 1, Backward(),
       "<math><mi>x</mi><mi>z</mi></math>", "mi z 1 w=30"},
      {"delete at a token's end", u"<math><mi>xy</mi><mi>zw</mi></math>", "0", 3, Forward(),
       "<math><mi>xy</mi><mi>w</mi></math>", "mi xy 3 w=43"},
      {"delete before a stop of a row", u"<math><mi>x</mi><msqrt><mi>y</mi></msqrt></math>", "", 1,
       Forward(), "<math><mi>x</mi><msqrt><mi>y</mi></msqrt></math>", "math 1 w=45"},
      {"backspace after the last element of a row", u"<math><mi>x</mi><msqrt><mi>y</mi></msqrt></math>", "", 2,
       Backward(), "<math><mi>x</mi></math>", "mi x 2 w=15"},
      {"backspace before a root deletes what stands before it", u"<math><mi>x</mi><msqrt><mi>y</mi></msqrt></math>",
       "1", 1, Backward(), "<math><msqrt><mi>y</mi></msqrt></math>", "msqrt 1 w=30"},
      {"the caret leaves a deleted element", u"<math><mi>x</mi><mfrac><mi>a</mi><mi>b</mi></mfrac><mi>y</mi></math>",
       "1/0", 1, DeleteAt("1"), "<math><mi>x</mi><mi>y</mi></math>", "mi y 1 w=30"},
      {"the caret leaves backwards at the end", u"<math><mi>x</mi><mfrac><mi>a</mi><mi>b</mi></mfrac></math>",
       "1/1", 2, DeleteAt("1"), "<math><mi>x</mi></math>", "mi x 2 w=15"},
      {"a row is no placeholder", u"<math><mrow><mi>x</mi></mrow></math>", "0/0", 1, PlaceholderAt("0"),
       "<math><mrow><mi>x</mi></mrow></math>", "mi x 1 w=15"},
      {"a placeholder takes the caret", u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>", "0/1", 2,
       PlaceholderAt("0/1"), "<math><mfrac><mi>a</mi><mrow/></mfrac></math>", "mrow 1 w=28"},
  };
  for (const EditCase& c : cases) {
    TOwned<TMathDocument> d = MeasuredMath(c.MathML);
    d->SetCurrent(At(d.get(), c.Caret));
    // Set after SetCurrent, so the edit starts from the position in the table whatever SetCurrent
    // leaves there.
    d->Caret.CharPos = c.CharPos;
    c.Edit(d.get());
    EXPECT_EQ(StringToUTF8(d->Code()), c.Code) << c.Name;
    // Nothing here calls Calc after the edit, so a correct width shows that the edit measured the
    // tree again. Typing q into "xy" must move it from 28 to 41, which is 3 x 13 + 2.
    EXPECT_EQ(CaretOf(d.get()) + " w=" + Num(d->OuterRect.Width()), c.After) << c.Name;
  }
}

// A new document has no caret, and typing and both deletions must then leave the code as it was.
TEST(MathEditing, NoCaretNoEdit) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mi>x</mi></math>");
  d->AddString(u"a");
  d->DeleteCurrentChar();
  d->DeletePreviousChar();
  EXPECT_EQ(StringToUTF8(d->Code()), "<math><mi>x</mi></math>");
}

TEST(MathEditing, FirstEditStoresTheNormalisedText) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mi>a\nb\n  </mi></math>");
  TMathElement* t = d->GetElement(0);
  // The line break between the letters counts as one space and the white space at the end is
  // dropped, leaving "a b", 3 x 13 = 39 wide.
  EXPECT_EQ(t->CharCount(), 3);
  EXPECT_EQ(Num(t->InnerWidth), "39");
  d->SetCurrent(t);
  // Position 4 is behind the third character of the normalised text, not of the longer source
  // text.
  d->Caret.CharPos = 4;
  d->AddString(u"c");
  EXPECT_EQ(StringToUTF8(d->Code()), "<math><mi>a bc</mi></math>");
}

}  // namespace
}  // namespace ht::test
