/*
 * Reads, writes and edits the extension blocks attached to a frame. The list loader reads the
 * introducer, lets FindExtension pick a class by label and, for application blocks, by identity,
 * creates the object and then has it parse its own block. Two process-wide tables steer that
 * choice. Saving runs the other way: the base writes introducer and label, and the derived class
 * adds its body. Assign copies through a memory stream, so a class's save and load must agree byte
 * for byte.
 */
#include "htgif/gifext.h"

#include <cstring>

#include "htgif/gifimage.h"

namespace ht {

namespace {

// Metaclass of a class that cannot be made itself.
class TGIFAbstractExtensionMeta : public TGIFExtensionClass {
 public:
  using TGIFExtensionClass::TGIFExtensionClass;
  TGIFExtension* Create(THtGIFFrame*) const override { return nullptr; }
};

struct TExtensionEntry {
  uint8_t Label;
  const TGIFExtensionClass* Class;
};
struct TAppExtensionEntry {
  TGIFApplicationRec Ident;
  const TGIFExtensionClass* Class;
};

std::vector<TExtensionEntry>& ExtensionList() {
  static std::vector<TExtensionEntry> List = {
      {0x01, TGIFTextExtension::StaticClass()},
      {0xF9, TGIFGraphicControlExtension::StaticClass()},
      {0xFE, TGIFCommentExtension::StaticClass()},
      {0xFF, TGIFApplicationExtension::StaticClass()},
  };
  return List;
}

// Both identities share one class. The identity read from the file replaces the constructor's
// default, so a block loaded as ANIMEXTS1.0 is saved under that name.
std::vector<TAppExtensionEntry>& AppExtensionList() {
  static std::vector<TAppExtensionEntry> List = {
      {TGIFApplicationExtension::MakeIdent("NETSCAPE2.0"), TGIFAppExtNSLoop::StaticClass()},
      {TGIFApplicationExtension::MakeIdent("ANIMEXTS1.0"), TGIFAppExtNSLoop::StaticClass()},
  };
  return List;
}

const TGIFExtensionClass* FindExt(uint8_t Label) {
  auto& L = ExtensionList();
  // Searched from the back, so that a class registered later wins over a built-in one with the
  // same label.
  for (auto It = L.rbegin(); It != L.rend(); ++It)
    if (It->Label == Label) return It->Class;
  return nullptr;
}

const TGIFExtensionClass* FindAppExt(const TGIFApplicationRec& Ident) {
  auto& L = AppExtensionList();
  for (auto It = L.rbegin(); It != L.rend(); ++It)
    if (It->Ident == Ident) return It->Class;
  return nullptr;
}

}  // namespace

HT_IMPLEMENT_CLASS(TGIFExtension, TGIFAbstractExtensionMeta, TObject)
HT_IMPLEMENT_CLASS(TGIFGraphicControlExtension, TGIFExtensionClassOf<TGIFGraphicControlExtension>,
                   TGIFExtension)
HT_IMPLEMENT_CLASS(TGIFTextExtension, TGIFExtensionClassOf<TGIFTextExtension>, TGIFExtension)
HT_IMPLEMENT_CLASS(TGIFCommentExtension, TGIFExtensionClassOf<TGIFCommentExtension>, TGIFExtension)
HT_IMPLEMENT_CLASS(TGIFApplicationExtension, TGIFApplicationExtensionMeta, TGIFExtension)
HT_IMPLEMENT_CLASS(TGIFUnknownAppExtension, TGIFExtensionClassOf<TGIFUnknownAppExtension>,
                   TGIFApplicationExtension)
HT_IMPLEMENT_CLASS(TGIFAppExtNSLoop, TGIFExtensionClassOf<TGIFAppExtNSLoop>, TGIFApplicationExtension)

// ---- base -------------------------------------------------------------------

TGIFExtension::TGIFExtension(THtGIFFrame* AFrame) : THtGIFPart(AFrame->Image()), FFrame(AFrame) {
  // The object joins the list while it is still being built, so a loader need only create it, and
  // deleting it takes it off again.
  FFrame->Extensions().Add(this);
}

TGIFExtension::~TGIFExtension() { FFrame->Extensions().Remove(this); }

void TGIFExtension::Assign(TGIFPersistent* Source) {
  if (auto* Src = ObjectAs<TGIFExtension>(Source)) {
    if (Src == this) return;
    // Copies through the block's file form. ReadExtensionLabel compares labels, so a comment
    // assigned from a graphic control raises an error instead of misreading its bytes.
    TMemoryStream S;
    Src->SaveToStream(S);
    S.SetPosition(0);
    LoadFromStream(S);
    return;
  }
  THtGIFPart::Assign(Source);
}

void TGIFExtension::SaveToStream(TStream& Stream) {
  WriteStreamByte(Stream, 0x21);
  WriteStreamByte(Stream, GetExtensionType());
}

void TGIFExtension::ReadExtensionLabel(TStream& Stream) {
  uint8_t B[2];
  ReadCheck(Stream, B, 2);
  if (B[0] != 0x21) GIFError(sBadExtensionLabel);
  if (B[1] != GetExtensionType()) GIFError(sBadExtensionInstance);
}

void TGIFExtension::LoadFromStream(TStream& Stream) { ReadExtensionLabel(Stream); }

void TGIFExtension::RegisterExtension(uint8_t ELabel, const TGIFExtensionClass* EClass) {
  ExtensionList().push_back({ELabel, EClass});
}

const TGIFExtensionClass* TGIFExtension::FindExtension(TStream& Stream) {
  // The stream must stand on the label, just past the introducer. The lookups below may read on
  // into the block, so the position is put back at the end.
  int64_t Start = Stream.Position();
  uint8_t Label;
  if (Stream.Read(&Label, 1) != 1) return nullptr;
  const TGIFExtensionClass* Class = FindExt(Label);
  // Each class may refine itself from the bytes that follow (an application
  // extension by its identity) until one answers itself.
  for (int Guard = 0; Class && Guard < 16; ++Guard) {
    // A plain class answers itself, which ends the search. For label 0xFF the application class
    // reads the identity and may answer the loop class, which then answers itself. A null answer
    // ends the loop too, and the guard stops classes that keep naming one another.
    const TGIFExtensionClass* Sub = Class->FindSubExtension(Stream);
    if (Sub == Class) break;
    Class = Sub;
  }
  Stream.SetPosition(Start);
  return Class;
}

// ---- list -------------------------------------------------------------------

THtGifImage* TGIFExtensionList::GetImage() const { return FFrame->Image(); }

TGIFExtension* TGIFExtensionList::GetExtension(int Index) const {
  return static_cast<TGIFExtension*>(GetItem(Index));
}

void TGIFExtensionList::SetExtension(int Index, TGIFExtension* Extension) { SetItem(Index, Extension); }

void TGIFExtensionList::LoadFromStream(TStream& Stream) {
  for (;;) {
    uint8_t B;
    if (Stream.Read(&B, 1) != 1) return;
    if (B != 0x21) {
      // This byte belongs to whatever follows the extensions, so it goes back for the caller to
      // read.
      Stream.Seek(-1, soCurrent);
      return;
    }
    const TGIFExtensionClass* Class = TGIFExtension::FindExtension(Stream);
    TGIFExtension* Ext = Class ? Class->Create(FFrame) : nullptr;
    if (!Ext) {
      // An unknown label, or an application block whose size no class can
      // read: skip it over its sub-blocks rather than lose the whole file.
      uint8_t Label;
      if (Stream.Read(&Label, 1) != 1) return;
      SkipSubBlocks(Stream);
      continue;
    }
    // Steps back from the label to the introducer, because the object's own loader checks both
    // bytes.
    Stream.Seek(-1, soCurrent);
    try {
      Ext->LoadFromStream(Stream);
    } catch (...) {
      // The constructor already put the object in the frame's list; its destructor takes it out,
      // so no half-read extension stays. Those read before it remain.
      delete Ext;
      throw;
    }
  }
}

// The extensions are read back as new objects made for this list's frame, so the two lists share
// none.
void TGIFExtensionList::Assign(TGIFExtensionList& Source) {
  TMemoryStream S;
  Source.SaveToStream(S);
  S.SetPosition(0);
  LoadFromStream(S);
}

// ---- graphic control ----------------------------------------------------------

TGIFGraphicControlExtension::TGIFGraphicControlExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame) {
  // The first graphic control becomes the frame's current one; a further one joins the list
  // without taking its place.
  if (!FFrame->GraphicControlExtension()) FFrame->SetGraphicControlExtension(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // Clears the frame's pointer if it points here, so that it does not outlive the object. No other
  // graphic control in the list is promoted.
  if (FFrame->GraphicControlExtension() == this) FFrame->SetGraphicControlExtension(nullptr);
}

void TGIFGraphicControlExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  // Two-byte values go low byte first: a delay of 300 is written as 44, 1. The size and terminator
  // go out as stored, even if loaded with other values.
  uint8_t B[6] = {FGCExtension.BlockSize, FGCExtension.PackedFields,
                  static_cast<uint8_t>(FGCExtension.DelayTime),
                  static_cast<uint8_t>(FGCExtension.DelayTime >> 8),
                  FGCExtension.TransparentColorIndex, FGCExtension.Terminator};
  Stream.WriteBuffer(B, 6);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& Stream) {
  ReadExtensionLabel(Stream);
  // The buffer starts with the current values. If only three bytes can be read, the size, the
  // flags and the delay's low byte change and the rest keeps its old value.
  uint8_t B[6] = {FGCExtension.BlockSize, FGCExtension.PackedFields,
                  static_cast<uint8_t>(FGCExtension.DelayTime),
                  static_cast<uint8_t>(FGCExtension.DelayTime >> 8),
                  FGCExtension.TransparentColorIndex, FGCExtension.Terminator};
  int64_t Got = Stream.Read(B, 6);
  (void)Got;  // a short read keeps what it got
  FGCExtension.BlockSize = B[0];
  FGCExtension.PackedFields = B[1];
  FGCExtension.DelayTime = static_cast<uint16_t>(B[2] | (B[3] << 8));
  FGCExtension.TransparentColorIndex = B[4];
  FGCExtension.Terminator = B[5];
}

void TGIFGraphicControlExtension::SetTransparent(bool Value) {
  if (Value) {
    FGCExtension.PackedFields |= 1;
    // The stored index may lie beyond the table now in use, so it passes through the range check
    // again. This can add a colour or reset the index to 0.
    SetTransparentColorIndex(FGCExtension.TransparentColorIndex);
  } else {
    FGCExtension.PackedFields &= static_cast<uint8_t>(~1);
  }
}

void TGIFGraphicControlExtension::SetUserInput(bool Value) {
  if (Value) FGCExtension.PackedFields |= 2;
  else FGCExtension.PackedFields &= static_cast<uint8_t>(~2);
}

// The method sits in bits 2 to 4. A flags byte of 9 gives (9 >> 2) & 7 = 2, fdmBackground, with
// bit 0 marking transparency.
TFrameDisposalMethod TGIFGraphicControlExtension::Disposal() const {
  // Values 4 to 7 are undefined and read as unspecified.
  int D = (FGCExtension.PackedFields >> 2) & 7;
  return D <= 3 ? static_cast<TFrameDisposalMethod>(D) : fdmUnspecified;
}

void TGIFGraphicControlExtension::SetDisposal(TFrameDisposalMethod Value) {
  FGCExtension.PackedFields = static_cast<uint8_t>((FGCExtension.PackedFields & ~0x1C) |
                                                   ((static_cast<int>(Value) & 7) << 2));
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int Value) {
  TGIFColorTable& T = FFrame->ActiveColorTable();
  int N = T.Count();
  if (N > 0 && Value >= N) {
    // An index one past the end asks for a new black entry while there is room. With 4 colours, 4
    // adds a fifth and stays 4, while 9 becomes 0. An empty table skips the check, so an index can
    // be set before the colours exist.
    if (Value == N && N < 256) T.Add(0);
    else Value = 0;
  }
  FGCExtension.TransparentColorIndex = static_cast<uint8_t>(Value);
}

uint32_t TGIFGraphicControlExtension::TransparentColor() const {
  return FFrame->ActiveColorTable().GetColor(FGCExtension.TransparentColorIndex);
}

void TGIFGraphicControlExtension::SetTransparentColor(uint32_t Value) {
  // Stores the index AddUnique returns for the colour. The transparency flag is not touched;
  // SetTransparent(true) sets it.
  FGCExtension.TransparentColorIndex = static_cast<uint8_t>(FFrame->ActiveColorTable().AddUnique(Value));
}

// ---- plain text and comment -------------------------------------------------

TGIFTextExtension::TGIFTextExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame) {}

void TGIFTextExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  const auto& R = FPlainTextExtension;
  uint8_t B[13] = {R.BlockSize,
                   uint8_t(R.Left), uint8_t(R.Left >> 8), uint8_t(R.Top), uint8_t(R.Top >> 8),
                   uint8_t(R.Width), uint8_t(R.Width >> 8), uint8_t(R.Height), uint8_t(R.Height >> 8),
                   R.CellWidth, R.CellHeight, R.TextFGColorIndex, R.TextBGColorIndex};
  Stream.WriteBuffer(B, 13);
  WriteTextBlocks(Stream, FText);
}

void TGIFTextExtension::LoadFromStream(TStream& Stream) {
  ReadExtensionLabel(Stream);
  uint8_t B[13];
  // Unlike in the graphic control block, a header cut short raises an error.
  ReadCheck(Stream, B, 13);
  auto& R = FPlainTextExtension;
  R.BlockSize = B[0];
  R.Left = static_cast<uint16_t>(B[1] | (B[2] << 8));
  R.Top = static_cast<uint16_t>(B[3] | (B[4] << 8));
  R.Width = static_cast<uint16_t>(B[5] | (B[6] << 8));
  R.Height = static_cast<uint16_t>(B[7] | (B[8] << 8));
  R.CellWidth = B[9];
  R.CellHeight = B[10];
  R.TextFGColorIndex = B[11];
  R.TextBGColorIndex = B[12];
  ReadTextBlocks(Stream, FText);
}

uint32_t TGIFTextExtension::ForegroundColor() const {
  return FFrame->ActiveColorTable().GetColor(FPlainTextExtension.TextFGColorIndex);
}

uint32_t TGIFTextExtension::BackgroundColor() const {
  return FFrame->ActiveColorTable().GetColor(FPlainTextExtension.TextBGColorIndex);
}

TGIFCommentExtension::TGIFCommentExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame) {}

void TGIFCommentExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteTextBlocks(Stream, FText);
}

void TGIFCommentExtension::LoadFromStream(TStream& Stream) {
  ReadExtensionLabel(Stream);
  ReadTextBlocks(Stream, FText);
}

// ---- application ------------------------------------------------------------

TGIFApplicationRec TGIFApplicationExtension::MakeIdent(const char* Text11) {
  TGIFApplicationRec R{};
  // Copies without the closing zero. Text11 must hold at least 11 characters, padded by the caller
  // if the name is shorter.
  std::memcpy(R.data(), Text11, 11);
  return R;
}

// Called with the stream on the size byte after the label. Size 11 is looked up and falls back to
// the verbatim class; size 10 goes there directly. Other sizes answer this class, whose Create
// returns null, so the list loader skips the block. The stream may be left moved, and
// FindExtension restores it.
const TGIFExtensionClass* TGIFApplicationExtensionMeta::FindSubExtension(TStream& Stream) const {
  int64_t Start = Stream.Position();
  uint8_t Len;
  if (Stream.Read(&Len, 1) != 1) return nullptr;
  TGIFApplicationRec Ident{};
  if (Len == 11) {
    if (Stream.Read(Ident.data(), 11) != 11) {
      Stream.SetPosition(Start);
      return this;
    }
    const TGIFExtensionClass* C = FindAppExt(Ident);
    return C ? C : TGIFUnknownAppExtension::StaticClass();
  }
  if (Len == 10) {
    if (Stream.Read(Ident.data(), 10) != 10) return nullptr;
    return TGIFUnknownAppExtension::StaticClass();
  }
  Stream.SetPosition(Start);
  return this;
}

TGIFApplicationExtension::TGIFApplicationExtension(THtGIFFrame* AFrame, const TGIFApplicationRec& Ident)
    : TGIFExtension(AFrame), FIdent(Ident) {}

void TGIFApplicationExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteStreamByte(Stream, 11);
  Stream.WriteBuffer(FIdent.data(), 11);
  SaveData(Stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream& Stream) {
  ReadExtensionLabel(Stream);
  uint8_t B = ReadStreamByte(Stream);
  // ReadStreamByte gives 0 at the end of the stream, so a missing size byte raises this error too.
  if (B < 10) GIFError(sInvalidAppBlockSize);
  if (B == 10) {
    FIdent.fill(0);
    ReadCheck(Stream, FIdent.data(), 10);
  } else {
    ReadCheck(Stream, FIdent.data(), 11);
    // A longer header keeps its first 11 bytes: with a size of 14, three more are stepped over, or
    // fewer if the stream ends.
    int64_t Skip = std::min<int64_t>(B - 11, std::max<int64_t>(Stream.Size() - Stream.Position(), 0));
    Stream.Seek(Skip, soCurrent);
  }
  LoadData(Stream);
}

String TGIFApplicationExtension::Identifier() const {
  String S;
  for (int I = 0; I < 8; ++I) S.push_back(static_cast<Char>(FIdent[static_cast<size_t>(I)]));
  return S;
}

void TGIFApplicationExtension::SetIdentifier(StringView Value) {
  // Short text is padded with blanks and long text is cut at 8, so "ABC" is followed by five
  // blanks.
  for (size_t I = 0; I < 8; ++I) FIdent[I] = I < Value.size() ? static_cast<uint8_t>(Value[I]) : ' ';
}

String TGIFApplicationExtension::Authentication() const {
  String S;
  for (int I = 8; I < 11; ++I) S.push_back(static_cast<Char>(FIdent[static_cast<size_t>(I)]));
  return S;
}

void TGIFApplicationExtension::SetAuthentication(StringView Value) {
  for (size_t I = 0; I < 3; ++I) FIdent[8 + I] = I < Value.size() ? static_cast<uint8_t>(Value[I]) : ' ';
}

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& EIdent,
                                                 const TGIFExtensionClass* EClass) {
  AppExtensionList().push_back({EIdent, EClass});
}

void TGIFBlock::SaveToStream(TStream& Stream) const {
  WriteStreamByte(Stream, static_cast<uint8_t>(FData.size()));
  // An empty block writes just a 0, which a reader takes as the end of the chain; LoadData makes
  // no such block.
  if (!FData.empty()) Stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TGIFBlock::LoadFromStream(TStream& Stream) { ReadCheck(Stream, FData.data(), static_cast<int64_t>(FData.size())); }

TGIFUnknownAppExtension::TGIFUnknownAppExtension(THtGIFFrame* AFrame)
    : TGIFApplicationExtension(AFrame, TGIFApplicationRec{}) {}

TGIFUnknownAppExtension::~TGIFUnknownAppExtension() { FreeBlocks(); }

void TGIFUnknownAppExtension::FreeBlocks() {
  for (int I = 0; I < FBlocks.Count(); ++I) delete FBlocks[I];
  FBlocks.Clear();
}

void TGIFUnknownAppExtension::LoadData(TStream& Stream) {
  FreeBlocks();
  for (;;) {
    uint8_t Len;
    if (Stream.Read(&Len, 1) != 1 || Len == 0) return;
    auto* Block = new TGIFBlock(Len);
    // Added before it is read, so that if the data runs out and the read throws, the list still
    // holds the block and FreeBlocks can free it.
    FBlocks.Add(Block);
    Block->LoadFromStream(Stream);
  }
}

void TGIFUnknownAppExtension::SaveData(TStream& Stream) {
  for (int I = 0; I < FBlocks.Count(); ++I) static_cast<TGIFBlock*>(FBlocks[I])->SaveToStream(Stream);
  WriteStreamByte(Stream, 0);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(THtGIFFrame* AFrame)
    : TGIFApplicationExtension(AFrame, MakeIdent("NETSCAPE2.0")) {}

void TGIFAppExtNSLoop::SaveData(TStream& Stream) {
  // Sub-block 1 carries the loop count: 5 loops and no buffer size give the bytes 3, 1, 5, 0 and
  // the closing 0.
  uint8_t Loop[4] = {3, 1, static_cast<uint8_t>(FLoops), static_cast<uint8_t>(FLoops >> 8)};
  Stream.WriteBuffer(Loop, 4);
  if (FBufferSize != 0) {
    uint8_t Buf[6] = {5, 2, static_cast<uint8_t>(FBufferSize), static_cast<uint8_t>(FBufferSize >> 8),
                      static_cast<uint8_t>(FBufferSize >> 16), static_cast<uint8_t>(FBufferSize >> 24)};
    Stream.WriteBuffer(Buf, 6);
  }
  WriteStreamByte(Stream, 0);
}

void TGIFAppExtNSLoop::LoadData(TStream& Stream) {
  auto Skip = [&](int64_t N) {
    if (N > 0) Stream.Seek(std::min<int64_t>(N, std::max<int64_t>(Stream.Size() - Stream.Position(), 0)), soCurrent);
  };
  uint8_t A = ReadStreamByte(Stream);
  while (A != 0) {
    uint8_t B = ReadStreamByte(Stream);
    // A is the sub-block's length and counts this id byte, whose low three bits pick the kind. A
    // loop block of length 3 is used up by the id and two data bytes; a longer one has A - 3 bytes
    // left to skip.
    if ((B & 7) == 1) {
      if (A < 3) GIFError(sInvalidData);
      uint8_t L[2];
      ReadCheck(Stream, L, 2);
      FLoops = static_cast<uint16_t>(L[0] | (L[1] << 8));
      Skip(A - 3);
    } else if ((B & 7) == 2) {
      if (A < 5) GIFError(sInvalidData);
      uint8_t L[4];
      ReadCheck(Stream, L, 4);
      FBufferSize = uint32_t(L[0]) | (uint32_t(L[1]) << 8) | (uint32_t(L[2]) << 16) | (uint32_t(L[3]) << 24);
      Skip(A - 5);
    } else {
      Skip(A - 1);
    }
    A = ReadStreamByte(Stream);
  }
}

}  // namespace ht
