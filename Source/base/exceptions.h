// The runtime's exception classes. Each subsystem derives its own class from
// Exception; messages are UTF-16, what() gives them as UTF-8.
//
// Exceptions are objects with class references, as scripts raise, catch and
// name them: every class declares its own (HT_EXCEPTION_CLASS does), and
// Throw() raises a copy of the object with its own class, so code that holds
// an Exception* can raise it again without slicing it.
#pragma once

#include <exception>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class Exception : public TObject, public std::exception {
 public:
  explicit Exception(String Msg);
  static const TClass* StaticClass() noexcept;
  const TClass* ClassType() const noexcept override;
  const String& Message() const noexcept { return FMessage; }
  void SetMessage(String Msg);
  const char* what() const noexcept override { return FUtf8.c_str(); }
  // Raises a copy of this object, of its own class.
  [[noreturn]] virtual void Throw() const;

 private:
  String FMessage;
  std::string FUtf8;
};

// The class body of an exception class: its class reference and Throw.
#define HT_EXCEPTION_BODY(Name)                                                 \
 public:                                                                        \
  static const ::ht::TClass* StaticClass() noexcept {                           \
    static const ::ht::TClass meta(u"" #Name, Base::StaticClass());             \
    return &meta;                                                               \
  }                                                                             \
  const ::ht::TClass* ClassType() const noexcept override { return StaticClass(); } \
  [[noreturn]] void Throw() const override { throw Name(*this); }

#define HT_EXCEPTION_CLASS(Name, Parent) \
  class Name : public Parent {           \
    using Base = Parent;                 \
    HT_EXCEPTION_BODY(Name)              \
   public:                               \
    using Parent::Parent;                \
  };

HT_EXCEPTION_CLASS(EListError, Exception)
HT_EXCEPTION_CLASS(EStringListError, Exception)
HT_EXCEPTION_CLASS(EConvertError, Exception)
// Text decoded in a code page that the platform does not know.
HT_EXCEPTION_CLASS(EEncodingError, Exception)
HT_EXCEPTION_CLASS(EInvalidPointer, Exception)
HT_EXCEPTION_CLASS(EOutOfMemory, Exception)
HT_EXCEPTION_CLASS(EAssertionFailed, Exception)
HT_EXCEPTION_CLASS(EStreamError, Exception)
HT_EXCEPTION_CLASS(EReadError, EStreamError)
HT_EXCEPTION_CLASS(EWriteError, EStreamError)
HT_EXCEPTION_CLASS(EFOpenError, EStreamError)
HT_EXCEPTION_CLASS(EFCreateError, EStreamError)
HT_EXCEPTION_CLASS(ENotSupported, Exception)
HT_EXCEPTION_CLASS(EAbort, Exception)
HT_EXCEPTION_CLASS(EIntOverflow, Exception)
HT_EXCEPTION_CLASS(EInvalidCast, Exception)
HT_EXCEPTION_CLASS(EAbstractError, Exception)

// Arithmetic and the variant conversions.
HT_EXCEPTION_CLASS(ERangeError, Exception)
HT_EXCEPTION_CLASS(EDivByZero, Exception)
HT_EXCEPTION_CLASS(EZeroDivide, Exception)
HT_EXCEPTION_CLASS(EInvalidOp, Exception)
HT_EXCEPTION_CLASS(EVariantTypeCastError, Exception)

// Parsers: a text that breaks the rules of its language.
HT_EXCEPTION_CLASS(EParserError, Exception)

// A failed call of the platform (operating system or a system library): the
// platform's error code and its text.
class EOSError : public Exception {
  using Base = Exception;
  HT_EXCEPTION_BODY(EOSError)
 public:
  using Exception::Exception;
  int ErrorCode = 0;
};

// The runtime's messages.
inline constexpr char16_t SListIndexError[] = u"List index out of bounds (%d)";
inline constexpr char16_t SListCapacityError[] = u"List capacity out of bounds (%d)";
inline constexpr char16_t SListCountError[] = u"List count out of bounds (%d)";
inline constexpr char16_t SSortedListError[] = u"Operation not allowed on sorted list";
inline constexpr char16_t SDuplicateString[] = u"String list does not allow duplicates";
inline constexpr char16_t SOutOfMemory[] = u"Out of memory";
inline constexpr char16_t SIntOverflow[] = u"Integer overflow";
inline constexpr char16_t SInvalidCast[] = u"Invalid class typecast";
inline constexpr char16_t SAbstractError[] = u"Abstract Error";
inline constexpr char16_t SInvalidPointer[] = u"Invalid pointer operation";
inline constexpr char16_t SAssertionFailed[] = u"Assertion failure";
inline constexpr char16_t SInvalidFormat[] = u"Format '%s' invalid or incompatible with argument";
inline constexpr char16_t SArgumentMissing[] = u"No argument for format '%s'";
inline constexpr char16_t SInvalidInteger[] = u"'%s' is not a valid integer value";
inline constexpr char16_t SInvalidFloat[] = u"'%s' is not a valid floating point value";
inline constexpr char16_t SInvalidCodePage[] = u"Invalid code page";
inline constexpr char16_t SReadError[] = u"Stream read error";
inline constexpr char16_t SWriteError[] = u"Stream write error";
inline constexpr char16_t SFOpenError[] = u"Cannot open file \"%s\". %s";
inline constexpr char16_t SFCreateError[] = u"Cannot create file \"%s\". %s";

inline constexpr char16_t SOSError[] = u"System Error.  Code: %d.\n%s";

inline constexpr char16_t SRangeError[] = u"Range check error";
inline constexpr char16_t SDivByZero[] = u"Division by zero";
inline constexpr char16_t SZeroDivide[] = u"Floating point division by zero";
inline constexpr char16_t SInvalidOp[] = u"Invalid floating point operation";
inline constexpr char16_t SVarTypeCastError[] = u"Could not convert variant of type (%s) into type (%s)";

// Raises EListError with the runtime's index message.
[[noreturn]] void ListIndexError(int Index);
[[noreturn]] void OutOfMemoryError();
// Raises EOSError with the code and the platform's text for it.
[[noreturn]] void RaiseOSError(int Code, StringView Text);
// "Assertion failure (unit, line N)": internal invariants that no input may
// reach; raised, never aborting the process.
[[noreturn]] void AssertionFailure(const char* Unit, int Line);

#define HT_ASSERT(Cond, Unit) \
  do {                        \
    if (!(Cond)) ::ht::AssertionFailure(Unit, __LINE__); \
  } while (0)

}  // namespace ht
