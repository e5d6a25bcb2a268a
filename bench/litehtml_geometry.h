// litehtml's container for the painting benchmarks that build geometry:
// litehtml hands a container each box's border and background description,
// and a drawing container turns them into paths before any pixel is drawn.
// This one does that (a filled mitred polygon per side, two for double and
// the 3D styles, a stroked centre line for dots and dashes, arcs at rounded
// corners, the background's rectangle or rounded path) with the paths of
// the surface our engine paints on in the same benchmarks, one that draws
// nothing but counts, so both engines build the same kind of geometry into
// the same kind of sink.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "litehtml_peer.h"
#include "nullcanvas.h"

namespace ht::bench {

// litehtml's container that turns each border and background into surface
// geometry, as a drawing container does.
class TLitehtmlGeometryContainer : public TLitehtmlContainer {
 public:
  TLitehtmlGeometryContainer() : Surface(MakeOwned<TNullCanvas>()) {}

  void draw_background(litehtml::uint_ptr, const litehtml::background_paint& B) override {
    if (B.color.alpha == 0) return;
    const litehtml::position& r = B.clip_box;
    auto path = NewPath();
    Rounded(path.get(), static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
            static_cast<float>(r.height), B.border_radius, 0, 0, 0, 0);
    Surface->FillPath(Surface->GetBrush(Color(B.color)), path.get());
  }

  void draw_borders(litehtml::uint_ptr, const litehtml::borders& B, const litehtml::position& P, bool) override {
    const float x = static_cast<float>(P.x), y = static_cast<float>(P.y);
    const float w = static_cast<float>(P.width), h = static_cast<float>(P.height);
    const float t = LinedWidth(B.top), r = LinedWidth(B.right), b = LinedWidth(B.bottom), l = LinedWidth(B.left);
    const litehtml::border_radiuses& rd = B.radius;
    const bool square = rd.top_left_x == 0 && rd.top_right_x == 0 && rd.bottom_right_x == 0 && rd.bottom_left_x == 0;
    // Each side: its outer edge from corner to corner, the inner edge back.
    // Corners are mitred; a rounded corner follows its outer and inner arcs.
    struct TSide {
      const litehtml::border* Border;
      float W;
    };
    const TSide sides[] = {{&B.top, t}, {&B.right, r}, {&B.bottom, b}, {&B.left, l}};
    for (int s = 0; s < 4; ++s) {
      const litehtml::border& side = *sides[s].Border;
      const float sw = sides[s].W;
      if (sw <= 0 || side.color.alpha == 0) continue;
      const uint32_t color = Color(side.color);
      if (side.style == litehtml::border_style_dotted || side.style == litehtml::border_style_dashed) {
        THtPen* pen = Surface->GetPen(color, sw);
        pen->SetStyle(side.style == litehtml::border_style_dotted ? hpsDot : hpsDash);
        if (square) {
          const float m = sw / 2;
          const float x1 = s == 1 ? x + w - m : s == 3 ? x + m : x;
          const float y1 = s == 0 ? y + m : s == 2 ? y + h - m : y;
          const float x2 = s == 0 || s == 2 ? x + w : x1, y2 = s == 1 || s == 3 ? y + h : y1;
          Surface->DrawLine(pen, x1, y1, x2, y2);
        } else {
          auto path = NewPath();
          SidePath(path.get(), s, x + l / 2, y + t / 2, w - (l + r) / 2, h - (t + b) / 2, rd, false);
          Surface->DrawPath(pen, path.get());
        }
        pen->SetStyle(hpsSolid);
        continue;
      }
      // Double lines are an outer and an inner third, the 3D styles an
      // outer and an inner half in two shades.
      const bool two = side.style == litehtml::border_style_double || side.style >= litehtml::border_style_groove;
      const float k = side.style == litehtml::border_style_double ? 1.0f / 3 : 0.5f;
      const int bands = two ? 2 : 1;
      for (int band = 0; band < bands; ++band) {
        const float from = two ? (band == 0 ? 0 : 1 - k) : 0, to = two ? (band == 0 ? k : 1) : 1;
        auto path = NewPath();
        Band(path.get(), s, x, y, w, h, t, r, b, l, from, to, rd, square);
        const uint32_t c = two && side.style != litehtml::border_style_double && band == 1 ? Darker(color) : color;
        Surface->FillPath(Surface->GetBrush(c), path.get());
      }
    }
  }

  int Fills() const { return Surface->Fills; }
  int Strokes() const { return Surface->Strokes; }
  void ResetCounts() { Surface->Fills = Surface->Strokes = Surface->Shadows = 0; }

 private:
  TOwned<TNullCanvas> Surface;

  std::unique_ptr<THtPath> NewPath() {
    std::unique_ptr<THtPath> p(Surface->PathClass()->Create(false));
    p->SetFillModeWinding(true);
    return p;
  }
  static float LinedWidth(const litehtml::border& B) {
    return B.style == litehtml::border_style_none || B.style == litehtml::border_style_hidden
               ? 0.0f
               : static_cast<float>(B.width);
  }
  static uint32_t Color(const litehtml::web_color& C) {
    return static_cast<uint32_t>(C.alpha) << 24 | static_cast<uint32_t>(C.red) << 16 |
           static_cast<uint32_t>(C.green) << 8 | C.blue;
  }
  static uint32_t Darker(uint32_t C) { return (C & 0xFF000000u) | ((C >> 1) & 0x007F7F7Fu); }

  // A rectangle with the given corner radii, each less the inset of its two
  // sides, as one closed path.
  static void Rounded(THtPath* P, float X, float Y, float W, float H, const litehtml::border_radiuses& Rd, float T,
                      float R, float B, float L) {
    auto rx = [](int V, float In) { return std::max(0.0f, static_cast<float>(V) - In); };
    const float tlx = rx(Rd.top_left_x, L), tly = rx(Rd.top_left_y, T), trx = rx(Rd.top_right_x, R),
                trY = rx(Rd.top_right_y, T), brx = rx(Rd.bottom_right_x, R), bry = rx(Rd.bottom_right_y, B),
                blx = rx(Rd.bottom_left_x, L), bly = rx(Rd.bottom_left_y, B);
    P->MoveTo(X + tlx, Y);
    P->LineTo(X + W - trx, Y);
    if (trx > 0 && trY > 0) P->AddArc(X + W - 2 * trx, Y, 2 * trx, 2 * trY, 270, 90, 1.0f);
    P->LineTo(X + W, Y + H - bry);
    if (brx > 0 && bry > 0) P->AddArc(X + W - 2 * brx, Y + H - 2 * bry, 2 * brx, 2 * bry, 0, 90, 1.0f);
    P->LineTo(X + blx, Y + H);
    if (blx > 0 && bly > 0) P->AddArc(X, Y + H - 2 * bly, 2 * blx, 2 * bly, 90, 90, 1.0f);
    P->LineTo(X, Y + tly);
    if (tlx > 0 && tly > 0) P->AddArc(X, Y, 2 * tlx, 2 * tly, 180, 90, 1.0f);
    P->CloseFigure();
  }

  // The open path of side S along the rectangle (X, Y, W, H): half of its
  // first corner's arc, the straight part, half of the second's (Reverse:
  // the other way round).
  static void SidePath(THtPath* P, int S, float X, float Y, float W, float H, const litehtml::border_radiuses& Rd,
                       bool Reverse) {
    struct TCorner {
      float RX, RY, CX, CY;
    };
    const TCorner c[4] = {
        {static_cast<float>(Rd.top_left_x), static_cast<float>(Rd.top_left_y), X, Y},
        {static_cast<float>(Rd.top_right_x), static_cast<float>(Rd.top_right_y), X + W, Y},
        {static_cast<float>(Rd.bottom_right_x), static_cast<float>(Rd.bottom_right_y), X + W, Y + H},
        {static_cast<float>(Rd.bottom_left_x), static_cast<float>(Rd.bottom_left_y), X, Y + H},
    };
    // Side S runs from corner S to corner S + 1; a corner's arc spans 90
    // degrees starting at 180 + 90 * corner, each side takes half of it.
    const TCorner& a = c[S];
    const TCorner& b = c[(S + 1) % 4];
    auto arc = [&](const TCorner& K, int Corner, float Start, float Sweep) {
      if (K.RX <= 0 || K.RY <= 0) return false;
      const float ex = Corner == 1 || Corner == 2 ? K.CX - 2 * K.RX : K.CX;
      const float ey = Corner >= 2 ? K.CY - 2 * K.RY : K.CY;
      P->AddArc(ex, ey, 2 * K.RX, 2 * K.RY, Start, Sweep, 1.0f);
      return true;
    };
    const float base = static_cast<float>(180 + 90 * S);
    if (!Reverse) {
      if (!arc(a, S, base + 45, 45)) P->MoveTo(a.CX, a.CY);
      if (!arc(b, (S + 1) % 4, base + 90, 45)) P->LineTo(b.CX, b.CY);
    } else {
      if (!arc(b, (S + 1) % 4, base + 135, -45)) P->LineTo(b.CX, b.CY);
      if (!arc(a, S, base + 90, -45)) P->LineTo(a.CX, a.CY);
    }
  }

  // The band From..To (fractions of the widths, outside in) of side S: a
  // mitred polygon, or with rounded corners the outer path along one edge
  // and the inner path back.
  static void Band(THtPath* P, int S, float X, float Y, float W, float H, float T, float R, float B, float L,
                   float From, float To, const litehtml::border_radiuses& Rd, bool Square) {
    auto inset = [&](float F, float& x, float& y, float& w, float& h) {
      x = X + L * F;
      y = Y + T * F;
      w = W - (L + R) * F;
      h = H - (T + B) * F;
    };
    float ox, oy, ow, oh, ix, iy, iw, ih;
    inset(From, ox, oy, ow, oh);
    inset(To, ix, iy, iw, ih);
    if (Square) {
      const float outer[4][2] = {{ox, oy}, {ox + ow, oy}, {ox + ow, oy + oh}, {ox, oy + oh}};
      const float inner[4][2] = {{ix, iy}, {ix + iw, iy}, {ix + iw, iy + ih}, {ix, iy + ih}};
      const int a = S, b = (S + 1) % 4;
      P->MoveTo(outer[a][0], outer[a][1]);
      P->LineTo(outer[b][0], outer[b][1]);
      P->LineTo(inner[b][0], inner[b][1]);
      P->LineTo(inner[a][0], inner[a][1]);
      P->CloseFigure();
      return;
    }
    // The radii of the band's edge at a share of the side widths in from the border edge.
    auto shrunk = [&](float By) {
      litehtml::border_radiuses r = Rd;
      auto shrink = [](int& V, float W) { V = std::max(0, V - static_cast<int>(W)); };
      shrink(r.top_left_x, L * By);
      shrink(r.top_left_y, T * By);
      shrink(r.top_right_x, R * By);
      shrink(r.top_right_y, T * By);
      shrink(r.bottom_right_x, R * By);
      shrink(r.bottom_right_y, B * By);
      shrink(r.bottom_left_x, L * By);
      shrink(r.bottom_left_y, B * By);
      return r;
    };
    const litehtml::border_radiuses in = shrunk(To), out = shrunk(From);
    SidePath(P, S, ox, oy, ow, oh, out, false);
    SidePath(P, S, ix, iy, iw, ih, in, true);
    P->CloseFigure();
  }
};

}  // namespace ht::bench
