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

// A node's name: an index into its tree's interned names, found through
// the block the node sits in, so that the node holds 32-bit words only.
// It compares and converts as the text. It stays inside its node: a copy
// elsewhere would not find the tree.
class TDocxTag {
 public:
  TDocxTag(const TDocxTag&) = delete;
  TDocxTag& operator=(const TDocxTag&) = delete;
  operator StringView() const { return Name(); }
  bool empty() const { return Name().empty(); }
  friend bool operator==(const TDocxTag& A, StringView B) { return StringView(A.Name()) == B; }

 private:
  friend class TDocxReader;
  friend class TDocxNode;
  explicit TDocxTag(uint32_t Index) : fIndex(Index) {}
  const String& Name() const;
  uint32_t fIndex;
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
// a CDATA section or a processing instruction inside an element. 20 bytes:
// the name and indices into the tree's arrays. Nodes are stored in the
// order of the text, so an element's first child, when it has one, is the
// node after it; siblings are linked. The
// attributes of a start tag written plainly (name="value" pairs, each name
// once) are read from the part's bytes when asked for, the others kept as
// read.
class TDocxNode {
 public:
  explicit TDocxNode(uint32_t Name) : FTag(Name) {}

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
  friend class TDocxTag;
  static constexpr uint32_t kNone = UINT32_MAX;
  // In FAttrAt: the attributes are kept in the tree's array, up to an
  // entry without a name.
  static constexpr uint32_t kKept = 0x80000000u;
  bool FindAttr(StringView Name, TDocxText& Value) const;
  const TDocxTree& Tree() const;
  // The node's own index in its tree.
  uint32_t Index() const;

  uint32_t FParent = kNone;
  uint32_t FNext = kNone;  // the next sibling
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

// The nodes of a tree, in blocks of 16 pages like TDocxBlocks. Each page
// starts with its tree and the index of its first node, so that a node
// finds both from its address and holds no pointer: 20 bytes a node
// instead of 28, fewer pages for a cold conversion to fault in. A block is
// allocated a page larger than its pages, to start them on a page
// boundary; the heap keeps such blocks for the next conversion.
class TDocxNodePages {
 public:
  static constexpr size_t kPage = 4096;
  static constexpr uint32_t kPages = 16;
  struct THead {
    const void* Tree;
    uint32_t First;
  };
  static constexpr size_t kHead = 16;
  static constexpr uint32_t kPerPage = static_cast<uint32_t>((kPage - kHead) / sizeof(TDocxNode));
  static constexpr uint32_t kPer = kPerPage * kPages;
  // Pages filled exactly: the node after the last of a page is on the next.
  static_assert(std::is_trivially_destructible_v<TDocxNode> && sizeof(THead) <= kHead && kPages % 4 == 0 &&
                kHead + kPerPage * sizeof(TDocxNode) == kPage);

  explicit TDocxNodePages(const void* Tree) : fTree(Tree) {}
  TDocxNode& operator[](uint32_t I) const {
    const uint32_t r = I % kPer;
    std::byte* page = Base(I / kPer) + r / kPerPage * kPage;
    return *reinterpret_cast<TDocxNode*>(page + kHead + r % kPerPage * sizeof(TDocxNode));
  }
  uint32_t size() const { return fSize; }
  TDocxNode& emplace_back(uint32_t Name) {
    if (fLeft == 0) NextPage();
    TDocxNode* n = new (fAt++) TDocxNode(Name);
    --fLeft;
    ++fSize;
    return *n;
  }
  size_t Bytes() const { return fBlocks.size() * (kPages + 1) * kPage; }
  // The head of the page that holds At (a node or a part of one).
  static const THead& HeadOf(const void* At) {
    return *reinterpret_cast<const THead*>(reinterpret_cast<uintptr_t>(At) & ~(kPage - 1));
  }
  static uint32_t IndexOf(const TDocxNode* N) {
    const THead& h = HeadOf(N);
    const auto* first = reinterpret_cast<const TDocxNode*>(reinterpret_cast<const std::byte*>(&h) + kHead);
    return h.First + static_cast<uint32_t>(N - first);
  }

 private:
  std::byte* Base(uint32_t Block) const {
    const auto raw = reinterpret_cast<uintptr_t>(fBlocks[Block].get());
    return reinterpret_cast<std::byte*>((raw + kPage - 1) & ~(kPage - 1));
  }
  // The next page begins (a new block at its first): its head written,
  // and four pages mapped at a time as in TDocxBlocks.
  void NextPage() {
    const uint32_t at = fSize % kPer / kPerPage;
    if (at == 0) fBlocks.emplace_back(new std::byte[(kPages + 1) * kPage]);
    std::byte* page = Base(static_cast<uint32_t>(fBlocks.size() - 1)) + at * kPage;
    if (fSize != 0 && at % 4 == 0) MapPagesForWrite(page, 4 * kPage);
    new (page) THead{fTree, fSize};
    fAt = reinterpret_cast<TDocxNode*>(page + kHead);
    fLeft = kPerPage;
  }
  std::vector<std::unique_ptr<std::byte[]>> fBlocks;
  const void* fTree;
  TDocxNode* fAt = nullptr;  // the next node's place
  uint32_t fLeft = 0;        // places left on its page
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
  friend class TDocxTag;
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
  TDocxNodePages fNodes{this};
  TDocxBlocks<TPiece> fPieces;
  std::vector<TDocxAttr> fAttrs;  // attributes of tags not written plainly
  // Element names, each once; the first, empty, names the pieces.
  std::vector<String> fNames{String()};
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
inline const TDocxTree& TDocxNode::Tree() const {
  return *static_cast<const TDocxTree*>(TDocxNodePages::HeadOf(this).Tree);
}
inline uint32_t TDocxNode::Index() const { return TDocxNodePages::IndexOf(this); }
inline const String& TDocxTag::Name() const {
  // The tag lies in its node's page.
  return static_cast<const TDocxTree*>(TDocxNodePages::HeadOf(this).Tree)->fNames[fIndex];
}
inline TDocxNode* TDocxNode::Parent() const { return FParent == kNone ? nullptr : Tree().Node(FParent); }
inline TDocxKids TDocxNode::Kids() const {
  const TDocxTree& t = Tree();
  const uint32_t next = Index() + 1;
  if (next >= t.fNodes.size()) return {&t, kNone};
  // The next node, on this page unless this one ends it.
  const TDocxNode* after =
      (reinterpret_cast<uintptr_t>(this + 1) & (TDocxNodePages::kPage - 1)) != 0 ? this + 1 : t.Node(next);
  return {&t, after->FParent == next - 1 ? next : kNone};
}
inline size_t TDocxKids::size() const {
  size_t n = 0;
  for (iterator it = begin(); it != end(); ++it) ++n;
  return n;
}

}  // namespace ht::docx
