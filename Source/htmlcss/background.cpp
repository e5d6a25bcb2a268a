/*
 * Decodes CSS background values from a token sequence into the fields of TElementBackground.
 * Decode walks the tokens once: keywords and addresses are stored on the spot, while gradient
 * functions go to DecodeLinear or DecodeRadial, which gather colours through DecodeStops and let
 * NormaliseStops place those without a position. All of them move one shared cursor; a gradient
 * read to its end leaves it on the closing parenthesis, which Decode's loop then steps over.
 * Position tokens are only noted by index and decoded after the walk.
 */
#include "htmlcss/background.h"

#include <cmath>

#include "htutils/colors.h"
#include "htutils/strutils.h"
#include "htutils/urlutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TElementBackground, TObject)

namespace {

bool StartsWithText(StringView S, StringView Prefix) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

// Moves the cursor from a function token to its closing parenthesis (or
// the end of the value).
void SkipFunction(TCSSTokenSequence& TS) {
  // Only opening parentheses count, since a function name is followed by one of its own: rgb(1, 2)
  // goes to depth 1 and back to 0 at its end.
  int depth = 0;
  while (TS.Next()) {
    if (TS.T->CType == ctOpenPar || TS.T->CType == ctFunction) {
      if (TS.T->CType == ctOpenPar) ++depth;
    } else if (TS.T->CType == ctClosePar) {
      if (--depth <= 0) return;
    }
  }
}

// Decodes the token at Index of TS's array into M.
void DecodeAt(const TCSSTokenSequence& TS, int Index, TMeasure& M) {
  TCSSTokenSequence s;
  s.Init(TS.FPTokens);
  s.Next(Index);
  if (s.T) M.Decode(s);
}

// A colour at the cursor, read and passed over (a function colour up to its
// closing parenthesis). False when the token is no colour.
bool ReadStopColor(TCSSTokenSequence& TS, uint32_t& Color) {
  const bool fn = TS.T->CType == ctFunction;
  const int at = TS.Index;
  const bool ok = TS.ReadColor(Color);
  // An rgb() colour has been read up to its ")"; any other function is
  // passed over from its name.
  if (fn && !(TS.T && TS.T->CType == ctClosePar && TS.Index > at)) {
    // ReadColor may have moved on or reached the end, so Index, T and Eof are all put back to the
    // name before skipping. Stopping short of the colour's own closing parenthesis would make
    // DecodeStops take that one for the end of the gradient.
    TS.Index = at;
    TS.T = &(*TS.FPTokens)[static_cast<size_t>(at)];
    TS.Eof = false;
    SkipFunction(TS);
  }
  return ok;
}

// Whether a radial gradient's first token is a colour stop rather than its
// shape, size or centre.
bool StartsWithColor(const TCSSToken& T) {
  switch (T.CType) {
    case ctHash:
      return true;
    case ctFunction:
      return StartsWithText(T.Name, u"rgb");
    case ctIdent: {
      static const char16_t* const Words[] = {u"at", u"circle", u"ellipse", u"closest-side",
                                              u"closest-corner", u"farthest-side", u"farthest-corner"};
      for (const char16_t* w : Words)
        if (SameText(T.Name, w)) return false;
      return ParseHtmlColor(T.Name) != clInvalid;
    }
    default:
      return false;
  }
}

}  // namespace

float GradientDirectionAngle(TGradientDirection D) {
  switch (D) {
    case gsTop: return 0;
    case gsLeft: return -90;
    case gsRight: return 90;
    case gsBottom: return 180;
    case gsTopLeft: return -45;
    case gsTopRight: return 45;
    case gsBottomLeft: return -135;
    case gsBottomRight: return 135;
  }
  return 180;
}

void TElementBackground::Clear() {
  Image.clear();
  ImageKey.clear();
  // Only this reference is dropped: the array may be shared with another background through
  // Assign.
  Gradient.Stops.reset();
}

void TElementBackground::Assign(const TElementBackground* Source) {
  if (!Source || Source == this) return;
  Image = Source->Image;
  Gradient = Source->Gradient;
  Repeat = Source->Repeat;
  Origin = Source->Origin;
  Attachment = Source->Attachment;
  SizeKind = Source->SizeKind;
  SizeWidth.Assign(Source->SizeWidth);
  SizeHeight.Assign(Source->SizeHeight);
  PositionX.Assign(Source->PositionX);
  PositionY.Assign(Source->PositionY);
  BaseURL = Source->BaseURL;
}

void TElementBackground::NormaliseStops() {
  if (!Gradient.Stops) return;
  TGradientStops& st = *Gradient.Stops;
  const size_t n = st.size();
  // Stops without a position are spread evenly by index: three give 0, 50 and 100 percent. A lone
  // stop divides by 1 instead of 0 and lands at 0.
  const double step = 100.0 / static_cast<double>(n > 1 ? n - 1 : 1);
  for (size_t i = 0; i < n; ++i)
    if (st[i].Position.Auto()) {
      st[i].Position.SetValue(static_cast<float>(step * static_cast<double>(i)));
      st[i].Position.FMUnit = muPercent;
    }
}

bool TElementBackground::DecodeStops(TCSSTokenSequence& TS) {
  for (; TS.T; TS.Next()) {
    switch (TS.T->CType) {
      case ctClosePar:
        return true;
      case ctIdent:
      case ctHash:
      case ctFunction: {
        uint32_t c = 0;
        if (!ReadStopColor(TS, c)) return false;
        if (!Gradient.Stops) Gradient.Stops = std::make_shared<TGradientStops>();
        TGradientStop s;
        s.Position.Init(Gradient.CenterX.Style);
        s.Color = c;
        Gradient.Stops->push_back(s);
        if (!TS.T) return true;
        break;
      }
      case ctPercentage:
      case ctDimension:
        if (Gradient.Stops && !Gradient.Stops->empty()) Gradient.Stops->back().Position.Decode(TS);
        break;
      default:
        break;
    }
  }
  return true;
}

bool TElementBackground::DecodeLinear(TCSSTokenSequence& TS) {
  Gradient.Radial = false;
  Gradient.Angle = 180;
  Gradient.Direction = gsBottom;
  if (!TS.Next() || !TS.Next()) return true;
  bool to = false;
  if (TS.T->CType == ctIdent && SameText(TS.T->Name, u"to")) {
    to = true;
    if (!TS.Next()) return true;
  }
  TGradientDirection d;
  if (TS.T->CType == ctIdent && StrToEnumValue<TGradientDirection>(u"gs", TS.T->Name, d)) {
    // Without "to", top names the side where the gradient starts, so linear-gradient(top, ...)
    // gives gsBottom and 180 degrees, while "to top" gives 0.
    if (!to && d == gsTop) d = gsBottom;
    Gradient.Direction = d;
    if (!TS.Next()) return true;
    TGradientDirection d2;
    if (TS.T->CType == ctIdent && StrToEnumValue<TGradientDirection>(u"gs", TS.T->Name, d2)) {
      // Takes the two words in either order, so "top left" and "left top" both give gsTopLeft;
      // words that make no corner, such as left and right, leave R as it was.
      auto pair = [](TGradientDirection A, TGradientDirection B, TGradientDirection& R) {
        const bool top = A == gsTop || B == gsTop, bottom = A == gsBottom || B == gsBottom;
        const bool left = A == gsLeft || B == gsLeft, right = A == gsRight || B == gsRight;
        if (top && left) R = gsTopLeft;
        else if (top && right) R = gsTopRight;
        else if (bottom && left) R = gsBottomLeft;
        else if (bottom && right) R = gsBottomRight;
      };
      // The first word may have been turned round above; the pair is read
      // from the words as written.
      TGradientDirection first;
      StrToEnumValue<TGradientDirection>(u"gs", TS.FPTokens->at(static_cast<size_t>(TS.Index - 1)).Name, first);
      pair(first, d2, Gradient.Direction);
      if (!TS.Next()) return true;
    }
    Gradient.Angle = GradientDirectionAngle(Gradient.Direction);
  } else if (TS.T->MUnit == muDeg && TS.T->CType == ctDimension) {
    Gradient.Angle = TS.T->AsFloat;
    if (!TS.Next()) return true;
  }
  // False makes Decode return at once, before the positions it noted are placed.
  if (!DecodeStops(TS)) return false;
  NormaliseStops();
  return true;
}

void TElementBackground::DecodeRadial(TCSSTokenSequence& TS) {
  Gradient.Radial = true;
  if (!TS.Next() || !TS.Next()) return;
  // Starts from the middle, 50% 50%, so a centre left by an earlier value does not carry over.
  Gradient.CenterX.Init(Gradient.CenterX.Style);
  Gradient.CenterX.SetValue(50);
  Gradient.CenterX.FMUnit = muPercent;
  Gradient.CenterY.Init(Gradient.CenterY.Style);
  Gradient.CenterY.SetValue(50);
  Gradient.CenterY.FMUnit = muPercent;
  // Shape, size and centre come before the first comma; when the value
  // starts with a colour they are left out and the stops begin at once.
  const bool prelude = !StartsWithColor(*TS.T);
  for (; prelude && TS.T && TS.T->CType != ctComma && TS.T->CType != ctClosePar; TS.Next()) {
    if (TS.T->CType != ctIdent || !SameText(TS.T->Name, u"at")) continue;
    if (!TS.Next()) return;
    Gradient.CenterX.Decode(TS);
    if (!TS.Next()) return;
    // With a single coordinate, as in "at 20%, red", CenterY keeps its 50 percent.
    if (TS.T->CType == ctComma) break;
    Gradient.CenterY.Decode(TS);
  }
  if (!TS.T) return;
  if (!DecodeStops(TS)) {
    // A stop that is no colour ends this gradient only.
    while (TS.T && TS.T->CType != ctClosePar) TS.Next();
    return;
  }
  NormaliseStops();
}

void TElementBackground::Decode(TCSSTokenSequence& TS) {
  // A name with a leading "-", such as a vendor-prefixed gradient, is ignored before anything is
  // reset, so what an earlier value gave stays in force.
  if (!TS.T || StartsWithText(TS.T->Name, u"-")) return;
  // Resetting the pointer rather than emptying the array keeps backgrounds that share it by Assign
  // unchanged; DecodeStops makes a new one at the first colour.
  Gradient.Stops.reset();
  int h = -1, v = -1;
  // The first free value goes to the horizontal slot and the next to the vertical one: "10px 20px"
  // sets h, then v, and in "top center" the word center still lands in h.
  auto horizontal = [&](int I) {
    if (h < 0) h = I;
    else v = I;
  };
  for (; TS.T; TS.Next()) {
    const TCSSToken& t = *TS.T;
    const int at = TS.Position();
    switch (t.CType) {
      case ctIdent: {
        int k;
        if (SameText(t.Name, u"none")) {
          Image.clear();
          return;
        }
        if (StrToEnumValue<TBackgroundSize>(u"bs", t.Name, k)) SizeKind = static_cast<TBackgroundSize>(k);
        else if (StrToEnumValue<TBackgroundRepeat>(u"br", t.Name, k)) Repeat = static_cast<TBackgroundRepeat>(k);
        else if (StrToEnumValue<TBackgroundOrigin>(u"bo", t.Name, k)) Origin = static_cast<TBackgroundOrigin>(k);
        else if (StrToEnumValue<TBackgroundAttachment>(u"ba", t.Name, k))
          Attachment = static_cast<TBackgroundAttachment>(k);
        else if (SameText(t.Name, u"left") || SameText(t.Name, u"right")) h = at;
        else if (SameText(t.Name, u"top") || SameText(t.Name, u"bottom") || SameText(t.Name, u"middle")) v = at;
        else if (SameText(t.Name, u"center")) horizontal(at);
        break;  // any other name is the colour, which belongs to background-color
      }
      case ctNumber:
      case ctPercentage:
      case ctDimension:
        horizontal(at);
        break;
      case ctURI:
        // A data: URL is kept as written, because decoding would alter the escapes inside its
        // content.
        Image = StartsWithText(t.Name, u"data:") ? t.Name : URLDecode(t.Name);
        break;
      case ctFunction:
        if (SameText(t.Name, u"linear-gradient")) {
          if (!DecodeLinear(TS)) return;
        } else if (SameText(t.Name, u"radial-gradient")) {
          DecodeRadial(TS);
        } else if (SameText(t.Name, u"blur") || StartsWithText(t.Name, u"rgb")) {
          // Passed over whole, or the numbers of rgb(1, 2, 3) would be taken for positions.
          SkipFunction(TS);
        } else {
          while (TS.T && TS.T->CType != ctCloseBr) TS.Next();
        }
        break;
      default:
        break;
    }
    if (!TS.T) break;
  }
  auto place = [&](int I, TMeasure& M, bool Vertical) {
    // No token was noted for this axis: the measure keeps its earlier value.
    if (I < 0) return;
    const TCSSToken& t = (*TS.FPTokens)[static_cast<size_t>(I)];
    if (t.CType == ctNumber) {
      // Clamped to 2e9 either way so the cast stays within int; halves round to even in the
      // default rounding mode, 2.5 giving 2.
      M.SetIntPixels(static_cast<int>(std::nearbyint(std::fmax(std::fmin(t.AsFloat, 2e9f), -2e9f))));
    } else if (t.CType == ctIdent && Vertical && SameText(t.Name, u"middle")) {
      // Renamed in a copy, so the declaration's own tokens keep the word middle.
      TCSSToken c = t;
      c.Name = u"center";
      TCSSTokenSequence s;
      s.InitStore({c});
      M.Decode(s);
    } else if (t.CType == ctIdent || t.CType == ctDimension || t.CType == ctPercentage) {
      DecodeAt(TS, I, M);
    }
  };
  place(h, PositionX, false);
  place(v, PositionY, true);
}

}  // namespace ht
