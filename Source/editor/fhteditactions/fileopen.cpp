// The open action: the file is read and converted whole before the
// document is replaced, so a failed open loses nothing, and binary word
// processor files are refused instead of shown as text and later
// overwritten with HTML under their own name.
#include <algorithm>

#include "base/format.h"
#include "base/stream.h"
#include "editor/fhteditactions/editactions.h"
#include "framework/dialogs.h"
#include "framework/forms.h"
#include "htplatform/panelrequests.h"
#include "htrtf/docxconverter.h"
#include "htrtf/rtfparser.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtFileOpen, THtEditAction)

namespace {

enum class TOpenKind { Html, HtmlNoName, Rtf, Docx };

// Up to 4 KiB of the file's start; raises the file system's error when the
// file cannot be opened.
std::string FileHead(const String& FileName) {
  TFileStream in(FileName, fmOpenRead);
  std::string head(4096, '\0');
  head.resize(static_cast<size_t>(std::max<int64_t>(0, in.Read(head.data(), static_cast<int64_t>(head.size())))));
  return head;
}

String LowerExt(const String& FileName) {
  const size_t slash = FileName.find_last_of(u'/');
  const size_t dot = FileName.find_last_of(u'.');
  if (dot == String::npos || (slash != String::npos && dot < slash)) return String();
  return LowerCase(FileName.substr(dot));
}

// How the file is read: by its extension, except that a file of the old
// binary word processor format (or any file with NUL bytes early on) is
// refused, and a ".doc" holding RTF is converted as RTF.
TOpenKind OpenKind(const String& FileName) {
  const String ext = LowerExt(FileName);
  const std::string head = FileHead(FileName);
  if (head.empty()) throw EFOpenError(Format(SFOpenError, {FileName, String(u"The file is empty")}));
  if (ext == u".rtf") return TOpenKind::Rtf;
  if (ext == u".docx") return TOpenKind::Docx;
  static const char kCompound[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  if (head.compare(0, 8, kCompound, 8) == 0 || head.find('\0') != std::string::npos) {
    // A UTF-16 text has NUL bytes too; its byte order mark tells it apart.
    const bool utf16 = head.size() >= 2 && ((uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE) ||
                                            (uint8_t(head[0]) == 0xFE && uint8_t(head[1]) == 0xFF));
    if (!utf16)
      throw EFOpenError(Format(SFOpenError, {FileName, String(u"The file is not a text or RTF document")}));
  }
  if (head.compare(0, 5, "{\\rtf") == 0) return TOpenKind::Rtf;
  return ext == u".doc" ? TOpenKind::HtmlNoName : TOpenKind::Html;
}

}  // namespace

THtFileOpen::THtFileOpen(TComponent* AOwner) : THtEditAction(AOwner), FDialog(std::make_unique<TOpenDialog>()) {
  FDialog->DefaultExt = u".htm";
  FDialog->Filter = u"HTML|*.htm;*.html|RTF|*.rtf|MS Word .docx|*.docx;*.doc|All|*.*";
}

THtFileOpen::~THtFileOpen() = default;

bool THtFileOpen::HandlesTarget(TObject* Target) {
  TObject* t = FEditor ? FEditor : Target;
  return t && ObjectAs<THtmlEditor>(t);
}

void THtFileOpen::UpdateTarget(TObject* Target) { THtEditAction::UpdateTarget(Target); }

void THtFileOpen::OnPrepareImage(TObject* Sender, TBytes& PictData, String& Ext, int32_t Width, int32_t Height,
                                 int32_t MappingMode) {
  (void)Sender;
  (void)PictData;
  (void)Ext;
  (void)Width;
  (void)Height;
  (void)MappingMode;
}

void THtFileOpen::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e) return;
  const bool ok = FDialog->Execute();
  FileName = FDialog->FileName;
  if (!ok || !ConfirmDiscard(this, e)) return;

  // Read and convert first: any error leaves the document as it was.
  const TOpenKind kind = OpenKind(FileName);
  const TRTFPrepareImageEvent prepare = [this](TObject* S, TBytes& P, String& X, int32_t W, int32_t H,
                                               int32_t M) { OnPrepareImage(S, P, X, W, H, M); };
  String text, encoding;
  switch (kind) {
    case TOpenKind::Rtf: text = TRTFParser::ConvertFile(FileName, prepare, nullptr); break;
    case TOpenKind::Docx: text = TDOCXConverter::ConvertFile(FileName, prepare, nullptr); break;
    default: text = LoadPageFile(FileName, &encoding); break;
  }

  // Replace, as one undoable step: the whole-document snapshot keeps the
  // older undo states valid across the rebuild.
  e->SetCurrent(nullptr);
  if (e->Doc()) e->DocChanged(e->Doc(), eopOther, true);
  // Only a file read as HTML under a name of its own keeps it: saving an
  // imported document asks for a new name. The name is the base of the
  // page's relative pictures, so it is set before the page is built.
  const String previousFile = e->CurrentFile;
  e->CurrentFile = kind == TOpenKind::Html ? FileName : String();
  TStrings* lines = e->HTML();
  try {
    lines->BeginUpdate();
    try {
      lines->SetEncoding(kind == TOpenKind::Html || kind == TOpenKind::HtmlNoName ? encoding : String());
      lines->SetText(text);
    } catch (...) {
      lines->EndUpdate();
      throw;
    }
    lines->EndUpdate();
  } catch (...) {
    e->CurrentFile = previousFile;
    throw;
  }
  // The page just read is unmodified already while pending events run: an
  // action they dispatch (another open) must not ask to save it.
  e->SetModified(false);
  Application().ProcessMessages();
  e->SetModified(false);
  if (e->Doc()) e->Doc()->EnableSelection = true;
  AfterAction(e);
}

}  // namespace ht
