// The bridge between the editor's rich document and the platform text
// service, which knows one plain string with a caret: the adapter mirrors
// the caret's line as plain text into the service, and when an input method
// changes that text it finds which characters changed and applies the
// change to the line's text elements.
#pragma once

#include <cstdint>
#include <vector>

#include "base/classes.h"
#include "htutils/geometry.h"

namespace ht {

class THtmlEditor;
class TElement;

// One text element of the mirrored line.
struct THtTextAttr {
  // 1-based index in EditorText of the element's first visible character.
  int32_t FirstChar = 0;
  // Its number of visible characters.
  int32_t Count = 0;
  TElement* E = nullptr;  // not owned
};

// The mirror compares and hands over text with every U+00A0 and LF made a
// space.
String NormalisedIMEText(const String& S);

class THtIMEAdapter : public TObject {
  HT_SIMPLE_CLASS(THtIMEAdapter)
 public:
  explicit THtIMEAdapter(THtmlEditor* AOwner) : FEditor(AOwner) {}

  // Editor to service: mirrors the caret's line and hands the service the
  // text and caret where they differ.
  void UpdateIME();
  // A notification during a composition.
  void OnIMEUpdated();
  // Applies the service's text (IMEText, IMECaret) to the document.
  void UpdateEditor();
  // The document frees E: the mirror no longer describes the line.
  void ElementDeleted(TElement* E);

  THtmlEditor* FEditor;  // not owned
  std::vector<THtTextAttr> TextAttrs;
  // Swallows the next notification: the adapter itself caused it.
  bool FIgnoreNextUpdate = false;
  // X: 0-based character index; Y: 0.
  TPoint IMECaret{}, EditorCaret{};
  String IMEText, EditorText, MarkedText;

  // The plain-text mirror of the caret's line (or the selection's text).
  void MirrorLine();
  // The entry of 1-based position P of EditorText; -1 without entries.
  int AttrAt(int P) const;
  // Places the editor's caret at IMECaret.
  void MoveCaretToIME();

 private:
  void ReplaceSelection();
  // Steps of UpdateEditor.
  void CommitLineBreak(const String& M);
  void FillEmptyLine(const String& M);
  void ApplyChange(const String& M, bool Pending);
  void SetPiece(int First, int Last, const String& Piece, int S, bool Pending);
  void RemoveEntry(int First);

  // An element of the mirror was freed since the last MirrorLine.
  bool FLineStale = false;
  // The elements a change covers, removed after it (nil once freed).
  std::vector<TElement*> FPendingRemoval;
};

}  // namespace ht
