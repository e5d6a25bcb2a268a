// Helpers of the run and flow tests: runs made by hand on the elements of
// a parsed document, whose few computed values the tests set themselves
// (display, position, white-space on the style; declarations such as float,
// width or text-indent through the inline style and the user-agent sheet).
#pragma once

#include <initializer_list>
#include <vector>

#include "htmlcss/elementstyle.h"
#include "htmlcss/styletestutil.h"
#include "htmldraw/htmldraw.h"
#include "support/engine.h"

namespace ht::test {

// The measuring surface's width of one character of 16 px text.
inline constexpr float kCharWidth = 8;

// An element whose intrinsic widths the test sets, standing in for a laid
// out block or inline-block box.
class TSizedElement : public TElement {
  HT_CLASS(TSizedElement, THtNodeClass)
 public:
  float MinW = 0, MaxW = 0;
  float MinContentWidth() override { return MinW; }
  float MaxContentWidth() override { return MaxW; }
};
inline auto TSizedElement::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TSizedElement> meta(u"TSizedElement", TElement::StaticClass());
  return &meta;
}
inline const TClass* TSizedElement::ClassType() const noexcept { return StaticClass(); }

class RunFixture : public EngineTest {
 protected:
  TOwned<THtDocument> doc;

  // Parses Html; every element becomes visible, and text elements with
  // content are not empty.
  void Build(const String& Html) {
    doc = BuildDocument(Html);
    for (TElement* e = doc.get(); e; e = e->NextElement()) {
      e->Flags.Include(efVisible);
      if (e->IsText()) static_cast<TTextElement*>(e)->Empty = e->Content().empty();
    }
    FindContainers();
  }
  // Containers follow the displays: call again after changing them.
  void FindContainers() {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement()) e->FindContainer();
  }
  // The element with the id attribute Id.
  TElement* El(StringView Id) {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->GetAttribute(u"id") == Id) return e;
    ADD_FAILURE() << "no element with that id";
    return nullptr;
  }
  TElement* Child(TElement* E, int I) { return E->GetChild(I); }
  // Cascades E alone with the user-agent sheet and Css as its inline style.
  void Declare(TElement* E, const String& Css) {
    E->SetAttribute(u"style", Css);
    TCSSWeightList wl;
    CascadeNode(E, {DefaultStyleSheet()}, wl);
  }
  // A run of E; a text element's run covers Count characters from Start.
  THtLineBlock* Run(TElement* E, int Start = 1, int Count = 1, THtTextRunFlags Extra = {}, int Line = 0) {
    THtLineBlock* r = E->LineBlocks->CreateBlock(E);
    r->Start = Start;
    r->Count = Count;
    r->Line = Line;
    if (E->IsText()) {
      r->Flags.Include(trfText);
      r->LogicalWidth = kCharWidth * static_cast<float>(Count);
    }
    r->Flags += Extra;
    return r;
  }
  // Resets Owner's flow and adds the runs; the results of AddBlock.
  std::vector<bool> Flow(TElement* Owner, std::initializer_list<THtLineBlock*> Runs) {
    TFlow* f = Owner->CreateSelfFlow();
    f->Reset();
    std::vector<bool> added;
    for (THtLineBlock* r : Runs) added.push_back(f->AddBlock(r));
    return added;
  }
};

}  // namespace ht::test
