/*
 * Turns drawing calls into records kept in drawing order, then replays, saves, joins or exports
 * them later. Drawing calls fetch the current list through List(), which throws until BeginScene,
 * NewPage or SetMeta has supplied one, and append a record to it. Class-level questions such as
 * fonts and text measuring go to the reference canvas class. After paging, EndPaging writes the
 * page total into recorded text, and ExportTo hands an exporter either single pages or the sheets
 * put together by BuildMultipages. The canvas frees the current list only while FOwnsList is set;
 * otherwise a page or the caller owns it.
 */
#include "htcanvas/metacanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "htcanvas/fontcollection.h"
#include "htcanvas/pages.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtMetaList, TObject)
using THtMetaCanvasMeta = THtCanvasClassOf<THtMetaCanvas, THtMetaCanvasClass>;
HT_IMPLEMENT_CLASS(THtMetaCanvas, THtMetaCanvasMeta, THtCanvas)

namespace {

const char16_t kNoReference[] =
    u"Recording canvas has no reference canvas class (no drawing backend is registered)";
const char16_t kNoList[] =
    u"Recording canvas has no record list (call BeginScene or BeginPaging first)";
const char16_t kNoPdfExporter[] =
    u"PDF exporter not registered (add vellumout unit into project)";
// Stands in recorded text for the total number of pages, which is known only once the last page
// has been recorded; EndPaging replaces it.
const char16_t kPageCountPlaceholder[] = u"$$|$#";

}  // namespace

// --- THtMetaList ----------------------------------------------------------------------

THtMetaList::THtMetaList(bool AOwnsObjects) : FRecs(AOwnsObjects) {}

THtMetaList::~THtMetaList() {
  // The records go first: their fonts may be the kept collection's.
  FRecs.Clear();
  FreeObject(FOwnedFonts);
}

// Takes ownership of Fonts and frees the collection kept before, so no record may still point into
// the old one when it is replaced.
void THtMetaList::KeepFonts(THtFontCollection* Fonts) {
  // Without this test, passing the collection already kept would free it and then store the
  // dangling pointer.
  if (Fonts == FOwnedFonts) return;
  FreeObject(FOwnedFonts);
  FOwnedFonts = Fonts;
}

THtMetaCanvasRec* THtMetaList::Add(THtMetaCanvasRec* ARec) {
  FRecs.Add(ARec);
  return ARec;
}

THtMetaCanvasRec* THtMetaList::GetRec(int Index) const {
  return static_cast<THtMetaCanvasRec*>(FRecs.Items(Index));
}

void THtMetaList::Play(THtCanvas* ACanvas, float AOpacity) {
  for (int i = 0; i < FRecs.Count(); ++i) {
    THtMetaCanvasRec* r = GetRec(i);
    // The hook runs before the record draws, so a change it makes to the record already shows in
    // this replay.
    if (FOnDrawRec) FOnDrawRec(r, ACanvas, AOpacity, Page);
    r->Draw(ACanvas, AOpacity);
  }
}

void THtMetaList::Unify() {
  for (int i = 0; i < FRecs.Count(); ++i) GetRec(i)->Unify();
}

// Records without a stream form still write a tag, which keeps the count in step with the number
// of tags that follow.
void THtMetaList::SavetoStream(TStream& ST) {
  ST.WriteInt32(FRecs.Count());
  for (int i = 0; i < FRecs.Count(); ++i) GetRec(i)->SavetoStream(ST);
}

void THtMetaList::LoadfromStream(TStream& ST, const THtCanvasClass* ACanvasClass,
                                 THtFontCollection* AFontCollection) {
  const int32_t n = ST.ReadInt32();
  if (n < 0) throw EReadError(SReadError);
  for (int32_t i = 0; i < n; ++i) {
    // The smart pointer owns the record until the list takes it. A null result is a record saved
    // with the mtNone tag: it uses up one of the n turns but adds nothing.
    std::unique_ptr<THtMetaCanvasRec> r(ReadMetaRecord(ST, ACanvasClass, AFontCollection));
    if (r) Add(r.release());
  }
}

// --- THtMetaCanvasClass ----------------------------------------------------------------

const THtCanvasClass* THtMetaCanvasClass::RefCanvas() const { return DefaultCanvasClass; }

// The forwarding methods below ask here rather than calling RefCanvas() directly, so a missing
// backend ends in an exception and not in a call through null.
const THtCanvasClass* THtMetaCanvasClass::Ref() const {
  const THtCanvasClass* c = RefCanvas();
  // A reference that is a recording canvas itself would forward for ever.
  if (!c || c->InheritsFrom(THtMetaCanvas::StaticClass())) throw Exception(kNoReference);
  return c;
}

const THtBrushClass* THtMetaCanvasClass::BrushClass() const { return Ref()->BrushClass(); }
const THtPenClass* THtMetaCanvasClass::PenClass() const { return Ref()->PenClass(); }
const THtFontClass* THtMetaCanvasClass::FontClass() const { return Ref()->FontClass(); }
const THtImageClass* THtMetaCanvasClass::ImageClass() const { return Ref()->ImageClass(); }
const THtPathClass* THtMetaCanvasClass::PathClass() const { return Ref()->PathClass(); }
// The one class that is not forwarded: NewPage, EndPaging and ExportTo need pages that carry a
// record list.
const THtPageClass* THtMetaCanvasClass::PageClass() const { return THtPageMeta::StaticClass(); }
const THtBitmapClass* THtMetaCanvasClass::BitmapClass() const { return Ref()->BitmapClass(); }

THtFontCollection* THtMetaCanvasClass::SharedFontCollection() const {
  return Ref()->SharedFontCollection();
}

THtFontCollection* THtMetaCanvasClass::CreateFontCollection() const {
  return Ref()->CreateFontCollection();
}

THtCanvasFlags THtMetaCanvasClass::GetFlags() const {
  THtCanvasFlags f = Ref()->GetFlags();
  f.Exclude(hcfNeedBuffer).Exclude(hcfSupportsTextLayouts);
  return f;
}

void THtMetaCanvasClass::GetFonts(TStringList& List) const { Ref()->GetFonts(List); }

bool THtMetaCanvasClass::HasFont(const String& FontName) const {
  return Ref()->HasFont(FontName);
}

THtBytes THtMetaCanvasClass::ImageListItemtoBytes(TObject* ImageList, int Index) const {
  return Ref()->ImageListItemtoBytes(ImageList, Index);
}

float THtMetaCanvasClass::MeasureString(const String& s, THtFont* Font,
                                        const THtTextStyle& TextStyle, float Scale,
                                        int AFirstChar, int ALength) const {
  return Ref()->MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
}

// --- THtMetaCanvas ----------------------------------------------------------------------

THtMetaCanvas::THtMetaCanvas() = default;

THtMetaCanvas::~THtMetaCanvas() {
  if (FOwnsList) delete FList;
  FreeMultipages();
}

// Deletes the sheets and then the state and matrix records made for them. The page records shown
// on a sheet survive, because BuildMultipages creates the sheets as non-owning lists.
void THtMetaCanvas::FreeMultipages() {
  for (THtMetaList* l : Multipages) delete l;
  Multipages.clear();
  FSheetRecs.clear();
}

// The previous list is not freed, even one made by BeginScene. A caller takes a scene recording by
// reading Meta() and then passing null here; the next BeginScene starts a new list.
void THtMetaCanvas::SetMeta(THtMetaList* Value) {
  FList = Value;
  FOwnsList = false;
}

THtMetaList* THtMetaCanvas::List() {
  if (!FList) throw Exception(kNoList);
  return FList;
}

// Created at the first hit test and kept, so a default canvas class registered later does not
// replace it.
THtCanvas* THtMetaCanvas::RefInstance() {
  if (!FRefInstance) {
    const THtCanvasClass* ref = MetaClass()->RefCanvas();
    if (!ref || ref->InheritsFrom(THtMetaCanvas::StaticClass())) throw Exception(kNoReference);
    FRefInstance.reset(ref->Create());
  }
  return FRefInstance.get();
}

void THtMetaCanvas::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  // A list that is already set is recorded into as it stands, so a second BeginScene without
  // SetMeta appends to the first recording.
  if (!FList) {
    FList = new THtMetaList(true);
    FOwnsList = true;
  }
  if (!HtSameValue(Scene.Scale, 1.0f)) ScaleTransform(Scene.Scale, Scene.Scale);
  if (Scene.ViewPort.Left != 0 || Scene.ViewPort.Top != 0)
    TranslateTransform(static_cast<float>(Scene.ViewPort.Left),
                       static_cast<float>(Scene.ViewPort.Top));
}

void THtMetaCanvas::SaveState() {
  THtMetaList* l = List();
  // The base call comes before the record, so nothing is recorded if it throws. RestoreState keeps
  // the same order.
  THtCanvas::SaveState();
  l->Add(new THtMetaStateRec(true));
}

void THtMetaCanvas::RestoreState() {
  THtMetaList* l = List();
  THtCanvas::RestoreState();
  l->Add(new THtMetaStateRec(false));
}

void THtMetaCanvas::IntersectClip(const TRectF& R) {
  List()->Add(new THtMetaClipRec(R, nullptr));
}

void THtMetaCanvas::IntersectClip(const THtPath* ClipPath) {
  THtMetaList* l = List();
  l->Add(new THtMetaClipRec(TRectF{}, ClipPath));
}

void THtMetaCanvas::DrawPath(THtPen* Pen, const THtPath* Path) {
  // Asked for first, so a missing list throws before the record and its copies of the path and pen
  // are made.
  THtMetaList* l = List();
  l->Add(new THtMetaPathRec(Path, nullptr, Pen, false));
}

void THtMetaCanvas::FillPath(THtBrush* Brush, const THtPath* Path) {
  THtMetaList* l = List();
  l->Add(new THtMetaPathRec(Path, Brush, nullptr, true));
}

// A hit test needs an answer now and cannot be recorded, so a real canvas of the reference class
// works it out.
bool THtMetaCanvas::PointInPath(float X, float Y, const THtPath* Path) {
  return RefInstance()->PointInPath(X, Y, Path);
}

bool THtMetaCanvas::PointOnPath(float X, float Y, const THtPath* Path, float w) {
  return RefInstance()->PointOnPath(X, Y, Path, w);
}

void THtMetaCanvas::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  THtMetaList* l = List();
  l->Add(new THtMetaLineRec(Pen, x1, y1, x2, y2));
}

void THtMetaCanvas::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  THtMetaList* l = List();
  l->Add(new THtMetaEllipseRec(X, Y, w, h, Brush, nullptr));
}

void THtMetaCanvas::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  THtMetaList* l = List();
  l->Add(new THtMetaEllipseRec(X, Y, w, h, nullptr, Pen));
}

void THtMetaCanvas::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  THtMetaList* l = List();
  l->Add(new THtMetaRectRec(X, Y, w, h, Brush, nullptr));
}

void THtMetaCanvas::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  THtMetaList* l = List();
  l->Add(new THtMetaRectRec(X, Y, w, h, nullptr, Pen));
}

void THtMetaCanvas::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  THtMetaList* l = List();
  auto* r = new THtMetaRectRec(R.Left, R.Top, R.Width(), R.Height(), nullptr, Pen);
  r->Rx = RadiusX;
  r->Ry = RadiusY;
  // The flag, not the radii, selects the rounded call at replay, so a rounded rectangle with zero
  // radii stays one.
  r->Rounded = true;
  l->Add(r);
}

void THtMetaCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX,
                                  float RadiusY) {
  THtMetaList* l = List();
  auto* r = new THtMetaRectRec(R.Left, R.Top, R.Width(), R.Height(), Brush, nullptr);
  r->Rx = RadiusX;
  r->Ry = RadiusY;
  r->Rounded = true;
  l->Add(r);
}

namespace {

// The recorded part of s: ALength characters from the 1-based AFirstChar (a
// negative ALength: the whole length), cut to the string.
String RecordedText(const String& s, int AFirstChar, int ALength) {
  if (ALength < 0) ALength = Length(s);
  return Copy(s, AFirstChar, ALength);
}

}  // namespace

// Stores only the requested part of s, so a replay draws the record's whole text from character 1.
// The colour test looks at the top byte: 0x00FF0000 is skipped, while 0x01000000 is recorded.
void THtMetaCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font,
                               const THtTextStyle& TextStyle, int AFirstChar, int ALength) {
  if (ALength < 0) ALength = Length(s);
  // Transparent text draws nothing.
  if (ALength <= 0 || TextStyle.Opacity == 0 || TextStyle.Color <= 0xFFFFFF) return;
  THtMetaList* l = List();
  l->Add(new THtMetaTextRec(RecordedText(s, AFirstChar, ALength), R, Font, TextStyle));
}

void THtMetaCanvas::DrawStringEx(const String& s, const TRectF& R, THtFont* Font,
                                 const THtTextStyle& TextStyle, const TSingleArray& ASpacing,
                                 THtBrush* AFill, THtPen* AStroke, int AFirstChar, int ALength) {
  if (ALength < 0) ALength = Length(s);
  // The colour may be transparent when only the fill or the outline draws.
  if (ALength <= 0 || TextStyle.Opacity == 0) return;
  THtMetaList* l = List();
  l->Add(new THtMetaTextExRec(RecordedText(s, AFirstChar, ALength), R, Font, TextStyle, ASpacing,
                              AFill, AStroke));
}

void THtMetaCanvas::DrawLink(const TRectF& R, const String& Href, bool IsAnchor) {
  List()->Add(new THtMetaLinkRec(R, Href, IsAnchor));
}

void THtMetaCanvas::MatrixTransform(const THtMatrixData& M, bool Add) {
  List()->Add(new THtMetaMatrixRec(M));
  THtCanvas::MatrixTransform(M, Add);
}

void THtMetaCanvas::DrawShadow(const THtPath* Path, const THtShadowProps& Props) {
  THtMetaList* l = List();
  l->Add(new THtMetaShadowRec(Path, Props));
}

// The record keeps the Image pointer and not a copy, so the image must outlive the record or Unify
// must be called first. A null image is recorded with an empty source rectangle.
void THtMetaCanvas::DrawImage(THtImage* Image, const TRectF& R, float Opacity) {
  THtMetaList* l = List();
  const TRectF src = Image ? TRectF{0, 0, static_cast<float>(Image->Width),
                                    static_cast<float>(Image->Height)}
                           : TRectF{};
  l->Add(new THtMetaImageRec(Image, src, R, Opacity));
}

void THtMetaCanvas::FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX,
                              float OriginDeltaY, const TElementBackground* Background,
                              float Opacity, float Radius) {
  THtMetaList* l = List();
  l->Add(new THtMetaFillImageRec(R, Image, OriginDeltaX, OriginDeltaY, Background, Opacity,
                                 Radius));
}

// Runs after the base call and walks the records of each page, changing their text in place.
void THtMetaCanvas::EndPaging() {
  THtCanvas::EndPaging();
  const String count = IntToStr(PageCount());
  const StringView placeholder(kPageCountPlaceholder);
  for (int p = 0; p < PageCount(); ++p) {
    auto* page = ObjectAs<THtPageMeta>(Page(p));
    if (!page) continue;
    for (int i = 0; i < page->Meta->Count(); ++i) {
      THtMetaCanvasRec* r = page->Meta->GetRec(i);
      // Extended text records keep their text.
      if (r->ClassType() != THtMetaTextRec::StaticClass()) continue;
      String& text = static_cast<THtMetaTextRec*>(r)->Text;
      // With 12 pages, "1 / $$|$#" becomes "1 / 12". The search goes on behind the inserted
      // digits, so a text with several placeholders has them all replaced.
      for (size_t at = text.find(placeholder); at != String::npos;
           at = text.find(placeholder, at + count.size()))
        text.replace(at, placeholder.size(), count);
    }
  }
}

void THtMetaCanvas::NewPage(TCSSOrientation Orientation) {
  THtCanvas::NewPage(Orientation);
  // A scene list made before paging is not a page's: free it here, or the
  // canvas would later free the page's list as its own.
  if (FOwnsList) {
    delete FList;
    FOwnsList = false;
  }
  // From here on the page owns the list and FOwnsList stays false. If the page is of another type,
  // FList becomes null and the next drawing call raises the missing-list error.
  auto* page = ObjectAs<THtPageMeta>(Page(PageCount() - 1));
  FList = page ? page->Meta : nullptr;
}

void THtMetaCanvas::SavetoPDFStream(TStream* AStream) {
  const THtPagedExporterClass* cls = THtPagedExporter::FindExporter(u"PDF");
  if (!cls) throw Exception(kNoPdfExporter);
  std::unique_ptr<THtPagedExporter> exporter(cls->Create());
  ExportTo(exporter.get());
  exporter->SavetoStream(AStream);
}

// Swaps the sides when the page shape disagrees with the orientation: an 800 x 1000 page gives a
// 1000 x 800 sheet for coLandscape and stays 800 x 1000 otherwise.
void THtMetaCanvas::SheetSize(float& SW, float& SH) const {
  SW = static_cast<float>(PageWidthPixels());
  SH = static_cast<float>(PageHeightPixels());
  if ((MultipageOrientation() == coLandscape) != (SW > SH)) std::swap(SW, SH);
}

// With coDefault each page is rendered by itself, otherwise the pages are first combined into
// sheets. A RenderPage that returns false stops the run without an error, and the document is
// still ended.
void THtMetaCanvas::ExportTo(THtPagedExporter* AExporter) {
  AExporter->BeginDocument();
  try {
    if (MultipageOrientation() == coDefault) {
      // A PrintOrder of {2, 0} renders the third page and then the first. Pages not listed are
      // left out, and a page listed twice is rendered twice.
      std::vector<int32_t> order = PrintOrder;
      if (order.empty())
        for (int i = 0; i < PageCount(); ++i) order.push_back(i);
      for (int32_t index : order) {
        THtPage* page = Page(index);  // an index outside the pages raises
        if (page->Disabled) continue;
        auto* meta = ObjectAs<THtPageMeta>(page);
        if (!meta) continue;
        if (!AExporter->RenderPage(meta->Meta, page->WidthPx, page->HeightPx)) break;
      }
    } else {
      BuildMultipages();
      float sw, sh;
      SheetSize(sw, sh);
      for (THtMetaList* sheet : Multipages)
        if (!AExporter->RenderPage(sheet, static_cast<int>(sw), static_cast<int>(sh))) break;
    }
  } catch (...) {
    // The exporter gets its EndDocument on the failing path too, before the exception travels on.
    AExporter->EndDocument();
    throw;
  }
  AExporter->EndDocument();
}

// Lays the pages out row by row, HPages() across and VPages() down. Each page is wrapped in save,
// matrix and restore records, so its own transforms and clips end before the next page starts.
void THtMetaCanvas::BuildMultipages() {
  FreeMultipages();
  const int hp = std::max(1, HPages()), vp = std::max(1, VPages());
  const int n = hp * vp;
  float sw, sh;
  SheetSize(sw, sh);
  const float pw = static_cast<float>(PageWidthPixels());
  const float ph = static_cast<float>(PageHeightPixels());
  float s;
  if (n == 4) {
    s = 0.5f;
  } else if (n == 2) {
    // A 700 x 1000 page gives s = 0.7. On a 1000 x 700 sheet with two cells of 500 x 700 it is
    // drawn as 490 x 700.
    s = std::max(pw, ph) > 0 ? std::min(pw, ph) / std::max(pw, ph) : 1.0f;
  } else {
    // Each page fitted into its cell.
    s = (pw > 0 && ph > 0) ? std::min(sw / hp / pw, sh / vp / ph) : 1.0f;
  }
  THtMetaList* sheet = nullptr;
  for (int i = 0; i < PageCount(); ++i) {
    // With n = 4, page 5 gets c = 1, the second cell of the second sheet. With hp = 2, cell 3 lies
    // in column 3 % 2 = 1 and row 3 / 2 = 1.
    const int c = i % n;
    if (c == 0) {
      sheet = new THtMetaList(false);
      Multipages.push_back(sheet);
    }
    const THtMatrixData m =
        THtMatrixData::Make(s, 0, 0, s, sw / hp * static_cast<float>(c % hp),
                            sh / vp * static_cast<float>(c / hp));
    // The sheet does not own its records, so FSheetRecs keeps the ones made here alive until
    // FreeMultipages.
    auto add = [&](THtMetaCanvasRec* r) {
      FSheetRecs.emplace_back(r);
      sheet->Add(r);
    };
    add(new THtMetaStateRec(true));
    add(new THtMetaMatrixRec(m));
    if (auto* page = ObjectAs<THtPageMeta>(Page(i)))
      for (int k = 0; k < page->Meta->Count(); ++k) sheet->Add(page->Meta->GetRec(k));
    add(new THtMetaStateRec(false));
  }
}

void THtMetaCanvas::AddPages(THtMetaCanvas* Source) {
  if (!Source || Source == this) return;
  // With the room reserved, push_back in the loop below does not reallocate and so cannot fail
  // halfway through the move.
  fPages.reserve(fPages.size() + Source->fPages.size());
  for (THtPage* page : Source->fPages) {
    if (auto* meta = ObjectAs<THtPageMeta>(page)) {
      // Makes the records let go of images held by others, since the moved pages may outlive them.
      meta->Meta->Unify();
      // The source must not go on recording into a page it gave away.
      if (!Source->FOwnsList && Source->FList == meta->Meta) Source->FList = nullptr;
    }
    fPages.push_back(page);
  }
  // Completes the handover: otherwise both canvases would hold the same page pointers.
  Source->fPages.clear();
  // Its sheets referenced the moved records.
  Source->FreeMultipages();
}

}  // namespace ht
