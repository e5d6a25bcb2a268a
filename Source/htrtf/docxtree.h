// The tree the DOCX converter reads a package's XML parts through: read
// straight from the part's UTF-8 bytes, which the tree keeps. Element names
// are interned once per part, attribute names and values and text stay
// views into the bytes (decoded when asked for), children sit in arrays
// and the whole tree lives in one arena freed at once. The reader follows
// the general XML reader's rules item for item (references, blanks, text
// beside comments, the errors and their positions), so a part reads as the
// same tree it would give there; only a part's first element and what is
// inside it are kept.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/ustring.h"

namespace ht::docx {

class TDocxReader;

// A run of the part's bytes: text or an attribute value, with references
// still written ("&amp;") when HasRef.
struct TDocxText {
  const char* P = nullptr;
  uint32_t Len = 0;
  bool HasRef = false;
  std::string_view View() const { return {P, Len}; }
  // The characters it stands for.
  void AppendTo(String& Out) const;
};

struct TDocxAttr {
  const char* NameP;
  const char* ValueP;
  uint32_t NameLen;
  uint32_t ValueLen : 31;
  uint32_t ValueHasRef : 1;
  std::string_view Name() const { return {NameP, NameLen}; }
  TDocxText Value() const { return {ValueP, ValueLen, ValueHasRef != 0}; }
};

// An element (FTag not empty) or a piece without a name: text, a comment,
// a CDATA section or a processing instruction inside an element.
class TDocxNode {
 public:
  StringView FTag;  // interned by the tree

  TDocxNode* Parent() const { return FParent; }
  // Elements and pieces in the order of the text.
  std::span<TDocxNode* const> Kids() const { return {FKids, FKidCount}; }
  int Count() const { return static_cast<int>(FKidCount); }
  bool HasAttribute(StringView Name) const { return FindAttr(Name) != nullptr; }
  // Empty when the element has none.
  String GetAttribute(StringView Name) const;
  // The element's own text and then that of its pieces, as the general
  // reader gives it: blanks between elements gather in the own text.
  String Value() const;
  std::span<const TDocxAttr> Attributes() const { return {FAttrs, FAttrCount}; }

 private:
  friend class TDocxReader;
  struct TPiece {
    TDocxText Text;
    TPiece* Next = nullptr;
  };
  const TDocxAttr* FindAttr(StringView Name) const;

  TDocxNode* FParent = nullptr;
  TDocxNode** FKids = nullptr;
  TDocxAttr* FAttrs = nullptr;
  TPiece* FContent = nullptr;
  uint32_t FKidCount = 0;
  uint32_t FAttrCount = 0;
};

// Bump allocation in blocks of 64 KB (the first one smaller for a small
// part); nothing is freed before the whole arena. Blocks that size come
// from the heap, not from fresh mappings, so a process that converts again
// reuses them instead of touching new pages.
class TDocxArena {
 public:
  static constexpr size_t kBlock = 65536;
  // PartSize: the bytes of the XML the tree is read from.
  explicit TDocxArena(size_t PartSize) : fNext(std::clamp<size_t>(PartSize * 4, 1024, kBlock)) {}
  template <class T>
  T* New(size_t N = 1) {
    static_assert(std::is_trivially_destructible_v<T>);
    void* p = Raw(sizeof(T) * N, alignof(T));
    T* t = static_cast<T*>(p);
    for (size_t i = 0; i < N; ++i) new (t + i) T();
    return t;
  }
  // Bytes taken from the system so far, and bytes handed out.
  size_t Reserved() const { return fReserved; }
  size_t Used() const { return fUsed; }

 private:
  void* Raw(size_t Size, size_t Align);
  std::vector<std::unique_ptr<char[]>> fBlocks;
  char* fPos = nullptr;
  char* fEnd = nullptr;
  size_t fNext;
  size_t fReserved = 0;
  size_t fUsed = 0;
};

// One part's tree. Malformed XML raises the general reader's exceptions
// with its messages; a text without any element gives an empty root.
class TDocxTree {
 public:
  // Bytes: the part as stored (a UTF-8 byte-order mark is skipped).
  explicit TDocxTree(std::vector<uint8_t> Bytes);
  explicit TDocxTree(std::string_view Xml);
  ~TDocxTree();
  TDocxTree(const TDocxTree&) = delete;
  TDocxTree& operator=(const TDocxTree&) = delete;

  TDocxNode* Root() const { return fRoot; }
  // Bytes of the part.
  size_t Size() const { return fBytes.size(); }
  // Elements read, and the arena's bytes used and reserved: what the tree
  // costs.
  size_t Elements() const { return fElements; }
  size_t ArenaUsed() const { return fArena.Used(); }
  size_t ArenaReserved() const { return fArena.Reserved(); }

 private:
  friend class TDocxReader;
  void Read();

  std::vector<uint8_t> fBytes;
  TDocxArena fArena;
  std::vector<std::unique_ptr<String>> fNames;
  TDocxNode* fRoot = nullptr;
  size_t fElements = 0;
};

}  // namespace ht::docx
