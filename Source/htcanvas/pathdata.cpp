// SVG path data of paths: the reader (THtPath::Parse), which builds any
// backend path through its virtual operations, the printer of the
// device-independent path (THtCustomPath::AsString) and the arc conversion
// both need.
#include "htcanvas/pathdata.h"

#include <cmath>
#include <memory>

#include "htcanvas/svgwriter.h"
#include "htutils/stringparser.h"

namespace ht {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadToDeg = 57.29577951308232;

bool IsAsciiLetter(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }
bool IsCubicCommand(Char C) { return C == u'C' || C == u'c' || C == u'S' || C == u's'; }
bool IsQuadCommand(Char C) { return C == u'Q' || C == u'q' || C == u'T' || C == u't'; }
bool IsKnownCommand(Char C) {
  for (const char16_t* p = u"MmLlHhVvCcSsQqTtAaZz"; *p; ++p)
    if (*p == C) return true;
  return false;
}

[[noreturn]] void UnknownCommand(Char C) {
  String msg = u"Unknown path command ";
  msg += C;
  throw Exception(msg);
}

// The default tolerance of the runtime's comparison with zero.
bool IsZeroish(double V) { return std::fabs(V) <= 1e-12; }

// Follows the SVG endpoint-to-centre conversion in double precision. AClass supplies XEllipse, a
// virtual class function, so a backend's own angle conversion is used for its paths. Rx and Ry are
// both input and output.
void CalcArcOf(const THtPathClass* AClass, float X0, float Y0, float X, float Y, float& Rx,
               float& Ry, float Phi, bool LargeFlag, bool SweepFlag, float& CX, float& CY,
               float& AStart, float& ASweep) {
  // Leaving here also protects the divisions below: equal end points would make the divisor of q
  // zero, and a zero radius would divide the centre terms by zero. Radii are returned unchanged in
  // this case.
  if ((X0 == X && Y0 == Y) || Rx == 0 || Ry == 0) {
    CX = X0;
    CY = Y0;
    AStart = 0;
    ASweep = 0;
    return;
  }
  double rx = std::fabs(static_cast<double>(Rx)), ry = std::fabs(static_cast<double>(Ry));
  const double phi = Phi * kPi / 180.0;
  const double cp = std::cos(phi), sp = std::sin(phi);
  // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin. In
  // that frame the start is (x1, y1) and the end is (-x1, -y1), which the vectors u and v rely on.
  const double dx2 = (static_cast<double>(X0) - X) / 2, dy2 = (static_cast<double>(Y0) - Y) / 2;
  const double x1 = cp * dx2 + sp * dy2;
  const double y1 = -sp * dx2 + cp * dy2;
  double rx2 = rx * rx, ry2 = ry * ry;
  const double x1s = x1 * x1, y1s = y1 * y1;
  const double lambda = (IsZeroish(rx2) || IsZeroish(ry2)) ? 0.0 : x1s / rx2 + y1s / ry2;
  // Above 1 the ellipse cannot span the chord, so both radii grow by the same factor and keep
  // their ratio. From (0, 0) to (10, 0) with radii 3, x1 is -5, lambda is 25/9 and k is 5/3, so
  // both radii become 5.
  if (lambda > 1) {
    const double k = std::sqrt(lambda);
    rx *= k;
    ry *= k;
    rx2 = rx * rx;
    ry2 = ry * ry;
  }
  Rx = static_cast<float>(rx);
  Ry = static_cast<float>(ry);
  const double q = (rx2 * ry2 - rx2 * y1s - ry2 * x1s) / (rx2 * y1s + ry2 * x1s);
  // Rounding after enlarged radii can leave q slightly below zero; zero then puts the centre on
  // the chord's midpoint instead of giving a NaN.
  double c = q <= 0 ? 0.0 : std::sqrt(q);
  // Two ellipses pass through both points, and the sign picks one. From (0, 0) to (10, 10) with
  // radii 10, a small arc with the sweep flag set has q = 1 and keeps c = 1, which gives the
  // centre (0, 10); equal flags would give (10, 0).
  if (LargeFlag == SweepFlag) c = -c;
  const double cx1 = c * rx * y1 / ry;
  const double cy1 = -c * ry * x1 / rx;
  CX = static_cast<float>((static_cast<double>(X0) + X) / 2 + cp * cx1 - sp * cy1);
  CY = static_cast<float>((static_cast<double>(Y0) + Y) / 2 + sp * cx1 + cp * cy1);
  const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
  const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
  const double ul = std::hypot(ux, uy), vl = std::hypot(vx, vy);
  // Rounding can push a cosine just past 1 or -1, where acos returns NaN.
  auto clamp1 = [](double V) { return V < -1 ? -1.0 : (V > 1 ? 1.0 : V); };
  double theta1 = std::acos(clamp1(ux / ul));
  if (uy < 0) theta1 = -theta1;
  if (theta1 < 0) theta1 += 2 * kPi;
  double delta = std::acos(clamp1((ux * vx + uy * vy) / (ul * vl)));
  if (ux * vy - uy * vx < 0) delta = -delta;
  const double start = AClass->XEllipse(static_cast<float>(theta1), Rx, Ry);
  const double end = AClass->XEllipse(static_cast<float>(theta1 + delta), Rx, Ry);
  double sweep = end - start;
  // The polar angles may wrap between start and end, so the difference can have the wrong sign.
  // The flag decides: set means a positive sweep, clear a negative one. A start of 270 degrees and
  // an end of 0 give -270, which becomes 90 when the flag is set.
  if (!SweepFlag && sweep > 0) sweep -= 2 * kPi;
  if (SweepFlag && sweep < 0) sweep += 2 * kPi;
  AStart = static_cast<float>(start * kRadToDeg);
  ASweep = static_cast<float>(sweep * kRadToDeg);
}

// Treats every character up to the space as blank, so tabs, line breaks and other control
// characters are skipped too. Commas are left to the separator branch of Run.
void SkipBlanks(TStringParser& P) {
  while (!P.Empty() && P.Current() <= u' ') P.Skip(1);
}

}  // namespace

// Uses the class reference of THtPath itself, so a backend's override of XEllipse plays no part
// here, unlike in the reader.
void CalcArc(float X0, float Y0, float X, float Y, float& Rx, float& Ry, float Phi,
             bool LargeFlag, bool SweepFlag, float& CX, float& CY, float& AStart, float& ASweep) {
  CalcArcOf(THtPath::StaticClass(), X0, Y0, X, Y, Rx, Ry, Phi, LargeFlag, SweepFlag, CX, CY,
            AStart, ASweep);
}

// --- Reader ----------------------------------------------------------------------

namespace {

// Reads SVG path data into a path, one command at a time. The state is what
// the data's grammar carries from one command to the next: the current point,
// the start of the subpath, and the pending curve points with the control
// point a smooth curve reflects.
class TPathDataReader {
 public:
  TPathDataReader(THtPath& APath, const String& S) : Path(APath), P(S) {}

  // A letter starts a command and its first set of arguments is read at once; a number found where
  // a command could stand repeats the current command. Other characters count as separators.
  void Run() {
    for (;;) {
      SkipBlanks(P);
      if (P.Empty()) break;
      const Char c = P.Current();
      const bool letter = IsAsciiLetter(c);
      if (!letter && c != u'-' && c != u'.' && !IsDigit(c)) {
        P.Skip(1);  // separators
        continue;
      }
      if (letter) {
        if (!StartCommand(c)) continue;
      } else if (cmd == 0 || cmd == u'Z' || cmd == u'z') {
        // A number with no command to repeat: a close takes no numbers, and
        // reading it again would never consume the number.
        UnknownCommand(cmd);
      }
      ReadArguments();
      // Set only after the arguments are read, because StartIfClosed, called while reading them,
      // needs the state from before this command.
      open = true;
    }
    // Cubic segments stay in buf until something follows them, so the last ones of the data would
    // be lost without this call.
    Flush();
  }

 private:
  THtPath& Path;
  TStringParser P;
  double cx = 0, cy = 0;  // current point
  double sx = 0, sy = 0;  // start of the subpath
  bool open = false;
  Char cmd = 0;
  // Pending curve points of the current command and the reflection source.
  TPointFArray buf;
  TPointF refl{};

  static TPointF Point(double X, double Y) {
    return TPointF{static_cast<float>(X), static_cast<float>(Y)};
  }
  TPointF Reflect(const TPointF& Pt) const { return Point(2 * cx - Pt.X, 2 * cy - Pt.Y); }
  TPointF CurrentPoint() const { return Point(cx, cy); }

  // Hands the pending points to the path and moves the current point to the last of them. The
  // second last point is the final control point, kept for a following smooth command. The kind of
  // curve is taken from cmd, so this must run before cmd changes.
  void Flush() {
    if (buf.empty()) return;
    if (IsCubicCommand(cmd))
      Path.AddBeziers(buf);
    else if (IsQuadCommand(cmd))
      Path.AddQBeziers(buf);
    cx = buf.back().X;
    cy = buf.back().Y;
    if (buf.size() >= 2) refl = buf[buf.size() - 2];
    buf.clear();
  }

  void StartIfClosed(double X, double Y) {
    if (!open) {
      sx = X;
      sy = Y;
    }
  }

  // Takes a command letter; false when the command takes no arguments (a close).
  bool StartCommand(Char c) {
    // The pending points belong to the previous command, and the reflections below need the
    // current point and refl that this call updates.
    Flush();
    const Char prev = cmd;
    cmd = c;
    if (!IsKnownCommand(cmd)) UnknownCommand(cmd);
    // A smooth curve mirrors the previous control point only after a curve of the same degree;
    // otherwise its first control point is the current point. After a cubic with last control
    // point (10, 10) and end (10, 0), the mirrored point is (10, -10).
    if (cmd == u'S' || cmd == u's')
      buf.assign(1, IsCubicCommand(prev) ? Reflect(refl) : CurrentPoint());
    else if (cmd == u'T' || cmd == u't')
      buf.assign(1, IsQuadCommand(prev) ? Reflect(refl) : CurrentPoint());
    P.Skip(1);
    SkipBlanks(P);
    if (cmd != u'Z' && cmd != u'z') return true;
    // Closing returns the current point to the subpath's start, so relative commands count from
    // there: "M10 10 l5 0 z l0 5" ends at (10, 15), not (15, 15).
    if (open) {
      Path.CloseFigure();
      cx = sx;
      cy = sy;
      open = false;
    } else {
      open = true;
    }
    return false;
  }

  // One set of arguments of the current command (a command repeats while
  // numbers follow it).
  void ReadArguments() {
    // Each command that gets here takes at least one number, so the first is read before the
    // choice and passed on.
    const double n1 = P.ReadNumEx();
    switch (cmd) {
      case u'M':
      case u'm':
        MoveOrLine(n1, true);
        break;
      case u'L':
      case u'l':
        MoveOrLine(n1, false);
        break;
      case u'H':
      case u'h':
        cx = cmd == u'h' ? cx + n1 : n1;
        Path.LineTo(static_cast<float>(cx), static_cast<float>(cy));
        break;
      case u'V':
      case u'v':
        cy = cmd == u'v' ? cy + n1 : n1;
        Path.LineTo(static_cast<float>(cx), static_cast<float>(cy));
        break;
      case u'C':
      case u'c':
        Cubic(n1);
        break;
      case u'S':
      case u's':
        SmoothCubic(n1);
        break;
      case u'Q':
      case u'q':
      case u'T':
      case u't':
        Quadratic(n1);
        break;
      case u'A':
      case u'a':
        Arc(n1);
        break;
      default:
        UnknownCommand(cmd);
    }
  }

  void MoveOrLine(double X, bool Move) {
    const double y = P.ReadNumEx();
    const bool rel = cmd == u'm' || cmd == u'l';
    cx = rel ? cx + X : X;
    cy = rel ? cy + y : y;
    if (!Move) {
      Path.LineTo(static_cast<float>(cx), static_cast<float>(cy));
      return;
    }
    Path.MoveTo(static_cast<float>(cx), static_cast<float>(cy));
    sx = cx;
    sy = cy;
    // Pairs after a move's first are lines.
    cmd = cmd == u'm' ? u'l' : u'L';
  }

  // Takes one coordinate pair, so a segment needs three calls. Consecutive segments gather in buf
  // and reach the path in a single AddBeziers call. For absolute commands the current point stays
  // behind until Flush.
  void Cubic(double X) {
    const double y = P.ReadNumEx();
    const TPointF p = cmd == u'c' ? Point(cx + X, cy + y) : Point(X, y);
    StartIfClosed(p.X, p.Y);
    buf.push_back(p);
    // Each relative segment starts at the end of the one before.
    if (cmd == u'c' && buf.size() % 3 == 0) {
      cx = p.X;
      cy = p.Y;
    }
  }

  void SmoothCubic(double X) {
    const double y = P.ReadNumEx();
    // StartCommand supplied the first segment's mirrored control point; repeated segments get
    // theirs here. buf grows 1, 2, 3 for the first segment, then the next call adds the mirrored
    // point and its own pair, making 5.
    if (buf.size() % 3 == 0 && buf.size() >= 2) buf.push_back(Reflect(buf[buf.size() - 2]));
    const TPointF p = cmd == u's' ? Point(cx + X, cy + y) : Point(X, y);
    StartIfClosed(p.X, p.Y);
    buf.push_back(p);
    // Done for absolute commands as well, because the reflection for the next repeated segment is
    // taken about the current point.
    if (buf.size() % 3 == 0) {
      cx = p.X;
      cy = p.Y;
    }
  }

  void Quadratic(double X) {
    const double y = P.ReadNumEx();
    const bool rel = cmd == u'q' || cmd == u't';
    const bool smooth = cmd == u'T' || cmd == u't';
    // Every segment is handed over as soon as it is complete, so a
    // repeated command draws (control, end) pairs from its own start.
    if (smooth && buf.empty()) buf.push_back(Reflect(refl));
    const TPointF p = rel ? Point(cx + X, cy + y) : Point(X, y);
    if (smooth) StartIfClosed(p.X, p.Y);
    buf.push_back(p);
    if (buf.size() == 2) Flush();
  }

  void Arc(double Rx) {
    float rx = static_cast<float>(Rx);
    float ry = static_cast<float>(P.ReadNumEx());
    const float angle = static_cast<float>(P.ReadNumEx());
    const bool large = P.ReadInt1() == 1;
    const bool sweep = P.ReadInt1() == 1;
    double x = P.ReadNumEx();
    double y = P.ReadNumEx();
    if (cmd == u'a') {
      x += cx;
      y += cy;
    }
    const TPointF e = Point(x, y);
    const TPointF c0 = CurrentPoint();
    StartIfClosed(e.X, e.Y);
    // An arc to its own start draws nothing. The comparison is made on the float values that the
    // path would receive.
    if (e.X == c0.X && e.Y == c0.Y) return;
    // SVG treats an arc with a zero radius as a straight line.
    if (rx == 0 || ry == 0)
      Path.LineTo(e.X, e.Y);
    else
      AddEllipticArc(c0, e, rx, ry, angle, large, sweep);
    // Keeps the unrounded double values, so a long run of relative arcs does not gather float
    // rounding errors.
    cx = x;
    cy = y;
  }

  void AddEllipticArc(TPointF From, TPointF To, float& rx, float& ry, float Angle, bool Large,
                      bool Sweep) {
    float CX, CY, AStart, ASweep;
    CalcArcOf(Path.MetaClass(), From.X, From.Y, To.X, To.Y, rx, ry, Angle, Large, Sweep, CX, CY,
              AStart, ASweep);
    // Extreme input can overflow to infinity or NaN. Such an arc is dropped, but the caller still
    // moves the current point to its end.
    if (!std::isfinite(CX) || !std::isfinite(CY) || !std::isfinite(AStart) ||
        !std::isfinite(ASweep) || !std::isfinite(rx) || !std::isfinite(ry))
      return;
    if (Angle == 0) {
      Path.AddArc(CX - rx, CY - ry, 2 * rx, 2 * ry, AStart, ASweep, 1.0f);
      return;
    }
    // AddArc has no rotation parameter, so the arc is built upright in a temporary path, turned
    // about its own centre and appended. The temporary has the same class as the target because
    // AddPath may refuse another one, as THtCustomPath does.
    std::unique_ptr<THtPath> tmp(Path.MetaClass()->Create(false));
    tmp->AddArc(CX - rx, CY - ry, 2 * rx, 2 * ry, AStart, ASweep, 1.0f);
    THtMatrixData m;
    m.Translate(-CX, -CY);
    m.Rotate(Angle);
    m.Translate(CX, CY);
    tmp->Transform(m);
    Path.AddPath(tmp.get());
  }
};

}  // namespace

// Adds to whatever the path already holds. An unknown command raises an exception midway, after
// the earlier commands have reached the path.
void THtPath::Parse(const String& s) { TPathDataReader(*this, s).Run(); }

// --- Printer ---------------------------------------------------------------------

namespace {

// Meant for moves, lines and curves, which the printer checks through afterSegment: the last entry
// of an arc record is a pair of angles, not a position.
TPointF RecordEnd(const THtPathRec& R) {
  if (R.Kind == prMoveTo || R.Kind == prLineTo) return R.Point;
  if (!R.Points.empty()) return R.Points.back();
  return TPointF{};
}

// The point of an arc record's ellipse at a polar angle in degrees.
TPointF ArcPoint(double CX, double CY, double RX, double RY, double PolarDeg) {
  // The polar angle is brought into 0 to 2 pi, so -90 degrees becomes 270, and then turned into
  // the parametric angle, the one for which centre plus radius times cosine and sine lies on the
  // ellipse.
  double a = std::fmod(PolarDeg * kPi / 180.0, 2 * kPi);
  if (a < 0) a += 2 * kPi;
  const double t = THtPath::XCircle(static_cast<float>(a), static_cast<float>(RX),
                                    static_cast<float>(RY));
  return TPointF{static_cast<float>(CX + RX * std::cos(t)),
                 static_cast<float>(CY + RY * std::sin(t))};
}

}  // namespace

String THtCustomPath::AsString() const {
  if (FCount == 0) return String();
  THtSVGWriter w(1024);
  TPointF v{};
  for (int i = 0; i < FCount; ++i) {
    const THtPathRec& r = FRecs[static_cast<size_t>(i)];
    const THtPathRec* prev = i > 0 ? &FRecs[static_cast<size_t>(i - 1)] : nullptr;
    // Relative output needs the previous record's end point, which can be read directly only from
    // these kinds. After any other kind, absolute coordinates are written.
    const bool afterSegment = prev && (prev->Kind == prMoveTo || prev->Kind == prLineTo ||
                                       prev->Kind == prCurveTo);
    switch (r.Kind) {
      case prMoveTo:
        w.Move(r.Point.X, r.Point.Y);
        v = r.Point;
        break;
      case prLineTo: {
        const bool toStart = std::fabs(r.Point.X - v.X) <= Tolerance &&
                             std::fabs(r.Point.Y - v.Y) <= Tolerance;
        // A final line back to the figure's start, within Tolerance, is written as a close instead
        // of a line.
        if (toStart && i == FCount - 1) {
          w.Z();
        } else if (afterSegment) {
          const TPointF e = RecordEnd(*prev);
          w.LineRel(r.Point.X - e.X, r.Point.Y - e.Y);
        } else {
          w.LineTo(r.Point.X, r.Point.Y);
        }
        break;
      }
      case prCurveTo: {
        const size_t n = r.Points.size();
        if (afterSegment) {
          w.Com(u'c');
          TPointF s = RecordEnd(*prev);
          for (size_t k = 0; k < n; ++k) {
            if (k) w.AddChar(u',');
            w.F(r.Points[k].X - s.X).AddChar(u' ');
            w.F(r.Points[k].Y - s.Y);
            // Each third point ends a segment and becomes the base of the next. From (10, 0), the
            // points (10, 5), (20, 5), (20, 0), (20, -5) are written as 0 5, 10 5, 10 0, 0 -5.
            if (k % 3 == 2) s = r.Points[k];
          }
        } else {
          w.Com(u'C');
          for (size_t k = 0; k < n; ++k) {
            if (k) w.AddChar(u',');
            w.F(r.Points[k].X).AddChar(u' ');
            w.F(r.Points[k].Y);
          }
          if (n) w.AddChar(u' ');
        }
        break;
      }
      case prArc: {
        if (r.Points.size() < 3) break;
        const double rx = r.Points[1].X / 2.0, ry = r.Points[1].Y / 2.0;
        const double cx = r.Points[0].X + rx, cy = r.Points[0].Y + ry;
        const double start = r.Points[2].X;
        double sweep = r.Points[2].Y;
        if (!std::isfinite(start) || !std::isfinite(sweep)) break;
        // A figure that begins with an arc starts at the arc's first point.
        if (!prev || prev->Kind == prCloseFigure || prev->Kind == prStartFigure ||
            prev->Kind == prEllipse) {
          const TPointF p = ArcPoint(cx, cy, rx, ry, start);
          w.Move(p.X, p.Y);
        }
        // An arc that returns to its start point is written as two halves:
        // one arc command with equal end points draws nothing.
        int parts = 1;
        // Sweeps beyond a full turn are cut to one. A start of 0 with a sweep of 400 becomes 360
        // and gives two arcs, ending at 180 and 360 degrees.
        if (std::fabs(sweep) >= 360) {
          sweep = sweep < 0 ? -360 : 360;
          parts = 2;
        }
        for (int k = 1; k <= parts; ++k) {
          const double part = sweep / parts;
          const TPointF e = ArcPoint(cx, cy, rx, ry, start + part * k);
          w.Arc(static_cast<float>(rx), static_cast<float>(ry), 0, std::fabs(part) > 180 ? 1 : 0,
                part >= 0 ? 1 : 0, e.X, e.Y);
        }
        break;
      }
      case prCloseFigure:
        w.Z();
        break;
      case prQCurveto:
        w.Com(u'Q');
        for (const TPointF& p : r.Points) w.FS(p.X).FS(p.Y);
        break;
      case prPolyline:
        if (!r.Points.empty()) {
          // The first point is absolute, and each later one is written as the difference from the
          // point before it.
          w.LineTo(r.Points[0].X, r.Points[0].Y);
          for (size_t k = 1; k < r.Points.size(); ++k)
            w.LineRel(r.Points[k].X - r.Points[k - 1].X, r.Points[k].Y - r.Points[k - 1].Y);
        }
        break;
      case prEllipse: {
        // A closed figure of two half arcs, so that reading it back gives
        // the same ellipse.
        if (r.Points.size() < 2) break;
        const float rx = r.Points[1].X / 2, ry = r.Points[1].Y / 2;
        const float cx = r.Points[0].X + rx, cy = r.Points[0].Y + ry;
        if (rx == 0 || ry == 0) break;
        // Starts at the rightmost point. A box at (0, 0) of 20 by 10 gives a move to (20, 5), an
        // arc to (0, 5) and one back.
        w.Move(cx + rx, cy);
        w.Arc(rx, ry, 0, 0, 1, cx - rx, cy);
        w.Arc(rx, ry, 0, 0, 1, cx + rx, cy);
        w.Z();
        break;
      }
      // Writes nothing itself, but an arc that follows this record sees it as prev and begins with
      // its own move.
      case prStartFigure:
        break;
    }
  }
  return w.AsString();
}

}  // namespace ht
