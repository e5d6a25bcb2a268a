// Fuzz target of the text element: the bytes after the first five are
// UTF-16 code units (so NUL characters and lone surrogates arrive), set as
// the text of a paragraph through SetAndPrepareContent under the
// white-space value the first byte picks; the document is laid out, runs
// are split at offsets and positions from bytes 1 to 4, every position
// conversion is asked in and around the text, the node is written out,
// and the document is laid out again over the split runs.
#include <cstddef>
#include <cstdint>

#include "../tests/support/measure_canvas.h"
#include "htcanvas/startup.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htutils/startup.h"

using namespace ht;

namespace {
struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    HtCanvasStartup();
    HtmlDrawStartup();
  }
};

const char16_t* const kWhiteSpace[] = {u"normal", u"nowrap", u"pre", u"pre-wrap", u"pre-line"};

void AskPositions(TTextElement* T, int Len, float Offset) {
  for (int i = -2; i <= Len + 2; i += 1 + Len / 64) {
    (void)T->VisibleCharIndex(i);
    (void)T->CharIndex(i);
    (void)T->CharIndexFromVisible(i);
    (void)T->CharPoint(i, (i & 1) != 0);
    (void)T->CharBlock(i);
    (void)T->AbsoluteCharPosition(i);
    (void)T->TextWidth(T->Text(), i, 3);
  }
  for (int i = 0; i < T->LineBlocks->Count(); i += 1 + T->LineBlocks->Count() / 32) {
    THtLineBlock* b = T->LineBlocks->GetBlock(i);
    (void)T->NearestSpace(b->Left + Offset, b);
    (void)T->CharAtPoint(b->Left + Offset, b->Top + 1);
    (void)T->LineAt(b->Left + Offset, b->Top + 1);
  }
  (void)T->VisibleText();
  (void)T->GetInnerText();
  (void)T->GetOuterHTML();
  (void)T->Visible();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  if (Size < 5) return 0;
  const uint8_t flags = Data[0];
  String text;
  for (size_t i = 5; i + 1 < Size; i += 2) text += static_cast<Char>(Data[i] | (Data[i + 1] << 8));
  TOwned<THtDocument> doc(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
  String css = String(u"white-space:") + kWhiteSpace[flags % 5];
  if (flags & 0x08) css += u";letter-spacing:3px;word-spacing:-2px";
  if (flags & 0x10) css += u";text-transform:uppercase";
  if (flags & 0x20) css += u";tab-stops:40px";
  doc->Parse(u"<div>a<p id=p style='" + css + u"'>z</p><br><p>b</p></div>", heUTF16, 0);
  doc->CalcSize(1 + (flags >> 6) * 200, 300);
  TElement* p = nullptr;
  for (TElement* e = doc->NextElement(); e && !p; e = e->NextElement())
    if (!e->IsText() && e->GetAttribute(u"id") == u"p") p = e;
  auto* t = p ? ObjectAs<TTextElement>(p->GetChild(0)) : nullptr;
  if (!t) return 0;
  t->SetAndPrepareContent(text);
  doc->CalcSize(1 + (flags >> 6) * 200, 300);

  const int len = static_cast<int>(t->Text().size());
  const float offset = static_cast<float>(Data[1] | (Data[2] << 8)) / 16.0f;
  const int charPos = static_cast<int>(Data[3] | (Data[4] << 8)) - 8;
  AskPositions(t, len, offset);
  // Cut every run the way line breaking would, a bounded number of times.
  for (int i = 0, cuts = 0; i < t->LineBlocks->Count() && cuts < 256; ++i) {
    THtLineBlock* b = t->LineBlocks->GetBlock(i);
    if (t->SplitBlock(b, offset) != b) ++cuts;
    if (t->SplitBlockAtChar(b, charPos) != b) ++cuts;
  }
  AskPositions(t, len, offset);
  t->SetAndPrepareContent(t->FContent + text);
  doc->CalcSize(320, 300);
  AskPositions(t, static_cast<int>(t->Text().size()), offset);
  return 0;
}
