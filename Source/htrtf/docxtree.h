// The tree the DOCX converter reads a package's XML parts through: read
// straight from the part's UTF-8 bytes, which the tree keeps. Element names
// are interned once per part, attribute names and values and text stay
// views into the bytes (decoded when asked for), and the nodes, their
// children and texts sit in a few arrays of the tree. The reader follows
// the general XML reader's rules item for item (references, blanks, text
// beside comments, the errors and their positions), so a part reads as the
// same tree it would give there; only a part's first element and what is
// inside it are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/ustring.h"
#include "htrtf/freshpages.h"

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

class TDocxTree;
class TDocxNode;

// An element name, interned once per tree; it also leads a node to its
// tree, so that the node itself holds 32-bit indices only.
struct TDocxName {
  String Text;
  const TDocxTree* Tree = nullptr;
};

// A node's name: compares and converts as the text.
class TDocxTag {
 public:
  operator StringView() const { return Name()->Text; }
  bool empty() const { return Name()->Text.empty(); }
  friend bool operator==(const TDocxTag& A, StringView B) { return StringView(A.Name()->Text) == B; }

 private:
  friend class TDocxReader;
  friend class TDocxNode;
  explicit TDocxTag(const TDocxName* N) { std::memcpy(fName, &N, sizeof N); }
  const TDocxName* Name() const {
    const TDocxName* n;
    std::memcpy(&n, fName, sizeof n);
    return n;
  }
  // The pointer in 32-bit words: a node needs no more than 4-byte
  // alignment and takes 28 bytes.
  uint32_t fName[sizeof(const TDocxName*) / sizeof(uint32_t)];
};

// The children of a node, in the order of the text.
class TDocxKids {
 public:
  class iterator {
   public:
    using value_type = TDocxNode*;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    TDocxNode* operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator r = *this;
      ++*this;
      return r;
    }
    bool operator==(const iterator& O) const { return fAt == O.fAt; }

   private:
    friend class TDocxKids;
    iterator(const TDocxTree* T, uint32_t At) : fTree(T), fAt(At) {}
    const TDocxTree* fTree = nullptr;
    uint32_t fAt = UINT32_MAX;
  };
  iterator begin() const { return {fTree, fFirst}; }
  iterator end() const { return {fTree, UINT32_MAX}; }
  // Counted along the links.
  size_t size() const;
  bool empty() const { return fFirst == UINT32_MAX; }
  // Walks from the first child: for tests and lookups, not for loops.
  TDocxNode* operator[](size_t I) const;

 private:
  friend class TDocxNode;
  TDocxKids(const TDocxTree* T, uint32_t First) : fTree(T), fFirst(First) {}
  const TDocxTree* fTree;
  uint32_t fFirst;
};

// An element (FTag not empty) or a piece without a name: text, a comment,
// a CDATA section or a processing instruction inside an element. 28 bytes:
// the name and indices into the tree's arrays, children linked. The
// attributes of a start tag written plainly (name="value" pairs, each name
// once) are read from the part's bytes when asked for, the others kept as
// read.
class TDocxNode {
 public:
  explicit TDocxNode(const TDocxName* Name) : FTag(Name) {}

  TDocxTag FTag;

  TDocxNode* Parent() const;
  // Elements and pieces in the order of the text.
  TDocxKids Kids() const;
  // Counted along the links.
  int Count() const { return static_cast<int>(Kids().size()); }
  bool HasAttribute(StringView Name) const {
    TDocxText v;
    return FindAttr(Name, v);
  }
  // Empty when the element has none.
  String GetAttribute(StringView Name) const;
  size_t AttributeCount() const;
  // The element's own text and then that of its pieces, as the general
  // reader gives it: blanks between elements gather in the own text.
  String Value() const;

 private:
  friend class TDocxReader;
  friend class TDocxTree;
  friend class TDocxKids;
  static constexpr uint32_t kNone = UINT32_MAX;
  // In FAttrAt: the attributes are kept in the tree's array, up to an
  // entry without a name.
  static constexpr uint32_t kKept = 0x80000000u;
  bool FindAttr(StringView Name, TDocxText& Value) const;
  const TDocxTree& Tree() const { return *FTag.Name()->Tree; }

  uint32_t FParent = kNone;
  uint32_t FFirst = kNone;  // the first child
  uint32_t FNext = kNone;   // the next sibling
  // kNone without attributes; else the offset in the part just past the
  // name, or kKept and the first kept attribute.
  uint32_t FAttrAt = kNone;
  uint32_t FContent = kNone;  // the first piece of the own text
};

// Items in blocks of 64 KB that never move: indices stay 32-bit, pages
// are touched only as the items fill them, and blocks that size come from
// the heap, so a process that converts again reuses them instead of
// touching new pages.
template <class T>
class TDocxBlocks {
 public:
  static constexpr uint32_t kShift = 16 - (sizeof(T) <= 16 ? 4 : 5);
  static_assert(std::is_trivially_destructible_v<T> && sizeof(T) <= (size_t(1) << (16 - kShift)));
  T& operator[](uint32_t I) const { return reinterpret_cast<T*>(fBlocks[I >> kShift].get())[I & kMask]; }
  uint32_t size() const { return fSize; }
  template <class... A>
  T& emplace_back(A&&... Args) {
    if ((fSize & kQuarterMask) == 0) NextQuarter();
    T* t = new (&reinterpret_cast<T*>(fBlocks.back().get())[fSize & kMask]) T{std::forward<A>(Args)...};
    ++fSize;
    return *t;
  }
  size_t Bytes() const { return fBlocks.size() * (sizeof(T) << kShift); }

 private:
  static constexpr uint32_t kMask = (uint32_t(1) << kShift) - 1;
  static constexpr uint32_t kQuarterMask = kMask >> 2;
  // A block's pages are mapped a quarter at a time, as the items reach it;
  // the first quarter is left to the writes: most trees (relationships,
  // settings, headers) never fill it.
  void NextQuarter() {
    if ((fSize & kMask) == 0) fBlocks.emplace_back(new std::byte[sizeof(T) << kShift]);
    if (fSize != 0) MapPagesForWrite(&reinterpret_cast<T*>(fBlocks.back().get())[fSize & kMask], sizeof(T) << (kShift - 2));
  }
  std::vector<std::unique_ptr<std::byte[]>> fBlocks;
  uint32_t fSize = 0;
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
  // Elements read, and the bytes the tree takes beside the part's own:
  // what the tree costs.
  size_t Elements() const { return fElements; }
  size_t TreeBytes() const;

 private:
  friend class TDocxReader;
  friend class TDocxNode;
  friend class TDocxKids;
  // A run of the own text: Len bytes at Off, then the piece Next.
  struct TPiece {
    uint32_t Off;
    uint32_t Len : 31;
    uint32_t HasRef : 1;
    uint32_t Next;
  };
  void Read();
  TDocxNode* Node(uint32_t I) const { return &fNodes[I]; }
  const char* Base() const { return reinterpret_cast<const char*>(fBytes.data()); }

  std::vector<uint8_t> fBytes;
  TDocxBlocks<TDocxNode> fNodes;
  TDocxBlocks<TPiece> fPieces;
  std::vector<TDocxAttr> fAttrs;  // attributes of tags not written plainly
  std::vector<std::unique_ptr<TDocxName>> fNames;
  TDocxName fNoName;
  TDocxNode* fRoot = nullptr;
  size_t fElements = 0;
};

inline TDocxNode* TDocxKids::iterator::operator*() const { return fTree->Node(fAt); }
inline TDocxKids::iterator& TDocxKids::iterator::operator++() {
  fAt = fTree->Node(fAt)->FNext;
  return *this;
}
inline TDocxNode* TDocxKids::operator[](size_t I) const {
  iterator it = begin();
  while (I-- > 0) ++it;
  return *it;
}
inline TDocxNode* TDocxNode::Parent() const { return FParent == kNone ? nullptr : Tree().Node(FParent); }
inline TDocxKids TDocxNode::Kids() const { return {&Tree(), FFirst}; }
inline size_t TDocxKids::size() const {
  size_t n = 0;
  for (iterator it = begin(); it != end(); ++it) ++n;
  return n;
}

}  // namespace ht::docx
