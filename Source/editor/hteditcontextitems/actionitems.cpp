/*
 * Implements the alignment, print, copy and add-image buttons, with the alignment button's
 * drop-down. Render sets a button's Id and returns its markup; a click then acts on the panel's
 * editor. The alignment button also follows the caret and remembers in FLastAlign which icon it
 * shows, so that UpdateState rewrites it only on a change. The image button runs a modal dialog
 * and, where it alters an element itself, calls DocChanged first.
 */
#include "editor/hteditcontextitems/actionitems.h"

#include <cmath>

#include "base/stream.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/addimageform.h"
#include "editor/hteditcontextitems/insertitems.h"
#include "editor/htmledit/editor.h"
#include "framework/choicectrls.h"
#include "framework/stdctrls.h"
#include "framework/toolctrls.h"
#include "htcanvas/attributes.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmlpars/serialize.h"
#include "htutils/textfile.h"

namespace ht {

// These aliases keep the comma between template arguments out of HT_IMPLEMENT_CLASS: the
// preprocessor would split the argument there.
template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;
using THtEditContextAlignClassImpl = THtEditContextItemClassOf<THtEditContextAlign, THtEditContextAlignClass>;
using THtEditContextPrintClassImpl = THtEditContextItemClassOf<THtEditContextPrint, THtEditContextPrintClass>;
using THtEditContextAddImageClassImpl =
    THtEditContextItemClassOf<THtEditContextAddImage, THtEditContextAddImageClass>;

HT_IMPLEMENT_CLASS(THtEditContextAlign, THtEditContextAlignClassImpl, THtEditContextLiveItem)
HT_IMPLEMENT_CLASS(THtEditContextAlignList, THtEditContextHTMLItemClassOf<THtEditContextAlignList>,
                   THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextPrint, THtEditContextPrintClassImpl, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextCopy, THtEditContextItemClassOf<THtEditContextCopy>, THtEditContextItem)
HT_IMPLEMENT_CLASS(THtEditContextAddImage, THtEditContextAddImageClassImpl, THtEditContextHTMLItem)

namespace {

bool StartsText(const String& S, StringView Prefix) {
  return S.size() >= Prefix.size() && SameText(StringView(S).substr(0, Prefix.size()), Prefix);
}

}  // namespace

String EmbeddedImageFormat(const TBytes& Bytes, const String& Fallback) {
  // Data under six bytes is not examined at all; five bytes with the fallback "PNG" give "PNG".
  if (Bytes.size() < 6) return Fallback;
  switch (DetectImageType(Bytes.data(), Bytes.size())) {
    case 2: return u"bmp";
    case 3: return u"jpeg";
    case 4: return u"png";
    case 5: return u"gif";
    default: return Fallback;
  }
}

// --- alignment -----------------------------------------------------------------------

String AlignIcon(THAlign A) {
  const char16_t* d = nullptr;
  const char16_t* stroke = u"\"windowtext\"";
  switch (A) {
    case thLeft: d = u"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14"; break;
    // The long lines are 14 wide and the short ones 8, so a centred short line starts at (14 - 8)
    // / 2 = 3 and a right-aligned one at 14 - 8 = 6.
    case thCenter: d = u"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14"; break;
    case thRight:
      d = u"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14";
      // This value goes into the tag without quotes. It still parses because the text appended
      // after it begins with a space, which ends an unquoted attribute value.
      stroke = u"windowtext";
      break;
    case thJustify: d = u"M0,3 h14 M0,6 h14 M0,9 h14 M0,12 h14 M0,15 h14"; break;
    // UpdateState takes the empty string as the sign to leave the button alone.
    default: return String();
  }
  return String(u"<svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\"><path stroke=") + stroke +
         u" d=\"" + d + u"\"/></svg>";
}

bool THtEditContextAlignClass::IsApplicable(const TObject* E, bool AllowCollapse) const {
  const auto* ed = ObjectAs<THtmlEditor>(E);
  if (!AllowCollapse || !ed) return false;
  // The limit grows with the resolution: 1000 pixels at 96 DPI, 1500 at 144 DPI.
  return ed->ClientWidth() <= ed->CurrentDPI * 1000.0f / 96.0f;
}

String THtEditContextAlign::Render() {
  Id = u"align";
  THtmlEditor* ed = Editor();
  // Records the alignment the markup below is drawn for, which UpdateState compares with the
  // caret's. Without an icon for it the button starts with no svg inside.
  FLastAlign = ed ? ed->TextStyle.fParaAlign : thInherit;
  FSubmenuClass = THtEditContextAlignList::StaticClass();
  return u"<div id=\"align\" class=\"ecbutton down fade\" style=\"width:18px\">" + AlignIcon(FLastAlign) + u"</div>";
}

void THtEditContextAlign::UpdateState() {
  THtEditContextLiveItem::UpdateState();
  THtmlEditor* ed = Editor();
  if (!ed) return;
  const THAlign a = ed->TextStyle.fParaAlign;
  const String icon = AlignIcon(a);
  // FLastAlign keeps its old value when the new alignment has no icon, so it still names the icon
  // on display and going back to that alignment costs no rewrite.
  if (a == FLastAlign || icon.empty()) return;
  TElement* button = SelfElement();
  TElement* svg = nullptr;
  // Only direct children are searched. Replacing just the svg leaves the button element in place;
  // a button rendered without an icon gets its first one through SetInnerHTML.
  for (int i = 0; i < button->Count() && !svg; ++i)
    if (TElement* c = button->GetChild(i); c && c->Tag() == u"svg") svg = c;
  if (svg)
    svg->SetOuterHTML(icon);
  else
    button->SetInnerHTML(icon);
  FLastAlign = a;
}

void THtEditContextAlign::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  // The id is read before HideSubmenu because Sender belongs to the drop-down being closed.
  const String id = Sender ? Sender->GetAttribute(u"id") : String();
  HideSubmenu();
  THtmlEditor* ed = Editor();
  if (!ed) return;
  static const struct {
    const char16_t* Id;
    THAlign Align;
  } kRows[] = {{u"left", thLeft}, {u"center", thCenter}, {u"right", thRight}, {u"full", thJustify}};
  // These ids must match the ones THtEditContextAlignList::Render writes; a click with another id
  // changes nothing.
  for (const auto& r : kRows)
    if (id == r.Id) ed->TextStyle.SetAlignment(r.Align);
}

String THtEditContextAlignList::Render() {
  String s;
  for (const auto& [id, a] : {std::pair<const char16_t*, THAlign>{u"left", thLeft}, {u"center", thCenter},
                              {u"right", thRight}, {u"full", thJustify}})
    s += String(u"<div id=\"") + id + u"\" class=\"ecbutton fade\">" + AlignIcon(a) + u"</div>";
  return s;
}

// --- print -------------------------------------------------------------------------------

bool THtEditContextPrintClass::IsApplicable(const TObject*, bool) const { return HtPreview != nullptr; }

String THtEditContextPrint::Render() {
  Id = u"print";
  // The translated hint is escaped because a quote in it would end the title attribute.
  return u"<div id=\"print\" class=\"ecbutton fade\" title=\"" +
         HtmlAttrEscape(Translate(u"printbtn_hint", u"Print") + u" (p)") +
         u"\" style=\"width:16px;height:18px\"><svg width=\"16\" height=\"16\" viewBox=\"0 0 64 64\" "
         u"fill=\"windowtext\"><path d=\"M16,4 h32 v14 h-4 v-10 h-24 v10 h-4 z\"/>"
         u"<path d=\"M6,20 h52 a4,4 0 0 1 4,4 v22 a4,4 0 0 1 -4,4 h-8 v-4 h8 v-22 h-52 v22 h8 v4 h-8 "
         u"a4,4 0 0 1 -4,-4 v-22 a4,4 0 0 1 4,-4 z\"/><path d=\"M16,38 h32 v22 h-32 z M20,42 v14 h24 v-14 z\"/>"
         u"<circle cx=\"52\" cy=\"28\" r=\"3\"/></svg></div>";
}

void THtEditContextPrint::OnClick(TElement*, TMouseButton, TShiftState) {
  // One flag for the whole process, so an open preview blocks the print buttons of other editors
  // too.
  static bool showing = false;
  THtmlEditor* ed = Editor();
  // Held for the call: the service may be replaced while its window shows.
  const std::shared_ptr<IHtPreview> preview = HtPreview;
  if (!ed || !preview || showing) return;
  showing = true;
  try {
    preview->Show(ed->Doc(), String(), u"Preview", 1200, 800);
  } catch (...) {
    // Without this reset an exception from Show would leave printing disabled until the process
    // ends.
    showing = false;
    throw;
  }
  showing = false;
}

// --- copy --------------------------------------------------------------------------------

String THtEditContextCopy::Render() {
  Id = u"copy";
  return u"<div id=\"copy\" class=\"ecbutton fade\" style=\"width: 17px\"><svg fill=\"#000000\" height=\"16\" "
         u"width=\"16\" viewBox=\"0 -2 64 62\"><path d=\"M20,0 h30 l14,14 v34 h-44 z M24,4 v40 h36 v-28 h-12 "
         u"v-12 z\"/><path d=\"M4,12 h12 v4 h-8 v40 h36 v-4 h4 v8 h-44 z\"/></svg></div>";
}

void THtEditContextCopy::OnClick(TElement*, TMouseButton, TShiftState) {
  // The owner's editor is fetched as a general object and must prove to be a THtmlEditor; with no
  // owner or another kind of editor the click does nothing.
  if (auto* ed = FOwner ? ObjectAs<THtmlEditor>(FOwner->Editor()) : nullptr) ed->CopySelectiontoClipboard();
}

// --- add image ---------------------------------------------------------------------------

bool THtEditContextAddImageClass::IsApplicable(const TObject*, bool) const { return true; }

String THtEditContextAddImage::Render() {
  Id = u"addimage";
  return u"<div id=\"addimage\" class=\"ecbutton fade\" title=\"" + HtmlAttrEscape(Translate(u"Insert image")) +
         u"\" width=\"18px\"><svg viewBox=\"60 80 190 200\" width=\"18\" height=\"18\">"
         u"<path style=\"fill:appworkspace;\" d=\"M70,250 l60,-90 l40,50 l30,-35 l45,75 z\"/>"
         u"<circle style=\"fill:#FFC107;\" cx=\"192\" cy=\"106.667\" r=\"30\"/></svg></div>";
}

void THtEditContextAddImage::OnClick(TElement*, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  // EditImage and InsertImage use the editor and its current element without testing them again,
  // so they rely on this check.
  if (!ed || !ed->Current()) return;
  TOwned<TAddImageForm> f(NewObject<TAddImageForm>(ed->Owner()));
  f->SetCaption(Translate(f->Caption()));
  if (FOwner) FOwner->LocalizeForm(f.get());
  // The element at the caret picks the mode: an image is edited in place, anything else leads to
  // insertion.
  if (TElement* img = ObjectAs<TImageElement>(ed->Current()))
    EditImage(f.get(), img);
  else
    InsertImage(f.get());
}

void THtEditContextAddImage::EditImage(TAddImageForm* F, TElement* Img) {
  THtmlEditor* ed = Editor();
  auto* image = static_cast<TImageElement*>(Img);
  // An embedded picture keeps its source in Url only; a parsed one may not
  // have loaded it into Url yet.
  const String source = image->Url.empty() ? Img->GetAttribute(u"src") : image->Url;
  const bool embedded = StartsText(source, u"data:");
  if (embedded) {
    F->FileNameEdit->SetEnabled(false);
    F->UrlEdit->SetEnabled(false);
    F->EmbedBox->SetIsChecked(true);
  } else {
    F->UrlEdit->SetText(source);
  }
  const TFloat fl = StyleFloat(Img->BaseStyle());
  if (fl == fLeft) F->AlignLeft->SetIsChecked(true);
  if (fl == fRight) F->AlignRight->SetIsChecked(true);
  const TBaseElementStyle* st = Img->BaseStyle();
  // A size is offered only if the image's style declares it; otherwise the field keeps the value
  // the form came with.
  if (st && st->PropertySet.Contains(cspWidth)) F->WidthEdit->SetValue(std::round(Img->CalcWidth()));
  if (st && st->PropertySet.Contains(cspHeight)) F->HeightEdit->SetValue(std::round(Img->CalcHeight()));
  if (F->ShowModal() != mrOk) return;
  // Reached only after the dialog is accepted, and called before the first change, so cancelling
  // leaves the document untouched.
  ed->DocChanged(Img, eopOther, true);
  Img->SetAttribute(u"align", F->AlignLeft->IsChecked() ? u"left" : F->AlignRight->IsChecked() ? u"right" : u"");
  // An embedded picture keeps its source: its fields were not offered.
  if (!embedded) {
    // A file name wins over a URL when both are filled in; with both empty the source stays as it
    // was.
    if (!F->FileNameEdit->Text().empty())
      image->SetUrl(AsReadBack(F->FileNameEdit->Text()));
    else if (!F->UrlEdit->Text().empty())
      image->SetUrl(AsReadBack(F->UrlEdit->Text()));
  }
  const long w = std::lround(F->WidthEdit->Value()), h = std::lround(F->HeightEdit->Value());
  // Zero means no size was given and leaves any existing declaration alone. Values are rounded
  // first, so 120.6 writes "width: 121px;" while 0.4 writes nothing.
  if (w != 0) Img->AddCSS(u"width: " + IntToStr(w) + u"px;", true);
  if (h != 0) Img->AddCSS(u"height: " + IntToStr(h) + u"px;", true);
  ed->Refresh(true);
}

void THtEditContextAddImage::InsertImage(TAddImageForm* F) {
  THtmlEditor* ed = Editor();
  auto* block = static_cast<TElement*>(ed->Current()->NearestBlockParent());
  // Lists the block and its ancestors, innermost first and stopping before html. The position in
  // the list is therefore the number of steps up from the block, which the background case below
  // depends on.
  for (TElement* e = block; e && e->Tag() != u"html" && ObjectAs<TElement>(e); e = e->Parent())
    F->ElementCombo->AddItem(e->Tag());
  F->ElementCombo->ItemsChanged();
  F->ElementCombo->SetItemIndex(0);
  if (F->ShowModal() != mrOk) return;
  const String file = AsReadBack(F->FileNameEdit->Text());
  const bool embed = F->EmbedBox->IsChecked(), background = F->AlignBackground->IsChecked();
  // An embedded inline picture is handed over as bytes and needs no URL, so it is finished here.
  // An embedded background goes on to the end of the method.
  if (!file.empty() && embed && !background) {
    const TBytes bytes = ReadFileBytes(file);
    ed->AddImageAtCursor(bytes, String(), EmbeddedImageFormat(bytes, u"PNG"), String());
    return;
  }
  String src;
  if (!file.empty()) {
    src = file;
    for (Char& c : src)
      if (c == u'\\') c = u'/';
    if (!StartsText(src, u"file://")) src = u"file://" + src;
  } else {
    src = AsReadBack(F->UrlEdit->Text());
    // An address typed without either scheme is taken as http.
    if (!StartsText(src, u"http://") && !StartsText(src, u"https://")) src = u"http://" + src;
  }
  const String align = F->AlignLeft->IsChecked() ? u"left" : F->AlignRight->IsChecked() ? u"right" : u"";
  if (!background) {
    ed->AddImageAtCursor(src, int(std::lround(F->WidthEdit->Value())), int(std::lround(F->HeightEdit->Value())),
                         align);
    return;
  }
  TElement* target = block;
  // Climbs as many parents as the chosen index: with p, div and body listed, index 2 goes from p
  // to body. The Parent test stops the climb at the topmost element.
  for (int i = 0; i < F->ElementCombo->ItemIndex() && target && target->Parent(); ++i) target = target->Parent();
  if (!target) return;
  if (embed) {
    // The file is read before DocChanged, so if reading throws, neither that call nor the change
    // to the element has happened.
    const TBytes bytes = ReadFileBytes(file);
    ed->DocChanged(target, eopOther, true);
    // Embedded data goes into the background attribute as a data URL, whereas a linked picture
    // becomes a CSS declaration. Bytes of an unrecognised type are labelled "bitmap".
    target->SetAttribute(u"background",
                         u"data:image/" + EmbeddedImageFormat(bytes, u"bitmap") + u";base64," + BytesToBase64(bytes));
  } else {
    ed->DocChanged(target, eopOther, true);
    target->AddCSS(u"background-image: " + CSSUrl(src) + u";", true);
  }
  ed->Refresh(true);
}

}  // namespace ht
