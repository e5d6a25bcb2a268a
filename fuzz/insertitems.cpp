// Fuzz target of the insertion items: a page (the input's text before its
// first zero byte, or a generated one) in a headless editor; the bytes
// after it drive at most 10 steps of the link dialog (URLs, titles and
// targets with quotes, "<", "&", line breaks, U+0000, lone surrogates and
// long values), emoji clicks, the spelling toolbar (suggestions and words
// with markup characters) and the add-image dialog (file names and URLs),
// at random caret places. After each step the body's own HTML parses back
// to the same HTML, when the loaded page did and its tables hold only table
// parts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../tests/support/engine_startup.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "editorfuzz.h"
#include "framework/choicectrls.h"
#include "framework/headless.h"
#include "framework/inputstate.h"
#include "framework/stdctrls.h"
#include "framework/toolctrls.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

String Generated(uint8_t Kind) {
  String s = u"<html><body>";
  if (Kind & 1)
    for (int i = 0; i < 10; ++i) s += u"<p>line " + IntToStr(i) + u" <a href=\"x\">with <b>a link</b></a> words</p>";
  else
    s += u"<div><p>ab <img src=\"x.png\" width=\"8\" height=\"8\"> cd</p></div><table><tr><td>c</td></tr></table>";
  return s + u"</body></html>";
}

const char16_t* const kPieces[] = {u"a", u"\"", u"<", u">", u"&", u"'", u"\n", u"\r\n", u"\\", u")",
                                   u"http://", u"HTTPS://", u"C:\\p\\", u"/tmp/", u"file://", u" ",
                                   u"&amp;", u"</a>", u"\U0001D400", u"\u00A0"};

String Value(TInput& In) {
  String s;
  const int n = In.Next() % 8;
  for (int i = 0; i < n; ++i) {
    const uint8_t k = In.Next();
    if (k < 200)
      s += kPieces[k % std::size(kPieces)];
    else if (k < 230)
      s += static_cast<Char>(k < 215 ? 0 : 0xD800 + k);  // U+0000 or a lone surrogate
    else
      s += String(k == 255 ? 20000 : 300, u'x');
  }
  return s;
}

class TFuzzChecker : public IHtLiveSpellChecker {
 public:
  std::vector<String> Suggestions;
  bool CheckWord(const String&, const String&) override { return false; }
  std::vector<String> Suggest(const String&, const String&) override { return Suggestions; }
  bool Autocorrect(const String&, String&, const String&) override { return false; }
  void AddWord(const String&) override {}
};


template <class T>
T* Single(THtmlEditor* Ed, TOwned<THtEditContextPanel>& P) {
  P.reset(NewObject<THtEditContextPanel>(Ed, nullptr));
  P->Add(T::StaticClass());
  return static_cast<T*>(P->GetItem(0));
}

void Step(THtmlEditor* Ed, TInput& In, TFuzzChecker& Checker) {
  CaretAtRandomLine(Ed, In);
  if (In.Next() % 4 == 0) Ed->SelectWordAtCursor();
  TOwned<THtEditContextPanel> p;
  switch (In.Next() % 4) {
    case 0: {
      HeadlessPlatform().QueueInputQuery(std::vector<String>{Value(In), Value(In), Value(In)});
      Single<THtEditContextLink>(Ed, p)->OnClick(nullptr, mbLeft, {});
      break;
    }
    case 1: {
      auto* smiles = Single<THtEditContextSmiles>(Ed, p);
      p->Show(0, 0);
      smiles->OnClick(nullptr, mbLeft, {});
      if (THtEditContextPanel* sub = smiles->Submenu(); sub && sub->Document()) {
        const int want = In.Next() % 45;
        int n = 0;
        for (TElement* e = sub->Document()->NextElement(); e; e = e->NextElement())
          if (e->Tag() == u"img" && n++ == want) sub->OnElementClick(e, mbLeft, {});
      }
      break;
    }
    case 2: {
      Checker.Suggestions.clear();
      for (int n = In.Next() % 4; n > 0; --n) Checker.Suggestions.push_back(Value(In));
      Ed->ShowSpellToolbar(0, 0, 1.0f);
      if (THtEditContextPanel* bar = Ed->SpellToolbar; bar && bar->Count() > 0) {
        THtEditContextItem* item = bar->GetItem(In.Next() % bar->Count());
        if (bar->Document())
          for (TElement* e = bar->Document()->NextElement(); e; e = e->NextElement())
            if (e->HasAttribute(u"id") && e->GetAttribute(u"id") == item->Id) {
              bar->OnElementClick(e, mbLeft, {});
              break;
            }
      }
      break;
    }
    default: {
      const String file = Value(In), url = Value(In);
      const uint8_t how = In.Next();
      HeadlessPlatform().OnModal = [&](TCustomForm& F) {
        auto* f = ObjectAs<TAddImageForm>(&F);
        if (f) {
          f->FileNameEdit->SetText(file);
          f->UrlEdit->SetText(url);
          f->EmbedBox->SetIsChecked(how & 1);
          (how & 2 ? f->AlignBackground : how & 4 ? f->AlignLeft : f->AlignInline)->SetIsChecked(true);
          f->ElementCombo->SetItemIndex(how >> 5);
          f->WidthEdit->SetValue(how & 8 ? 30 : 0);
        }
        F.SetModalResult(how & 16 ? mrCancel : mrOk);
      };
      Single<THtEditContextAddImage>(Ed, p)->OnClick(nullptr, mbLeft, {});
      HeadlessPlatform().OnModal = nullptr;
    }
  }
}

// The body's HTML read back as the editor reads a page: into a document,
// whose reader keeps what the bare parser drops (a line break opening the
// body); a CR LF in text is the same line break as LF.
String ReadBack(String& Body) {
  for (size_t at; (at = Body.find(u"\r\n")) != String::npos;) Body.erase(at, 1);
  TOwned<THtDocument> again(NewObject<THtDocument>(test::TProbeCanvas::StaticClass(), false));
  again->Parse(TrimRight(u"<html><body>" + Body + u"</body></html>"), heUTF16, 0);
  String back = again->Body() ? again->Body()->InnerHTML() : String();
  for (size_t at; (at = back.find(u"\r\n")) != String::npos;) back.erase(at, 1);
  return back;
}

// Whether the loaded page reads back as it loaded: asked when a step first
// changes a body the reader can judge, so that a page no step changed, or
// one nested past the reader's depth, is not read back for nothing.
struct TLoaded {
  String Body;
  bool Tables;  // its tables held only their parts
  int RoundTrips = -1;
  bool Judged() {
    if (RoundTrips < 0) {
      String body = Body;
      const String back = Tables ? ReadBack(body) : String();
      RoundTrips = Tables && back == body;
    }
    return RoundTrips != 0;
  }
};

// The body's HTML parses back to itself, when the loaded page did. Last
// holds the body last found to: a step that left the body as it was (a
// dialog cancelled, a caret move) is not read back again.
void CheckRoundTrip(THtmlEditor* Ed, TLoaded& Loaded, String& Last) {
  String body = Ed->Doc()->Body()->InnerHTML();
  if (body == Last) return;
  CHECK(NoLoneSurrogate(body));
  if (!WithinReaderDepth(Ed->Doc()) || !Loaded.Judged()) return;
  Last = body;
  // The loaded page itself read back as it was to be judged.
  if (body == Loaded.Body) return;
  const String back = ReadBack(body);
  if (back != body) {
    // Where the two part, for the report.
    size_t i = 0;
    while (i < back.size() && i < body.size() && back[i] == body[i]) ++i;
    const size_t from = i > 200 ? i - 200 : 0;
    std::fprintf(stderr, "BODY: %s\nBACK: %s\n", StringToUTF8(body.substr(from, 400)).c_str(), StringToUTF8(back.substr(from, 400)).c_str());
  }
  CHECK(back == body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool started = [] {
    LoadFontConfiguration(HT_FONT_CONFIG);
    test::StartEngine();
    EditContextItemsStartup();
    DefaultCanvasClass = test::TProbeCanvas::StaticClass();
    THtFloatWindow::SetPagesKept(kPagesKept);
    THtEditContextPanel::SetDockedPagesKept(kPagesKept);
    return true;
  }();
  (void)started;
  InputState().Reset();
  DropQueuedAnswers();
  String html;
  TInput commands = SplitInput(Data, Size, Generated, html);
  auto checker = std::make_shared<TFuzzChecker>();
  HtLiveSpellChecker = checker;
  {
    TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
    THtmlEditor* ed = NewEditorOn(form.get());
    form->Show();
    ed->HTML()->SetText(html);
    // A page that reads back otherwise than it loaded (a second html
    // element in its body, text straight in a row) is no edit's doing.
    TLoaded loaded{ed->Doc()->Body()->InnerHTML(), TablePartsInPlace(ed->Doc())};
    String readBack;
    for (int steps = 0; commands.More() && steps < 10; ++steps) {
      try {
        Step(ed, commands, *checker);
      } catch (const Exception&) {
        // An unreadable file raises out of the add-image dialog.
      }
      CheckRoundTrip(ed, loaded, readBack);
    }
  }
  HtLiveSpellChecker.reset();
  InputState().Reset();
  return 0;
}
