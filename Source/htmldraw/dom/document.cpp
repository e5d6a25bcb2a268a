// THtDocument: construction, destruction, parsing and the skeleton of the
// tree, elements made by the document, and its small state setters.
#include "htmldraw/dom/document.h"

#include <exception>
#include <random>
#include <utility>
#include <vector>

#include "base/exceptions.h"
#include "htcanvas/attributes.h"
#include "htcanvas/fontcollection.h"
#include "htcanvas/metacanvas.h"
#include "htmlani/animators.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/customfonts.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htmlpars/nodepoolpages.h"
#include "htmlpars/elementclasses.h"
#include "htmlpars/parser.h"
#include "htmldraw/dom/animationthread.h"
#include "htmldraw/io/localfiles.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htmldraw/style/selfstyles.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/faststringlist.h"
#include "htutils/strutils.h"
#include "htutils/urlutils.h"
#include "base/stream.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtDocument, THtNodeClassOf<THtDocument>, TElement)

namespace {

constexpr char16_t SNoCanvasClass[] = u"No canvas class provided to HTML document";
constexpr char16_t SParseOnce[] = u"THtDOcument.Parse should be called only once";
constexpr char16_t SCanvasWhileLoading[] = u"Cannot change canvas class while loading images";

// "F" and 20 random hexadecimal digits: a family name no document uses.
String GeneratedFontName() {
  static std::mt19937_64 rng{std::random_device{}()};
  static const char16_t* hex = u"0123456789ABCDEF";
  String s = u"F";
  for (int i = 0; i < 20; ++i) s += hex[rng() & 15];
  return s;
}

bool IsOneOf(const String& S, std::initializer_list<StringView> Set) {
  for (StringView v : Set)
    if (S == v) return true;
  return false;
}

// A document read with an XHTML DOCTYPE keeps the case of names (the last
// DOCTYPE decides, as Parse reads them); what is put back into its tree
// is read by the same rule.
bool DocumentKeepsCase(THtmlNode* Root) {
  auto* d = ObjectAs<THtDocument>(Root);
  TStringList* items = d ? d->ProcessingInstructins() : nullptr;
  bool keeps = false;
  for (int i = 0; items && i < items->Count(); ++i) {
    const String item = UpperCase(items->Get(i));
    if (item.starts_with(u"<!DOCTYPE")) keeps = item.starts_with(u"<!DOCTYPE X");
  }
  return keeps;
}

// Set before any document exists and never again: documents are made on
// more than one thread.
[[maybe_unused]] const bool kKeepsCaseAnswered = (THtmlParser::RootKeepsCase = &DocumentKeepsCase, true);

// Comments, blanks and an XML prolog ("<?xml ...?>", kept as a child of
// the document) before the DOCTYPE are passed over, so that the DOCTYPE
// still decides the mode. True with the first other item current.
bool ParsePrologue(THtDocument* D, THtmlParser& HP) {
  bool have = HP.NextItem();
  for (; have; have = HP.NextItem()) {
    if (HP.TagType == htDirective) {
      const THtNodeClass* cls = D->GetElementClass(u"?", D);
      if (auto* pi = cls ? dynamic_cast<THtmlNode*>(D->CreateChild(cls)) : nullptr) {
        pi->SetTag(u"?");
        pi->TagType = htDirective;
        pi->FContent = HP.Value;
      }
    } else if (HP.TagType != htComment &&
               !((HP.TagType == htSpace || HP.TagType == htString) && HP.Tag.empty() && IsBlank(HP.Value))) {
      break;
    }
  }
  return have;
}

}  // namespace

// --- construction ----------------------------------------------------------------------

THtDocument::THtDocument(const THtCanvasClass* ACanvasClass, bool AThreaded) {
  FitZoom = 1.0f;
  FDPI = 96;
  PrintDPI = 96;
  Active = SharedStyles = EnableResize = true;
  ElementClasses();
  Document = this;
  FCanvasClass = ACanvasClass ? ACanvasClass : DefaultCanvasClass;
  if (!FCanvasClass) throw Exception(SNoCanvasClass);
  FontCollection = AThreaded ? FCanvasClass->CreateFontCollection() : FCanvasClass->SharedFontCollection();
  // A class without a shared collection still needs one for its surfaces.
  if (!FontCollection) FontCollection = FCanvasClass->CreateFontCollection();
}

THtDocument::~THtDocument() = default;

void THtDocument::AfterConstruction() {
  TElement::AfterConstruction();
  WeightList = new TCSSWeightList(16);
  BeforeWeightList = new TCSSWeightList();
  AfterWeightList = new TCSSWeightList();
  Selection = NewObject<TDocSelection>(this);
  FDefaultTextColor = 0xFF000000;
  EnableAnimations = true;
  Encoding = heUTF16;
  MaxNonBreakPart = 10;
  Event = NewObject<THtMouseEvent>();
  if (FStyle) FStyle->fDisplay = dsBlock;
  DefaultFontSize = 16;
  FDefaultTextAlign = thStart;

  Styles = new TCSSStyleSheet();
  // The pseudo-class map exists from the start, knowing the pseudo-classes
  // the user-agent sheet uses, so the cascade asks it for them.
  if (Styles->Main && !Styles->Main->PseudoMap) {
    Styles->Main->PseudoMap = new TCSSStyleMap(true);
    TCSSStyleSheet* ua = DefaultStyleSheet();
    if (ua && ua->Main && ua->Main->PseudoMap) Styles->Main->PseudoMap->AllPseudo = ua->Main->PseudoMap->AllPseudo;
  }
  if (IHtGlobal* g = HtGlobalIfExists()) g->AssignStyleSheet(Styles);
  // Imported sheets are read where their @import stands, so their rules
  // come before those of the sheet that imports them, and so are the sheets
  // they import in turn (documentation themes chain three or four).
  Styles->OnImport = [this](const String& Url) { return GetURL(Url, nullptr); };

  StyleLock = new TCriticalSection();
  EventLock = new TCriticalSection();
  Surface = FCanvasClass->Create();
  Surface->SetFontCollection(FontCollection);
  NeedRecalc = true;
  BodyElement = this;
  Opacity = 1.0f;
  DoubleBuffered = FCanvasClass->GetFlags().Contains(hcfNeedBuffer);
  FVisible = true;
  ShowImages = true;
  Media = cmScreen;

  FindContainer();
  HighlightTextColor = 0xFFFFEF80;
  QuirksModeFlag = true;
  DefaultBackgroundColor = 0x00FFFFFF;
  FDefaultFontName = u"Times New Roman";
  FDocumentClasses = new THtStringList(31);
}

void THtDocument::BeforeDestruction() {
  FDestroying = true;
  // Destroy steps do not raise; one that does (a host's script adapter, a
  // surface) must not leave the elements to the destructor, which frees
  // them after the document is partly gone while they still read it. Each
  // step that can raise is guarded, every step runs, the tree is freed,
  // and the first failure goes on from the end.
  std::exception_ptr failure;
  auto guarded = [&failure](auto&& Step) {
    try {
      Step();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  // Not under AnimationLock: the ticker holds its own lock while it steps
  // a document, and waits for nothing of ours.
  guarded([this] {
    if (SubscribedtoAnimation) GetAnimationThread()->UnregisterDoc(this);
  });
  guarded([this] {
    if (IHtGlobal* g = HtGlobalIfExists()) g->UnsubscribeLoads(this);
  });
  delete std::exchange(Styles, nullptr);
  delete std::exchange(StyleLock, nullptr);
  delete std::exchange(EventLock, nullptr);
  guarded([this] { FreeAndNil(Surface); });
  delete std::exchange(Animations, nullptr);
  for (TAbstractAnimation* a : FEndedAnimations) delete a;
  FEndedAnimations.clear();
  delete std::exchange(AnimationLock, nullptr);
  delete std::exchange(Images, nullptr);
  guarded([this] { FreeAndNil(B); });
  guarded([this] { FreeAndNil(RootFlow); });
  guarded([this] { FreeAndNil(PageFlow); });
  guarded([this] { FreeAndNil(RunningFlow); });
  delete std::exchange(RunningElements, nullptr);
  delete std::exchange(FootNotes, nullptr);
  delete std::exchange(FormValues, nullptr);
  guarded([this] { FreeAndNil(Event); });
  if (OwnsScriptAdapter) guarded([this] { FreeObject(FScriptAdapter); });
  FScriptAdapter = nullptr;
  guarded([this] { FreeAndNil(Selection); });
  delete std::exchange(FProcessingInstructins, nullptr);
  delete std::exchange(WeightList, nullptr);
  delete std::exchange(BeforeWeightList, nullptr);
  delete std::exchange(AfterWeightList, nullptr);
  if (FontCollection && FontCollection != FCanvasClass->SharedFontCollection())
    guarded([this] { FreeObject(FontCollection); });
  FontCollection = nullptr;
  delete std::exchange(FDocumentClasses, nullptr);
  // The tree last: its elements find the document destroying and its
  // members gone, and call nothing back.
  guarded([this] { TElement::BeforeDestruction(); });
  if (failure) std::rethrow_exception(failure);
}

// --- node answers -------------------------------------------------------------------------

const THtNodeClass* THtDocument::GetElementClass(StringView ATag, THtNode*) {
  return ElementClasses()->GetElementClass(ATag);
}

void THtDocument::FindContainer() {
  Container = this;
  CalcFontSize();
}

void THtDocument::ResetStyle() {
  if (!FStyle) return;
  FStyle->Reset();
  if (DefaultFontSize != 0) FStyle->IntFontSize = DefaultFontSize;
}

int THtDocument::DocOffsetX() const { return static_cast<int>(std::nearbyint(FDocOffsetX)); }
int THtDocument::DocOffsetY() const { return static_cast<int>(std::nearbyint(FDocOffsetY)); }
int THtDocument::GetScrollLeft() { return -DocOffsetX(); }
int THtDocument::GetScrollTop() { return -DocOffsetY(); }
void THtDocument::SetScrollLeft(int Value) {
  FDocOffsetX = static_cast<float>(-Value);
  Repaint();
}
void THtDocument::SetScrollTop(int Value) {
  FDocOffsetY = static_cast<float>(-Value);
  Repaint();
}

// --- parsing ---------------------------------------------------------------------------------

void THtDocument::Parse(const String& HTML, THtmlEncoding AEncoding, int ACodePage) {
  if (FParsed || Count() > 0) throw EHtmlParserException(SParseOnce);
  FParsed = true;
  if (DefaultFontSize != 0 && FStyle && OwnsStyle()) FStyle->IntFontSize = DefaultFontSize;
  Selection->Clear();
  if (FNodes) FNodes->Clear();
  Scene.Canvas = nullptr;
  IndexCounter = 1;
  Index = 0;
  NeedRecalc = true;
  {
    TLargePagesForPool largePages;
    TNodePoolScope pool;
    // HTML lives through the parse: it is read in place, not copied.
    THtmlParser hp(HTML, false, true);
    Painting = true;
    QuirksModeFlag = FQuirksModeSelector != qmDocType;
    try {
      hp.Encoding = AEncoding;
      hp.Codepage = static_cast<unsigned>(ACodePage);
      hp.Root = this;
      hp.GlobalRoot = this;
      hp.SetCaseSensitive(false);
      bool have = ParsePrologue(this, hp);
      while (have && hp.TagType == htCustom) {
        if (!FProcessingInstructins) FProcessingInstructins = new TStringList();
        FProcessingInstructins->Add(u"<!" + hp.Value + u">");
        if (UpperCase(hp.Value).starts_with(u"DOCTYPE")) {
          QuirksModeFlag = false;
          hp.SetCaseSensitive(UpperCase(hp.Value).starts_with(u"DOCTYPE X"));
        }
        have = hp.NextItem();
        if (have && (hp.TagType == htSpace || hp.TagType == htString) && hp.Tag.empty() && IsBlank(hp.Value))
          have = hp.NextItem();
      }
      if (have) {
        hp.RepeatCurrent = true;
        InternalParse(&hp);
      }
      Encoding = hp.Encoding;
      Codepage = static_cast<int>(hp.Codepage);
    } catch (...) {
      Painting = false;
      throw;
    }
    Painting = false;
  }
  NormalizeSkeleton();
  if (QuirksMode() && TablesStyleSheet) Styles->Assign(TablesStyleSheet);
  if (Styles->CustomFonts) LoadCustomFonts();
  TCSSExtension::AddExtensions(FDocumentClasses, Styles);
  CalcStyle(Styles);
  if (SelfFlow) FreeAndNil(SelfFlow);
  CreateSelfFlow();
  if (FScriptAdapter) FScriptAdapter->Compile();
}

namespace {

// Text and elements before the body at the document's own level (beside
// the head) belong to the body, as a browser's implied body takes them; left
// outside it they were neither shown nor editable, and the document's
// markup read back as a different tree. What stands before the body goes
// in front of its content, what follows it (after a closed body) to its
// end, in their order; head content, comments and blank text stay.
// True when something moved.
bool MoveStrayContentInto(THtNode* Doc, TElement* Body) {
  THtNode* level = Body->FParent;
  if (level != Doc && !(level && level->FParent == Doc && level->FTag == u"html")) return false;
  auto isBodyContent = [](THtNode* n) {
    if (n->FTag.empty()) return !IsBlank(n->FContent);
    return !IsOneOf(n->FTag, {u"!", u"?", u"head", u"html", u"body", u"title", u"base", u"basefont", u"bgsound",
                              u"link", u"meta", u"script", u"style", u"noscript", u"report-objects"});
  };
  std::vector<THtNode*> kept, before, after;
  bool pastBody = false;
  for (THtNode* n : *level->FNodes) {
    if (n == Body) pastBody = true;
    (n != Body && isBodyContent(n) ? (pastBody ? after : before) : kept).push_back(n);
  }
  if (before.empty() && after.empty()) return false;
  level->FNodes->Assign(kept.data(), static_cast<int>(kept.size()));
  THtNodeList* to = Body->GetNodes();
  std::vector<THtNode*> all = before;
  for (THtNode* n : *to) all.push_back(n);
  all.insert(all.end(), after.begin(), after.end());
  to->Assign(all.data(), static_cast<int>(all.size()));
  for (THtNode* n : before) n->SetParent(Body);
  for (THtNode* n : after) n->SetParent(Body);
  return true;
}

}  // namespace

void THtDocument::NormalizeSkeleton() {
  // The title: the first "title" element anywhere.
  for (THtNode* n = NextNode(); n; n = n->NextNode())
    if (n->FTag == u"title") {
      FTitle = static_cast<TElement*>(n)->InnerText();
      break;
    }
  // One element child "html": the document takes its place. Comments and
  // processing instructions beside it (an XHTML page's "<?xml ...?>", a
  // "saved from" comment) are no elements: counted, they kept the html
  // element as a child, and the document became a second body around it.
  auto isElement = [](THtNode* c) { return !IsOneOf(c->FTag, {u"", u"!", u"?"}); };
  THtNode* only = nullptr;
  int tagged = 0;
  for (int i = 0; i < Count(); ++i)
    if (THtNode* c = FNodes->GetNode(i); isElement(c)) {
      ++tagged;
      only = c;
    }
  if (tagged == 1 && only->FTag == u"html") {
    CopyAttributesFrom(only);
    // The copy sets the attributes as they are: the class list the
    // selectors match against follows the class attribute here.
    if (HasAttribute(u"class")) ParseAttribute(u"class", GetAttribute(u"class"));
    SetTag(u"html");
    static_cast<THtmlNode*>(only)->MoveChildrentoParent(true);
    DeleteChild(only);
  }
  if (FTag == u"body")
    BodyElement = this;
  else {
    BodyElement = static_cast<TElement*>(NodebyName(u"body"));
    if (!BodyElement) BodyElement = static_cast<TElement*>(NodebyName(u"html/body"));
  }
  if (BodyElement && BodyElement != this && MoveStrayContentInto(this, BodyElement)) RecalcIndexes();
  // Content beside a body child: the document is no html element with a
  // body but a body holding one (a document that is its own body keeps it).
  if (BodyElement && BodyElement != this) {
    int content = 0;
    for (int i = 0; i < Count(); ++i)
      if (!IsOneOf(FNodes->GetNode(i)->FTag, {u"", u"!", u"?", u"head", u"style", u"meta", u"report-objects", u"script"}))
        ++content;
    if (content >= 2) BodyElement = nullptr;
  }
  if (!BodyElement) {
    // A head among loose content: the document is an html element whose
    // body is implied, not a body holding the head.
    if (FTag.empty() && NodebyName(u"head")) SetTag(u"html");
    if (!FTag.empty()) {
      TElement* body = CreateElement(u"body");
      Add(body);
      BodyElement = body;
      for (int i = Count() - 1; i >= 0; --i) {
        auto* c = static_cast<TElement*>(FNodes->GetNode(i));
        if (c == body || IsOneOf(c->FTag, {u"head", u"style", u"script", u"meta", u"link"})) continue;
        // As first child, so the children keep their order; the list
        // shrinks above the next index only.
        body->InsertAfter(nullptr, c);
      }
      RecalcIndexes();
    } else {
      SetTag(u"body");
      BodyElement = this;
    }
  } else if (FTag.empty() && !NodebyName(u"html")) {
    SetTag(u"html");
  }
  if (FTag.empty()) SetTag(u"html");
}

void THtDocument::LoadCustomFonts() {
  const bool service = static_cast<bool>(THtCanvas::FontService());
  IHtGlobal* global = HtGlobalIfExists();
  int pos = 0;
  while (TObject* o = Styles->CustomFonts->Next(pos)) {
    auto* f = static_cast<TCSSCustomFont*>(o);
    // One font that cannot be loaded does not keep the others from loading.
    try {
      if (f->LoadedName.empty()) f->LoadedName = service ? GeneratedFontName() : f->Family;
      if (global && global->IsVirtualImage(f->Src)) {
        THtBytes bytes;
        if (global->GetImage(this, f->Src, bytes) && !bytes.empty()) {
          TMemoryStream s;
          s.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
          s.Seek(0, soBeginning);
          FontCollection->AddFontStream(f->LoadedName, &s);
        }
        continue;
      }
      // A font service converts "data:" fonts; the service has no such
      // operation yet, so they are skipped.
      if (LowerCase(StringView(f->Src).substr(0, 5)) == u"data:") continue;
      f->LoadedName = f->Family;
      const String base = CurrentFile.empty() ? ProgramFolder() : FolderOf(CurrentFile);
      FontCollection->AddFontFile(f->LoadedName, CombineURL(base, f->Src));
    } catch (...) {
    }
  }
}

// --- elements made by the document --------------------------------------------------------

TElement* THtDocument::CreateElement(const String& ATag) {
  const THtNodeClass* cls = GetElementClass(ATag);
  THtNode* n = cls ? cls->Create() : nullptr;
  auto* e = ObjectAs<TElement>(n);
  if (!e) {
    FreeObject(n);
    e = NewObject<TElement>();
  }
  e->SetTag(ATag);
  if (auto* t = ObjectAs<TTextElement>(e)) t->UpdateLineBreak();
  return e;
}

TElement* THtDocument::CreateTextNode(const String& AContent) {
  TTextElement* t = NewObject<TTextElement>();
  t->SetContent(AContent);
  return t;
}

namespace {
TElement* AddHeadElement(THtDocument* Doc, StringView Tag, const String& Content) {
  TElement* e = NewObject<TElement>();
  e->SetTag(Tag);
  auto* head = static_cast<TElement*>(Doc->NodebyName(u"head"));
  (head ? head : Doc)->Add(e);
  e->SetContent(Content);
  return e;
}
}  // namespace

TElement* THtDocument::AddStyleElement(const String& StyleContent) {
  TElement* e = AddHeadElement(this, u"style", StyleContent);
  e->TagType = htStyle;
  return e;
}

TElement* THtDocument::AddScriptElement(const String& ScriptContent) {
  TElement* e = AddHeadElement(this, u"script", ScriptContent);
  e->TagType = htScript;
  return e;
}

namespace {
// The fonts a layout pass resolved before the one its document keeps: the
// inline elements of a paragraph often alternate between two or three
// fonts, and each change would miss a memo of one. Kept per thread and
// stamped with the pass (unique in the process), so that no entry of
// another pass, or another document's, is taken.
struct TEarlierFonts {
  static constexpr int kSlots = 3;
  struct TEntry {
    uint64_t Pass = 0;
    String Family;
    float Size = 0;
    THtFontStyles Style;
    THtFont* Font = nullptr;
  } Slots[kSlots];
  int Next = 0;
};
thread_local TEarlierFonts EarlierFonts;
}  // namespace

THtFont* THtDocument::LayoutFont(const String& Family, float Size, THtFontStyles Style) {
  ++LayoutFontRequests;
  if (!FontCollection) return nullptr;
  TLayoutFontMemo& m = LayoutFonts;
  const auto same = [&](const String& F, float S, THtFontStyles St) {
    return S == Size && St == Style && F == Family;
  };
  if (Calculating && m.HasFont && same(m.FontFamily, m.FontSize, m.FontStyle)) {
    // As the collection does for every request, the shared font takes the
    // full style asked for.
    if (m.Font) m.Font->SetStyle(Style);
    return m.Font;
  }
  TEarlierFonts& earlier = EarlierFonts;
  TEarlierFonts::TEntry* hit = nullptr;
  if (Calculating)
    for (TEarlierFonts::TEntry& e : earlier.Slots)
      if (e.Pass == LayoutPass && same(e.Family, e.Size, e.Style)) {
        hit = &e;
        break;
      }
  THtFont* f = hit ? hit->Font : FontCollection->GetFont(ResolveFontFamily(Family), Size, Style);
  if (hit && f) f->SetStyle(Style);
  if (Calculating) {
    // The document's entry moves down to the earlier ones (in place of
    // the entry just taken, if any) and the font asked for takes its place.
    if (m.HasFont) {
      TEarlierFonts::TEntry* slot = hit;
      if (!slot) {
        slot = &earlier.Slots[earlier.Next];
        earlier.Next = (earlier.Next + 1) % TEarlierFonts::kSlots;
      }
      slot->Pass = LayoutPass;
      std::swap(slot->Family, m.FontFamily);
      slot->Size = m.FontSize;
      slot->Style = m.FontStyle;
      slot->Font = m.Font;
    }
    m.HasFont = true;
    m.FontFamily = Family;
    m.FontSize = Size;
    m.FontStyle = Style;
    m.Font = f;
  }
  return f;
}

String THtDocument::ResolveFontFamily(const String& Family) {
  if (Styles && Styles->CustomFonts)
    if (auto* f = static_cast<TCSSCustomFont*>(Styles->CustomFonts->Find(UnicodeLowerCase(Family))))
      return f->LoadedName;
  return Family;
}

void THtDocument::ParseStyles(const String& StyleText) {
  TSelfStyles* cache = DocumentStyles();
  if (!SharedStyles || !cache) {
    Styles->Parse(StyleText, -1, false);
    return;
  }
  TCSSStyleSheet* sheet = nullptr;
  if (!cache->FindSS(StyleText, sheet)) {
    sheet = new TCSSStyleSheet();
    sheet->Parse(StyleText, -1, false);
    sheet = cache->AddSS(StyleText, sheet);
  }
  Styles->Assign(sheet);
}

String THtDocument::GetURL(const String& Url, TElement* Element) {
  if (OnGetUrl) return OnGetUrl(this, Url, Element);
  return GetHtGlobal()->GetURL(this, Url, Element);
}

// --- markup of the whole document ----------------------------------------------------------

void THtDocument::SetInnerHTML(const String& Value) {
  BodyElement = this;
  TElement::SetInnerHTML(Value);
  NormalizeSkeleton();
}

void THtDocument::SetOuterHTML(const String& Value) {
  BodyElement = this;
  if (AnimationLock) DeleteAllAnimations();
  TElement::SetOuterHTML(Value);
  NormalizeSkeleton();
}

// --- state --------------------------------------------------------------------------------

THtScriptAdapter* THtDocument::GetScriptAdapter() {
  if (!FScriptAdapter) {
    if (CHtScriptAdapter c = GetHtGlobal()->GetScriptAdapterClass()) {
      FScriptAdapter = c->Create();
      OwnsScriptAdapter = true;
    }
  }
  return FScriptAdapter;
}

void THtDocument::SetScriptAdapter(THtScriptAdapter* Value) {
  if (OwnsScriptAdapter && FScriptAdapter != Value) FreeObject(FScriptAdapter);
  OwnsScriptAdapter = false;
  FScriptAdapter = Value;
}

void THtDocument::SetDPI(int Value) {
  if (Value <= 0) return;  // every length divides by it
  FDPI = Value;
  if (Surface) Surface->SetDPI(Value);
}

void THtDocument::SetQuirksModeSelector(THtQuirksMode Value) {
  FQuirksModeSelector = Value;
  if (Value == qmQuirks)
    QuirksModeFlag = true;
  else if (Value == qmDocType)
    QuirksModeFlag = false;
}

void THtDocument::SetHighlightText(const String& Value) {
  FHighlightText = UnicodeLowerCase(Value);
  ResetCache();
}

void THtDocument::SetCanvasClass(const THtCanvasClass* Value) {
  if (Value == FCanvasClass) return;
  if (BackgroundImageLoading && Images && Images->Count() > 0) {
    bool all = true;
    for (int i = 0; i < Images->Count(); ++i)
      if (auto* im = static_cast<THtImage*>(Images->GetObject(i)); im && im->LoadState == 1) all = false;
    if (!all) throw EHtmlParserException(SCanvasWhileLoading);
  }
  auto refOf = [](const THtCanvasClass* C) -> const THtCanvasClass* {
    auto* meta = dynamic_cast<const THtMetaCanvasClass*>(C);
    return meta ? meta->RefCanvas() : nullptr;
  };
  const bool keep = FCanvasClass && Value && (refOf(Value) == FCanvasClass || refOf(FCanvasClass) == Value);
  const float scale = Surface ? Surface->ScaleFactor() : 1.0f;
  const THtCanvasClass* old = FCanvasClass;
  FCanvasClass = Value;
  FreeAndNil(Surface);
  Surface = Value->Create();
  Surface->SetScaleFactor(scale);
  Surface->SetDPI(FDPI);
  if (!keep) {
    if (FontCollection && (!old || FontCollection != old->SharedFontCollection())) FreeObject(FontCollection);
    FontCollection = Value->SharedFontCollection();
    if (!FontCollection) FontCollection = Value->CreateFontCollection();
    DoubleBuffered = Value->GetFlags().Contains(hcfNeedBuffer);
    // Styles and image elements let go of the old pictures first.
    ClearSharedImages();
    ResetJointMatrix();
  }
  Surface->SetFontCollection(FontCollection);
}

void THtDocument::ResetCache() {
  if (Surface && Surface->Cached()) {
    fCacheReady = false;
    Surface->SetNeedCacheUpdate(true);
  }
}

void THtDocument::ResetImageCache() {
  if (Images) ClearSharedImages();
}

}  // namespace ht
