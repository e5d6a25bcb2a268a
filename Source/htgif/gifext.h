// GIF89a extension blocks: graphic control, plain text, comment and
// application extensions (looping, and any other identity kept verbatim),
// with the process-wide registries that map labels and identities to
// classes.
#pragma once

#include <array>

#include "htgif/gifstream.h"

namespace ht {

class TGIFExtension;

// The class reference of an extension: its virtual constructor and the
// class operation that refines a class from the bytes after the label.
class TGIFExtensionClass : public TClass {
 public:
  using TClass::TClass;
  // Nil for a class that cannot be made (an abstract one).
  virtual TGIFExtension* Create(THtGIFFrame* AFrame) const = 0;
  // Answering itself ends FindExtension's search. An override may read on in the stream, because
  // FindExtension restores the position.
  virtual const TGIFExtensionClass* FindSubExtension(TStream& /*Stream*/) const { return this; }
};
// Gives a concrete class its Create. T needs a constructor that takes a frame.
template <class T>
class TGIFExtensionClassOf : public TGIFExtensionClass {
 public:
  using TGIFExtensionClass::TGIFExtensionClass;
  TGIFExtension* Create(THtGIFFrame* AFrame) const override;
};

// Common base of the extension blocks. Making one adds it to the frame, and destroying it removes
// it. A derived class supplies its label and reads and writes its own body after the base has
// handled the two leading bytes.
class TGIFExtension : public THtGIFPart {
  HT_CLASS(TGIFExtension, TGIFExtensionClass)
 public:
  // Joins the frame's extension list.
  explicit TGIFExtension(THtGIFFrame* AFrame);
  // Leaves the frame's extension list.
  ~TGIFExtension() override;

  // Replaces this object's content with the source's, whose label must be the same.
  void Assign(TGIFPersistent* Source) override;
  THtGIFVersion GetVersion() const override { return gv89a; }
  virtual uint8_t GetExtensionType() const = 0;
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  uint8_t ExtensionType() const { return GetExtensionType(); }
  THtGIFFrame* Frame() const { return FFrame; }

  static void RegisterExtension(uint8_t ELabel, const TGIFExtensionClass* EClass);
  // The class for the extension at the stream's position (nil when its label
  // is unknown); the stream is left where it was.
  static const TGIFExtensionClass* FindExtension(TStream& Stream);

 protected:
  void ReadExtensionLabel(TStream& Stream);

  // Set by the constructor and used again by the destructor, so the frame must still exist when
  // the extension is destroyed.
  THtGIFFrame* FFrame;
};

class TGIFExtensionList : public THtGIFPartList {
 public:
  explicit TGIFExtensionList(THtGIFFrame* AFrame) : FFrame(AFrame) {}
  THtGifImage* GetImage() const override;
  void LoadFromStream(TStream& Stream) override;
  // Appends copies of the source's extensions.
  void Assign(TGIFExtensionList& Source);
  TGIFExtension* GetExtension(int Index) const;
  void SetExtension(int Index, TGIFExtension* Extension);
  TGIFExtension* operator[](int Index) const { return GetExtension(Index); }

 private:
  THtGIFFrame* FFrame;
};

// The numbers are the values stored in the flags byte, so they must not change.
enum TFrameDisposalMethod { fdmUnspecified = 0, fdmNoDisposal = 1, fdmBackground = 2, fdmPreviousFrame = 3 };

struct TGIFGCERec {
  // Counts the four bytes between itself and the terminator.
  uint8_t BlockSize = 4;
  // Bit 0 marks transparency, bit 1 user input and bits 2 to 4 the disposal method. The setters
  // leave the other bits as loaded.
  uint8_t PackedFields = 0;
  uint16_t DelayTime = 0;
  uint8_t TransparentColorIndex = 0;
  uint8_t Terminator = 0;
};

class TGIFGraphicControlExtension : public TGIFExtension {
  HT_CLASS(TGIFGraphicControlExtension, TGIFExtensionClass)
 public:
  explicit TGIFGraphicControlExtension(THtGIFFrame* AFrame);
  ~TGIFGraphicControlExtension() override;
  uint8_t GetExtensionType() const override { return 0xF9; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  int Delay() const { return FGCExtension.DelayTime; }
  // Keeps the low 16 bits, so 65537 would be stored as 1. The unit is a hundredth of a second.
  void SetDelay(int Value) { FGCExtension.DelayTime = static_cast<uint16_t>(Value); }
  bool Transparent() const { return FGCExtension.PackedFields & 1; }
  void SetTransparent(bool Value);
  bool UserInput() const { return FGCExtension.PackedFields & 2; }
  void SetUserInput(bool Value);
  TFrameDisposalMethod Disposal() const;
  void SetDisposal(TFrameDisposalMethod Value);
  int TransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
  // Does not turn transparency on. The value is checked against the active colour table, which may
  // gain an entry.
  void SetTransparentColorIndex(int Value);
  uint32_t TransparentColor() const;
  void SetTransparentColor(uint32_t Value);
  const TGIFGCERec& Rec() const { return FGCExtension; }

 private:
  TGIFGCERec FGCExtension;
};

struct TGIFPlainTextExtensionRec {
  // Counts the 12 bytes of the fields below, not itself.
  uint8_t BlockSize = 12;
  uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t CellWidth = 0, CellHeight = 0, TextFGColorIndex = 0, TextBGColorIndex = 0;
};

class TGIFTextExtension : public TGIFExtension {
  HT_CLASS(TGIFTextExtension, TGIFExtensionClass)
 public:
  explicit TGIFTextExtension(THtGIFFrame* AFrame);
  uint8_t GetExtensionType() const override { return 0x01; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  TGIFPlainTextExtensionRec& Rec() { return FPlainTextExtension; }
  int Left() const { return FPlainTextExtension.Left; }
  int Top() const { return FPlainTextExtension.Top; }
  int GridWidth() const { return FPlainTextExtension.Width; }
  int GridHeight() const { return FPlainTextExtension.Height; }
  int CharWidth() const { return FPlainTextExtension.CellWidth; }
  int CharHeight() const { return FPlainTextExtension.CellHeight; }
  int ForegroundColorIndex() const { return FPlainTextExtension.TextFGColorIndex; }
  int BackgroundColorIndex() const { return FPlainTextExtension.TextBGColorIndex; }
  // Both colours read the frame's active table.
  uint32_t ForegroundColor() const;
  uint32_t BackgroundColor() const;
  const std::vector<String>& Text() const { return FText; }
  void SetText(const std::vector<String>& Lines) { FText = Lines; }

 private:
  std::vector<String> FText;
  TGIFPlainTextExtensionRec FPlainTextExtension;
};

// Free text, held as lines. Line ends are written as CR LF, whatever the loaded file used.
class TGIFCommentExtension : public TGIFExtension {
  HT_CLASS(TGIFCommentExtension, TGIFExtensionClass)
 public:
  explicit TGIFCommentExtension(THtGIFFrame* AFrame);
  uint8_t GetExtensionType() const override { return 0xFE; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  const std::vector<String>& Text() const { return FText; }
  void SetText(const std::vector<String>& Lines) { FText = Lines; }

 private:
  std::vector<String> FText;
};

using TGIFApplicationRec = std::array<uint8_t, 11>;  // identifier 8, authentication 3

// Class reference for application blocks: it makes nothing itself but finds the class that suits
// the identity in the stream.
class TGIFApplicationExtensionMeta : public TGIFExtensionClass {
 public:
  using TGIFExtensionClass::TGIFExtensionClass;
  TGIFExtension* Create(THtGIFFrame*) const override { return nullptr; }
  const TGIFExtensionClass* FindSubExtension(TStream& Stream) const override;
};

// Handles the size byte and the identity and leaves the data after them to SaveData and LoadData.
class TGIFApplicationExtension : public TGIFExtension {
  HT_CLASS(TGIFApplicationExtension, TGIFExtensionClass)
 public:
  TGIFApplicationExtension(THtGIFFrame* AFrame, const TGIFApplicationRec& Ident);
  uint8_t GetExtensionType() const override { return 0xFF; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  // Must write the sub-blocks and the closing 0, since SaveToStream writes nothing after it.
  virtual void SaveData(TStream& Stream) = 0;
  // Starts just past the identity and must read through the closing 0, or the list loader would
  // take left-over bytes for the next block.
  virtual void LoadData(TStream& Stream) = 0;

  String Identifier() const;
  void SetIdentifier(StringView Value);
  String Authentication() const;
  void SetAuthentication(StringView Value);
  const TGIFApplicationRec& Ident() const { return FIdent; }

  // Hides the base's version, so a label is registered through TGIFExtension::RegisterExtension.
  static void RegisterExtension(const TGIFApplicationRec& EIdent, const TGIFExtensionClass* EClass);
  static TGIFApplicationRec MakeIdent(const char* Text11);

 protected:
  TGIFApplicationRec FIdent{};
};

// One sub-block, its size fixed when it is made. The size must be at most 255 to fit the length
// byte.
class TGIFBlock : public TObject {
 public:
  explicit TGIFBlock(int ASize) : FData(static_cast<size_t>(ASize), 0) {}
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);
  int Size() const { return static_cast<int>(FData.size()); }
  uint8_t* Data() { return FData.data(); }

 private:
  std::vector<uint8_t> FData;
};

// Keeps the data of an identity without a class of its own, block by block, so that it can be
// saved unchanged.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
  HT_CLASS(TGIFUnknownAppExtension, TGIFExtensionClass)
 public:
  explicit TGIFUnknownAppExtension(THtGIFFrame* AFrame);
  ~TGIFUnknownAppExtension() override;
  void SaveData(TStream& Stream) override;
  void LoadData(TStream& Stream) override;
  THtObjectList& Blocks() { return FBlocks; }

 private:
  void FreeBlocks();
  // FreeBlocks deletes what this list points to, on reload and on destruction.
  THtObjectList FBlocks{false};
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
  HT_CLASS(TGIFAppExtNSLoop, TGIFExtensionClass)
 public:
  explicit TGIFAppExtNSLoop(THtGIFFrame* AFrame);
  void SaveData(TStream& Stream) override;
  void LoadData(TStream& Stream) override;
  int Loops() const { return FLoops; }
  void SetLoops(int Value) { FLoops = static_cast<uint16_t>(Value); }
  uint32_t BufferSize() const { return FBufferSize; }
  void SetBufferSize(uint32_t Value) { FBufferSize = Value; }

 private:
  // 0 stands, by common convention, for looping without end.
  uint16_t FLoops = 0;
  // 0 means none, and SaveData then leaves its sub-block out.
  uint32_t FBufferSize = 0;
};

// Turning a T* into a TGIFExtension* needs the full class definitions, so the body stands after
// them.
template <class T>
TGIFExtension* TGIFExtensionClassOf<T>::Create(THtGIFFrame* AFrame) const {
  return NewObject<T>(AFrame);
}

}  // namespace ht
