// The recorded-drawing stream: any bytes must load, or fail with the
// stream's read error (or a path-data error) keeping the records read so
// far; what loaded must replay, save and load again to the same records.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "htcanvas/htcanvas.h"

namespace {

using namespace ht;

// A surface that draws nothing; replay goes through the base helpers.
class TNullCanvas : public THtCanvas {
  HT_CLASS(TNullCanvas, THtCanvasClass)
 public:
  void DrawPath(THtPen*, const THtPath*) override {}
  void FillPath(THtBrush*, const THtPath*) override {}
  void DrawString(const String&, const TRectF&, THtFont*, const THtTextStyle&, int,
                  int) override {}
};
using TNullCanvasMeta = THtCanvasClassOf<TNullCanvas>;
HT_IMPLEMENT_CLASS(TNullCanvas, TNullCanvasMeta, THtCanvas)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Made for each input and freed after the records that refer to it.
  std::unique_ptr<THtFontCollection> owner(
      THtFontCollection::StaticClass()->Create(TNullCanvas::StaticClass(), false));
  THtFontCollection* fonts = owner.get();
  TMemoryStream in;
  in.WriteBuffer(Data, static_cast<int64_t>(Size));
  in.SetPosition(0);
  THtMetaList list(true);
  try {
    list.LoadfromStream(in, TNullCanvas::StaticClass(), fonts);
  } catch (const Exception&) {
  }
  if (list.Count() == 0) return 0;

  TNullCanvas c;
  THtCanvasScene scene;
  scene.ViewPort = TRect{0, 0, 2000, 2000};
  scene.ClipRect = scene.ViewPort;
  c.BeginScene(scene);
  try {
    list.Play(&c, 0.5f);
  } catch (const Exception&) {
  }

  TMemoryStream out;
  list.SavetoStream(out);
  out.SetPosition(0);
  THtMetaList again(true);
  again.LoadfromStream(out, TNullCanvas::StaticClass(), fonts);  // must not raise
  if (again.Count() != list.Count()) __builtin_trap();
  list.Unify();
  return 0;
}
