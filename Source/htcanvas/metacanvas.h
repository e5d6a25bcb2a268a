// The recording canvas: THtMetaCanvas draws nothing and stores every drawing
// call as a record in a THtMetaList, which replays onto any other canvas,
// is searched, saved to the record stream or handed page by page to a page
// exporter. Measuring, fonts and the attribute classes come from the
// reference canvas class, so recorded text breaks exactly as on screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/object.h"
#include "base/stream.h"
#include "htcanvas/canvas.h"
#include "htcanvas/metarecords.h"
#include "htutils/lists.h"

namespace ht {

class THtMetaCanvas;
class THtPagedExporter;

using THtMetaRecDrawEvent =
    std::function<void(THtMetaCanvasRec* Sender, THtCanvas* Canvas, float AOpacity, int APage)>;

// The records of one page or scene in drawing order.
class THtMetaList : public TObject {
  HT_SIMPLE_CLASS(THtMetaList)
 public:
  explicit THtMetaList(bool AOwnsObjects);
  THtMetaList(const THtMetaList&) = delete;
  THtMetaList& operator=(const THtMetaList&) = delete;
  ~THtMetaList() override;

  THtMetaCanvasRec* Add(THtMetaCanvasRec* ARec);
  int Count() const { return FRecs.Count(); }
  THtMetaCanvasRec* GetRec(int Index) const;
  bool OwnsObjects() const { return FRecs.OwnsObjects; }

  // Replays the records in order, calling OnDrawRecord before each.
  void Play(THtCanvas* ACanvas, float AOpacity);
  // Calls Visit(text record, its rectangle on the page) for each text record
  // in order, through the matrix and save/restore records before it (a
  // restore without a save, in a damaged or loaded recording, is ignored);
  // Visit returns false to end the walk.
  template <class F>
  void ForEachPlacedText(F&& Visit) const {
    THtCustomMatrixStack stack;
    int depth = 0;
    for (int i = 0; i < Count(); ++i) {
      THtMetaCanvasRec* r = GetRec(i);
      if (auto* m = ObjectAs<THtMetaMatrixRec>(r)) {
        stack.Multiply(m->M);
      } else if (auto* s = ObjectAs<THtMetaStateRec>(r)) {
        if (s->Save) {
          stack.SaveState();
          ++depth;
        } else if (depth > 0) {
          stack.RestoreState();
          --depth;
        }
      } else if (auto* t = ObjectAs<THtMetaTextRec>(r)) {
        if (!Visit(t, stack.CurrentMatrix->TransformRect(t->R))) return;
      }
    }
  }
  // Makes every record independent of objects the recording caller owns.
  void Unify();
  // The record count, then each record's tag and payload.
  void SavetoStream(TStream& ST);
  // Appends the records of the stream; on a damaged stream raises
  // EReadError and keeps the records read before it.
  void LoadfromStream(TStream& ST, const THtCanvasClass* ACanvasClass,
                      THtFontCollection* AFontCollection);

  const THtMetaRecDrawEvent& OnDrawRecord() const { return FOnDrawRec; }
  void SetOnDrawRecord(THtMetaRecDrawEvent Value) { FOnDrawRec = std::move(Value); }

  int32_t Page = 0;

  // Takes the font collection the text records point into, when it is no
  // shared one: it lives as long as the records (a picture recorded by a
  // document of its own, on another thread).
  void KeepFonts(THtFontCollection* Fonts);

 private:
  THtMetaRecDrawEvent FOnDrawRec;
  THtFontCollection* FOwnedFonts = nullptr;
  THtObjectList FRecs;
};

class THtMetaCanvasClass : public THtCanvasClass {
 public:
  using THtCanvasClass::THtCanvasClass;

  // The reference canvas class: the process-wide default canvas class.
  virtual const THtCanvasClass* RefCanvas() const;

  const THtBrushClass* BrushClass() const override;
  const THtPenClass* PenClass() const override;
  const THtFontClass* FontClass() const override;
  const THtImageClass* ImageClass() const override;
  const THtPathClass* PathClass() const override;
  const THtPageClass* PageClass() const override;
  const THtBitmapClass* BitmapClass() const override;
  THtFontCollection* SharedFontCollection() const override;
  THtFontCollection* CreateFontCollection() const override;
  THtCanvasFlags GetFlags() const override;
  void GetFonts(TStringList& List) const override;
  bool HasFont(const String& FontName) const override;
  THtBytes ImageListItemtoBytes(TObject* ImageList, int Index) const override;
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int AFirstChar, int ALength) const override;

 protected:
  // RefCanvas, or a clear error when no backend registered one.
  const THtCanvasClass* Ref() const;
};

class THtMetaCanvas : public THtCanvas {
  HT_CLASS(THtMetaCanvas, THtMetaCanvasClass)
 public:
  THtMetaCanvas();
  ~THtMetaCanvas() override;

  void BeginScene(const THtCanvasScene& AScene) override;
  void SaveState() override;
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(const THtPath* ClipPath) override;
  void DrawPath(THtPen* Pen, const THtPath* Path) override;
  void FillPath(THtBrush* Brush, const THtPath* Path) override;
  bool PointInPath(float X, float Y, const THtPath* Path) override;
  bool PointOnPath(float X, float Y, const THtPath* Path, float w) override;
  void DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) override;
  void FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) override;
  void DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) override;
  void FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) override;
  void DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) override;
  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  void RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) override;
  void FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY) override;
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  int AFirstChar, int ALength) override;
  void DrawStringEx(const String& s, const TRectF& R, THtFont* Font,
                    const THtTextStyle& TextStyle, const TSingleArray& ASpacing, THtBrush* AFill,
                    THtPen* AStroke, int AFirstChar, int ALength) override;
  void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) override;
  void MatrixTransform(const THtMatrixData& M, bool Add) override;
  void DrawShadow(const THtPath* Path, const THtShadowProps& Props) override;
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override;
  void FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX, float OriginDeltaY,
                 const TElementBackground* Background, float Opacity, float Radius) override;
  void EndPaging() override;
  void NewPage(TCSSOrientation Orientation) override;
  void SavetoPDFStream(TStream* AStream) override;

  // Hands the pages (or the sheets of several pages) to an exporter.
  void ExportTo(THtPagedExporter* AExporter);
  // Moves every page of Source to the end of this canvas's pages.
  void AddPages(THtMetaCanvas* Source);

  // The list that receives the records. Setting it hands ownership of a
  // scene list back to the caller: the canvas frees only a list it made.
  THtMetaList* Meta() const { return FList; }
  void SetMeta(THtMetaList* Value);

  THtCanvas* FCanvas = nullptr;  // a target canvas for descendants; unused here
  // Sheets made by BuildMultipages; they reference the page records.
  std::vector<THtMetaList*> Multipages;
  // Optional order of pages (0-based) for ExportTo; empty means page order.
  std::vector<int32_t> PrintOrder;

 protected:
  void BuildMultipages();
  // The list to record into; a clear error before BeginScene or paging.
  THtMetaList* List();
  // The sheet size: the page size, turned to the sheet orientation asked for.
  void SheetSize(float& SW, float& SH) const;

 private:
  void FreeMultipages();
  THtCanvas* RefInstance();

  THtMetaList* FList = nullptr;
  bool FOwnsList = false;
  // State and matrix records made for the sheets (the sheets do not own
  // their records).
  std::vector<std::unique_ptr<THtMetaCanvasRec>> FSheetRecs;
  // A canvas of the reference class for hit tests of paths.
  std::unique_ptr<THtCanvas> FRefInstance;
};

}  // namespace ht
