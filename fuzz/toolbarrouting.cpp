// Fuzz target of the toolbar panel: the bytes are a sequence of operations
// (adding items, clearing, showing floating or docked, hiding, rendering,
// clicks, enters and exits on the shown document's elements, fading moves
// with any point and scale, submenus opening) on a toolbar whose items'
// handlers may hide, clear or free their own panel or submenu, or raise.
// Nothing may crash, hang or read a freed item, panel or window.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tests/support/engine_startup.h"
#include "../tests/support/probe_canvas.h"
#include "editor/hteditcontext/hteditcontext.h"
#include "editor/hteditcore/hteditcore.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"

using namespace ht;

namespace {

struct TInput {
  const uint8_t* P;
  size_t N;
  uint8_t Byte() {
    if (!N) return 0;
    --N;
    return *P++;
  }
  int32_t Int() {
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return v;
  }
  float Float() {
    const int32_t i = Int();
    float f;
    std::memcpy(&f, &i, sizeof f);
    return f;
  }
};

struct TState;
TState* state = nullptr;

// What an item's handler does to its surroundings.
enum TAction : uint8_t { acNone, acHide, acClear, acFree, acRaise, acSubmenu, acHideSub, acCount };

class TFuzzItem : public THtEditContextItem {
  HT_CLASS(TFuzzItem, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  uint8_t Action = acNone;
  String Html;
  String Render() override {
    if (Id.empty()) Id = u"i" + IntToStr(static_cast<int>(reinterpret_cast<uintptr_t>(this) % 997));
    return Html.empty() ? u"<div id=\"" + Id + u"\" class=\"ecbutton down\">x</div><span>y</span>" : Html;
  }
  void Act(TElement* Sender);
  void OnClick(TElement* Sender, TMouseButton, TShiftState) override { Act(Sender); }
  void OnAnyClick(TElement* Sender, TMouseButton, TShiftState) override { Act(Sender); }
  void OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) override { Act(Sender); }
  void OnElementEnter(TElement*) override {}
};
HT_IMPLEMENT_CLASS(TFuzzItem, THtEditContextItemClassOf<TFuzzItem>, THtEditContextItem)
class TFuzzItem2 : public TFuzzItem {
  HT_CLASS(TFuzzItem2, THtEditContextItemClass)
 public:
  using TFuzzItem::TFuzzItem;
};
HT_IMPLEMENT_CLASS(TFuzzItem2, THtEditContextItemClassOf<TFuzzItem2>, TFuzzItem)

struct TState {
  TObject Editor;
  TOwned<TCustomForm> Form;
  TOwned<THtEditContextPanel> Panel;
};

void TFuzzItem::Act(TElement* Sender) {
  switch (Action) {
    case acHide: state->Panel ? state->Panel->Hide() : void(); break;
    case acClear: state->Panel ? state->Panel->Clear() : void(); break;
    case acFree: state->Panel.reset(); break;
    case acRaise: throw EHtmlEditorException(u"raised");
    case acSubmenu: ShowSubmenu(Sender, TFuzzItem2::StaticClass(), 200); break;
    case acHideSub: HideSubmenu(); break;
    default: break;
  }
}

// Every element of a panel's document, in order.
std::vector<TElement*> Elements(THtEditContextPanel* P) {
  std::vector<TElement*> r;
  if (THtDocument* d = P ? P->Document() : nullptr)
    for (TElement* e = d->NextElement(); e && r.size() < 64; e = e->NextElement()) r.push_back(e);
  return r;
}

// A panel to act on: the toolbar or the open submenu of one of its items.
THtEditContextPanel* Target(TInput& In) {
  THtEditContextPanel* p = state->Panel.get();
  if (!p || p->Count() == 0 || !(In.Byte() & 1)) return p;
  THtEditContextItem* item = p->GetItem(In.Byte() % p->Count());
  return item->Submenu() ? item->Submenu() : p;
}

void Step(TInput& In) {
  if (!state->Panel) state->Panel.reset(NewObject<THtEditContextPanel>(&state->Editor, nullptr));
  THtEditContextPanel* p = Target(In);
  switch (In.Byte() % 12) {
    case 0:
    case 1: {
      TFuzzItem* item = In.Byte() & 1 ? NewObject<TFuzzItem>(p) : NewObject<TFuzzItem2>(p);
      item->Action = In.Byte() % acCount;
      if (In.Byte() % 4 == 0) item->Html = u"<div id=\"" + item->Id + u"\"><b>broken";
      p->Add(item);
      break;
    }
    case 2: p->Clear(); break;
    case 3: p->Show(In.Int() % 4000, In.Int() % 4000); break;
    case 4: state->Panel->ShowOn(state->Form.get(), In.Byte() & 1 ? alBottom : alTop); break;
    case 5: p->Hide(); break;
    case 6: (void)p->Render(u"b {color: red}"); break;
    case 7:
    case 8: {
      std::vector<TElement*> es = Elements(p);
      if (es.empty()) break;
      TElement* e = es[In.Byte() % es.size()];
      const uint8_t how = In.Byte() % 3;
      if (how == 0)
        p->OnElementClick(e, mbLeft, {});
      else if (how == 1)
        p->OnElementEnter(e);
      else
        p->OnElementExit(e);
      break;
    }
    case 9: p->UpdateState(In.Int(), In.Int(), In.Float()); break;
    case 10: p->UpdateItemsState(); break;
    default:
      if (p->Count() > 0) {
        THtEditContextItem* item = p->GetItem(In.Byte() % p->Count());
        item->ShowSubmenuAt(TPoint{In.Int() % 3000, In.Int() % 3000}, TFuzzItem::StaticClass(), In.Byte());
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool started = [] {
    test::StartEngine();
    DefaultCanvasClass = test::TProbeCanvas::StaticClass();
    TScreen::SetDisplays({TRectD{0, 0, 1920, 1080}});
    return true;
  }();
  (void)started;
  TState s;
  state = &s;
  s.Form = MakeOwned<TCustomForm>();
  s.Form->SetSize(600, 400);
  TInput in{Data, Size};
  for (int steps = 0; in.N > 0 && steps < 200; ++steps) {
    try {
      Step(in);
    } catch (const EHtmlEditorException&) {
      // An item's own error reaches the caller; the panel stays usable.
    }
  }
  s.Panel.reset();
  s.Form.reset();
  HeadlessPlatform().Advance(1);  // retired windows go
  state = nullptr;
  return 0;
}
