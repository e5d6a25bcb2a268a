// Documents with form elements on the recording probe, hosted by a plain
// control inside a headless form (so that overlays take the focus and
// keys), with a recording script adapter for the events they fire.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/datetime.h"
#include "framework/framework.h"
#include "htmldraw/style/elementstyle.h"
#include "htutils/faststringlist.h"
#include "htmldraw/recording_adapter.h"
#include "support/engine.h"
#include "support/paint_probe.h"

namespace ht::test {

class FormTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    form = MakeOwned<TCustomForm>();
    form->SetSize(800, 600);
    host = NewObject<TControl>(form.get());
    host->SetBounds(0, 0, 800, 600);
    host->SetParent(form.get());
  }
  void TearDown() override {
    if (doc) doc->SetScriptAdapter(nullptr);
    doc.reset();
    form.reset();
  }
  // Parses Body on a hosted probe document (paged: one long page), not
  // laid out yet.
  void Build(const String& Body, bool Paged = false) {
    if (doc) doc->SetScriptAdapter(nullptr);
    doc.reset(NewObject<THtDocument>(TProbeCanvas::StaticClass(), false));
    doc->Control = Hosted ? host : nullptr;
    doc->Paged = Paged;
    doc->PageBottom = 100000;
    doc->SetScriptAdapter(&adapter);
    ProbeOf(doc.get())->LogStates = true;
    ProbeOf(doc.get())->LogControls = true;
    doc->Parse(u"<body style='margin:0'>" + Body + u"</body>", heUTF16, 0);
    for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags += TElementFlags{efCompletelyDrawn, efDrawn};
  }
  void Lay(const String& Body, bool Paged = false) {
    Build(Body, Paged);
    doc->CalcSize(800, 600);
    for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);
  }
  TElement* El(StringView Id) {
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->GetAttribute(u"id") == Id) return e;
    ADD_FAILURE() << "no element with id " << StringToUTF8(String(Id));
    return nullptr;
  }
  TInputElement* Input(StringView Id) { return ObjectAs<TInputElement>(El(Id)); }
  TSelectElement* Select(StringView Id) { return ObjectAs<TSelectElement>(El(Id)); }
  TTextAreaElement* Area(StringView Id) { return ObjectAs<TTextAreaElement>(El(Id)); }
  // Paints the document and returns the probe lines with those prefixes
  // (all lines for an empty list).
  std::string Drawn(std::initializer_list<const char*> Prefixes) {
    const std::string log = PaintDocument(doc.get());
    return Prefixes.size() ? ProbeLines(log, Prefixes) : log;
  }
  // A press and release at the middle of E's border box.
  void ClickAt(TElement* E) {
    const TRectF r = E->GetBoundingClientRect();
    const int x = static_cast<int>((r.Left + r.Right) / 2), y = static_cast<int>((r.Top + r.Bottom) / 2);
    doc->OnMouseDown(x, y, true, {ssLeft});
    if (doc) doc->OnMouseDown(x, y, false, {});
  }
  // Keys into the focused control; "\b" is Backspace.
  void Type(const String& Text) {
    for (char16_t c : Text) {
      if (c == u'\b')
        form->DispatchKeyDown(vkBack, 0, {});
      else
        form->DispatchKeyDown(0, c, {});
    }
  }

  // Without a host the document makes no overlays: its elements draw
  // their controls themselves.
  bool Hosted = true;
  TOwned<TCustomForm> form;
  TControl* host = nullptr;
  TOwned<THtDocument> doc;
  TRecordingAdapter adapter;
};

}  // namespace ht::test
