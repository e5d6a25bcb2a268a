// Arrays of a style sheet's rules (value tokens, declaration lists, class
// lists) take their memory from the rules pool while a sheet is read, as
// the rules themselves do: a declaration's token array is then no heap
// block of its own, and freeing a sheet frees a few large blocks. Outside
// a read (a cascade, an edit, another thread) they take heap blocks; the
// pool a block came from is found from the block, so an array made in one
// place can be freed anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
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

// A pooled array that takes one pointer in its owner (its size and room
// stand before the items): for the lists a selector rarely fills (classes,
// attribute tests, :not() parts), where a vector's three pointers made
// every compound larger.
template <class T>
class TRulesArray {
 public:
  TRulesArray() = default;
  TRulesArray(const TRulesArray& O) { *this = O; }
  TRulesArray(TRulesArray&& O) noexcept : FHead(O.FHead) { O.FHead = nullptr; }
  ~TRulesArray() { Release(); }
  TRulesArray& operator=(const TRulesArray& O) {
    if (this == &O) return *this;
    clear();
    reserve(O.size());
    for (const T& v : O) push_back(v);
    return *this;
  }
  TRulesArray& operator=(TRulesArray&& O) noexcept {
    if (this != &O) {
      Release();
      FHead = O.FHead;
      O.FHead = nullptr;
    }
    return *this;
  }

  std::size_t size() const noexcept { return FHead ? FHead->Size : 0; }
  bool empty() const noexcept { return size() == 0; }
  T* begin() noexcept { return Items(); }
  T* end() noexcept { return Items() + size(); }
  const T* begin() const noexcept { return Items(); }
  const T* end() const noexcept { return Items() + size(); }
  T& operator[](std::size_t I) { return Items()[I]; }
  const T& operator[](std::size_t I) const { return Items()[I]; }
  T& back() { return Items()[size() - 1]; }

  void reserve(std::size_t N) {
    if (N <= Capacity()) return;
    auto* head = static_cast<THead*>(NodePoolAllocate(kItems + N * sizeof(T), TPoolKind::Rules));
    head->Size = 0;
    head->Capacity = static_cast<uint32_t>(N);
    T* to = reinterpret_cast<T*>(reinterpret_cast<char*>(head) + kItems);
    for (T& v : *this) {
      new (to + head->Size++) T(std::move(v));
      v.~T();
    }
    if (FHead) NodePoolRelease(FHead);
    FHead = head;
  }
  template <class... A>
  T& emplace_back(A&&... Args) {
    if (size() == Capacity()) reserve(Capacity() ? Capacity() * 2 : 1);
    T* p = new (Items() + FHead->Size) T(std::forward<A>(Args)...);
    ++FHead->Size;
    return *p;
  }
  void push_back(const T& V) { emplace_back(V); }
  void push_back(T&& V) { emplace_back(std::move(V)); }
  void clear() noexcept {
    if (!FHead) return;
    for (T& v : *this) v.~T();
    FHead->Size = 0;
  }

 private:
  struct THead {
    uint32_t Size;
    uint32_t Capacity;
  };
  static constexpr std::size_t kItems = (sizeof(THead) + alignof(T) - 1) / alignof(T) * alignof(T);
  static_assert(alignof(T) <= alignof(void*), "pooled blocks are pointer-aligned");

  std::size_t Capacity() const noexcept { return FHead ? FHead->Capacity : 0; }
  T* Items() const noexcept {
    return FHead ? reinterpret_cast<T*>(reinterpret_cast<char*>(FHead) + kItems) : nullptr;
  }
  void Release() noexcept {
    if (!FHead) return;
    clear();
    NodePoolRelease(FHead);
    FHead = nullptr;
  }

  THead* FHead = nullptr;
};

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
