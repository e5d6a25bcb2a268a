// Arrays of a style sheet's rules (value tokens, declaration lists, class
// lists) take their memory from the rules pool while a sheet is read, as
// the rules themselves do: a declaration's token array is then no heap
// block of its own, and freeing a sheet frees a few large blocks. Outside
// a read (a cascade, an edit, another thread) they take heap blocks; the
// pool a block came from is found from the block, so an array made in one
// place can be freed anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/list.h"
#include "base/ustring.h"

#include "htmlpars/nodepool.h"

namespace ht {

template <class T>
struct TRulesAllocator {
  using value_type = T;
  static_assert(alignof(T) <= alignof(void*), "pooled blocks are pointer-aligned");

  TRulesAllocator() noexcept = default;
  template <class U>
  TRulesAllocator(const TRulesAllocator<U>&) noexcept {}

  T* allocate(std::size_t N) { return static_cast<T*>(NodePoolAllocate(N * sizeof(T), TPoolKind::Rules)); }
  void deallocate(T* P, std::size_t) noexcept { NodePoolRelease(P); }

  template <class U>
  bool operator==(const TRulesAllocator<U>&) const noexcept { return true; }
};

template <class T>
using TRulesVector = std::vector<T, TRulesAllocator<T>>;

// Item buffers of the selector lists (a rule's, an index bucket's): pooled
// like the arrays.
extern const TListBuffers kRulesPoolBuffers;

// The text of a token, a declaration's name or a class name: a String
// whose buffer, past the few characters kept inline, is pooled like the
// arrays. It reads as a String wherever one is expected (a copy) and as a
// StringView without copying.
class TCSSText : public std::basic_string<Char, std::char_traits<Char>, TRulesAllocator<Char>> {
 public:
  using Base = std::basic_string<Char, std::char_traits<Char>, TRulesAllocator<Char>>;
  using Base::Base;
  using Base::operator=;
  TCSSText() = default;
  TCSSText(const TCSSText&) = default;
  TCSSText(TCSSText&&) noexcept = default;
  TCSSText& operator=(const TCSSText&) = default;
  TCSSText& operator=(TCSSText&&) noexcept = default;
  TCSSText(const Base& S) : Base(S) {}
  TCSSText(Base&& S) noexcept : Base(std::move(S)) {}
  explicit TCSSText(const String& S) : Base(S.data(), S.size()) {}
  explicit TCSSText(StringView S) : Base(S.data(), S.size()) {}
  TCSSText(const Char* S) : Base(S) {}
  TCSSText& operator=(const String& S) { assign(S.data(), S.size()); return *this; }
  TCSSText& operator=(StringView S) { assign(S.data(), S.size()); return *this; }
  TCSSText& operator=(const Char* S) { assign(S); return *this; }

  operator String() const { return String(data(), size()); }
  StringView View() const noexcept { return StringView(data(), size()); }

  friend bool operator==(const TCSSText& A, const TCSSText& B) noexcept { return A.View() == B.View(); }
  friend bool operator==(const TCSSText& A, const String& B) noexcept { return A.View() == StringView(B); }
  friend bool operator==(const TCSSText& A, StringView B) noexcept { return A.View() == B; }
  friend bool operator==(const TCSSText& A, const Char* B) noexcept { return A.View() == StringView(B); }
  friend String operator+(const TCSSText& A, const String& B) { return String(A.View()) + B; }
  friend String operator+(const String& A, const TCSSText& B) { return A + String(B.View()); }
  friend String operator+(const TCSSText& A, const Char* B) { return String(A.View()) + B; }
  friend String operator+(const Char* A, const TCSSText& B) { return A + String(B.View()); }
  friend String operator+(const TCSSText& A, Char B) { return String(A.View()) + B; }
  friend String operator+(Char A, const TCSSText& B) { return A + String(B.View()); }
  friend String operator+(const TCSSText& A, const TCSSText& B) { return String(A.View()) + String(B.View()); }
};

}  // namespace ht
