// TImageElement ("img") and TIFrameElement ("iframe"): replaced elements.
// Layout asks them for an intrinsic size, painting asks them to draw their
// content into the content box, and the editor resizes (and crops) images.
// An image gets its picture from the document's image cache (HI belongs to
// the cache, never to the element); an embedded "data:" picture keeps its
// prefix in InlinePrefix and is written back from its bytes when the
// document is saved. A frame parses the text behind its URL into a nested
// document that it owns and paints into its box.
#pragma once

#include "htmldraw/dom/element.h"

namespace ht {

class THtImage;
class THtDocument;

class TImageElement : public TElement {
  HT_CLASS(TImageElement, THtNodeClass)
 public:
  TImageElement() = default;
  explicit TImageElement(StringView ATag) : TElement(ATag) {}

  // --- overrides ---
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void ParseAttribute(StringView Param, StringView Value) override;
  bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawBlock(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawBorder(const THtDrawInfo& DI) override;
  void ApplyUserSize() override;
  void ResetJointMatrix() override;
  int AbsolutePositionDelta() override { return 1; }
  int LastChar() override { return 1; }
  String GetRawInnerText() override { return u" "; }
  bool IsReplacedElement() override { return true; }
  TObject* InternalObject() override;
  // With an embedded picture that holds bytes, "src" is written as the
  // "data:" URL of those bytes.
  void FastInnerHTML(TFastString& FS) override;
  void FastFormattedHTML(TFastString& FS, int Level, int Spaces, bool& AfterBlock) override;

  // --- virtual operations added, in slot order ---
  virtual void LoadSource();
  virtual void CalcImageSize();
  virtual void DrawPlaceholder(const TRectF& R);
  // R: the content box in the container's coordinates; DI: the offsets.
  virtual void DrawImage(const TRectF& R, const THtDrawInfo& DI);
  virtual bool Loaded();

  // An embedded ("data:") picture.
  bool Embedded() const;
  // Sets the "src" attribute (and so Url).
  void SetUrl(const String& Value);

  String Url;
  THtImage* HI = nullptr;  // the document cache's
  String InlinePrefix;

 protected:
  // The border box of the element shifted by the draw offsets.
  TRectF BorderBox(const THtDrawInfo& DI);
  // The picture (or the crop) of a resize in progress.
  void DrawSizingPreview(const THtDrawInfo& DI);
  // Crops the picture to the designer rectangle; see ApplyUserSize.
  void CropToDesignerRect();
  // Covers a selected picture: the blended selection or the highlight.
  void DrawSelection(const TRectF& Box, uint32_t Color);

  // Gates DrawBorder: the border is painted after the picture.
  bool FDrawBorder = true;

 private:
  // Writes "src" from the picture's bytes around the inherited writer.
  template <class F>
  void WithEmbeddedSource(F Write);
};

class TIFrameElement : public TImageElement {
  HT_CLASS(TIFrameElement, THtNodeClass)
 public:
  TIFrameElement() = default;
  explicit TIFrameElement(StringView ATag) : TImageElement(ATag) {}

  void BeforeDestruction() override;
  // A frame without a CSS size is 300 x 150.
  bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
  void LoadSource() override;
  void CalcImageSize() override;
  void DrawImage(const TRectF& R, const THtDrawInfo& DI) override;
  bool Loaded() override { return FrameDocument != nullptr; }

  THtDocument* FrameDocument = nullptr;  // owned

 private:
  void FreeFrame();
  // The URL last fetched (with or without text): fetched again only for a
  // new "src".
  String FLoadedUrl;
};

// The deepest chain of frames in frames that loads; deeper frames show
// their placeholder.
inline constexpr int kMaxFrameNesting = 8;

}  // namespace ht
