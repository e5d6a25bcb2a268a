/*
 * Finds hunspell dictionaries in the configured folders and checks words against them.
 * ListDictionaries walks the folders afresh for both factory calls, so a changed folder list or a
 * newly installed dictionary counts from the next call on. A checker holds one hunspell instance
 * and two iconv converters; a word passes through ToDictionary before hunspell sees it, and
 * suggestions come back through the opposite converter.
 */
#include "framework/spelling.h"

#include <hunspell.hxx>
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/exceptions.h"

namespace ht {

namespace fs = std::filesystem;
// The converters are opened for UTF-16LE and are given the memory of the strings as it stands,
// with no byte swapping.
static_assert(std::endian::native == std::endian::little, "UTF-16LE is the in-memory form of String");

namespace {

std::vector<String>& Folders() {
  static std::vector<String> folders{u"/usr/share/hunspell", u"/usr/share/myspell/dicts"};
  return folders;
}

fs::path PathOf(const String& S) { return fs::path(StringToUTF8(S)); }

// "en_US" and the like: a language of two or three lower-case letters, "_",
// a region of two upper-case letters or three digits.
bool IsDictionaryStem(const std::string& S) {
  // Without an underscore, find gives npos, which fails the upper limit before the subtractions
  // matter. "en_US" and "es_419" pass; "hyph_de_DE" fails because its first underscore is at 4.
  const size_t us = S.find('_');
  if (us < 2 || us > 3 || S.size() - us - 1 < 2 || S.size() - us - 1 > 3) return false;
  for (size_t i = 0; i < us; ++i)
    if (S[i] < 'a' || S[i] > 'z') return false;
  for (size_t i = us + 1; i < S.size(); ++i)
    if (!((S[i] >= 'A' && S[i] <= 'Z') || (S[i] >= '0' && S[i] <= '9'))) return false;
  return true;
}

// The encoding named by the affix file's "SET" line; hunspell reads a file
// without one as ISO8859-1.
std::string AffixEncoding(const fs::path& Aff) {
  std::ifstream in(Aff, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SET", 0) != 0 || line.size() < 4 || (line[3] != ' ' && line[3] != '\t')) continue;
    // Takes the word after the blanks and stops at a carriage return too, so "SET UTF-8" with a
    // Windows line end still gives "UTF-8". A SET line without a name ends the search with the
    // default.
    size_t b = line.find_first_not_of(" \t", 3);
    if (b == std::string::npos) break;
    size_t e = line.find_first_of(" \t\r", b);
    return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
  }
  return "ISO8859-1";
}

bool KnownEncoding(const std::string& Encoding) {
  iconv_t cd = iconv_open(Encoding.c_str(), "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

bool ReadableNonEmpty(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  // Peeking reads a first byte, so a file that opens but is empty does not pass.
  return in && in.peek() != std::ifstream::traits_type::eof();
}

// The dictionary files of a tag, from the first folder that has it.
struct TDictionaryFiles {
  String Tag;
  fs::path Aff, Dic;
  std::string Encoding;
};

std::vector<TDictionaryFiles> ListDictionaries() {
  std::vector<TDictionaryFiles> list;
  for (const String& folder : Folders()) {
    std::error_code ec;
    std::vector<fs::path> names;
    // The error code replaces exceptions: a missing folder yields no names, and an error midway
    // keeps those found so far.
    for (fs::directory_iterator it(PathOf(folder), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".dic") names.push_back(it->path());
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    for (const fs::path& dic : names) {
      const std::string stem = dic.stem().string();
      if (!IsDictionaryStem(stem)) continue;
      std::string tag = stem;
      tag[tag.find('_')] = '-';
      const String utag = UTF8ToString(tag);
      // The list holds accepted dictionaries alone, so a tag whose files failed the tests below in
      // one folder can still come from a later folder.
      if (std::any_of(list.begin(), list.end(), [&](const TDictionaryFiles& d) { return d.Tag == utag; }))
        continue;
      fs::path aff = dic;
      aff.replace_extension(".aff");
      if (!ReadableNonEmpty(aff) || !ReadableNonEmpty(dic)) continue;
      std::string enc = AffixEncoding(aff);
      if (!KnownEncoding(enc)) continue;
      list.push_back({utag, aff, dic, std::move(enc)});
    }
  }
  return list;
}

// The language of the process locale for character handling ("en" of
// "en_GB.UTF-8"); "" for the C locale.
std::string LocaleLanguage() {
  const char* value = nullptr;
  // The order of precedence POSIX gives these variables; one that is set but empty counts as
  // unset.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return std::string();
  std::string s(value);
  // "sr@latin" gives "sr", and "C.UTF-8" gives "C", which the next line treats as no language.
  s = s.substr(0, s.find_first_of("_.@-"));
  if (s == "C" || s == "POSIX") return std::string();
  return s;
}

[[noreturn]] void RaiseErrno(int Code) { RaiseOSError(Code, UTF8ToString(std::strerror(Code))); }

// Converts between two encodings; false when a character has no form in
// the target or the input is malformed.
bool Convert(iconv_t Cd, const char* In, size_t InLen, std::string& Out) {
  // Returns the converter to its initial state, as an earlier word may have failed halfway and
  // left it in another.
  iconv(Cd, nullptr, nullptr, nullptr, nullptr);
  Out.assign(InLen * 2 + 16, '\0');
  char* in = const_cast<char*>(In);
  char* out = Out.data();
  size_t inLeft = InLen, outLeft = Out.size();
  while (inLeft > 0) {
    if (iconv(Cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) continue;
    if (errno != E2BIG) return false;
    // Growing the string may move its memory, so the write position is kept as an offset and the
    // pointer made anew. iconv has already advanced the input, and the loop goes on from there.
    const size_t used = static_cast<size_t>(out - Out.data());
    Out.resize(Out.size() * 2);
    out = Out.data() + used;
    outLeft = Out.size() - used;
  }
  // Flushes what an encoding with shift states still has to write at the end.
  if (iconv(Cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) return false;
  Out.resize(static_cast<size_t>(out - Out.data()));
  return true;
}

class THunspellChecker : public TSpellChecker {
 public:
  explicit THunspellChecker(const TDictionaryFiles& D) {
    // Opened just to turn an unreadable file into an exception with the system's error, since
    // hunspell's constructor returns no such error.
    for (const fs::path& p : {D.Aff, D.Dic}) {
      std::FILE* f = std::fopen(p.c_str(), "rb");
      if (!f) RaiseErrno(errno);
      std::fclose(f);
    }
    FToDict = iconv_open(D.Encoding.c_str(), "UTF-16LE");
    if (FToDict == reinterpret_cast<iconv_t>(-1)) RaiseErrno(EINVAL);
    FFromDict = iconv_open("UTF-16LE", D.Encoding.c_str());
    if (FFromDict == reinterpret_cast<iconv_t>(-1)) {
      // A constructor that throws gets no destructor call, so the first converter is closed by
      // hand.
      iconv_close(FToDict);
      RaiseErrno(EINVAL);
    }
    FHunspell = std::make_unique<Hunspell>(D.Aff.c_str(), D.Dic.c_str());
  }
  ~THunspellChecker() override {
    iconv_close(FToDict);
    iconv_close(FFromDict);
  }

  TSpellVerdict Check(StringView Word) override {
    std::string w;
    if (!ToDictionary(Word, w)) return svNoVerdict;
    return FHunspell->spell(w) ? svCorrect : svMisspelled;
  }

  std::vector<String> Suggest(StringView Word) override {
    std::vector<String> result;
    std::string w;
    if (!ToDictionary(Word, w)) return result;
    for (const std::string& s : FHunspell->suggest(w)) {
      std::string u16;
      // A suggestion that cannot be converted is dropped and the others are kept.
      if (!Convert(FFromDict, s.data(), s.size(), u16)) continue;
      // The converter yields bytes, two for each UTF-16 unit.
      result.emplace_back(reinterpret_cast<const Char*>(u16.data()), u16.size() / 2);
    }
    return result;
  }

 private:
  bool ToDictionary(StringView Word, std::string& Out) {
    if (Word.empty() || Word.size() > static_cast<size_t>(kMaxSpellWordLength)) return false;
    // Refuses the control characters below 0x20 and from 0x7F to 0x9F, which many encodings could
    // convert without an error.
    for (Char c : Word)
      if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    return Convert(FToDict, reinterpret_cast<const char*>(Word.data()), Word.size() * 2, Out);
  }

  std::unique_ptr<Hunspell> FHunspell;
  iconv_t FToDict, FFromDict;
};

}  // namespace

const std::vector<String>& SpellDictionaryFolders() { return Folders(); }
void SetSpellDictionaryFolders(const std::vector<String>& Value) { Folders() = Value; }

std::vector<String> TSpellCheckerFactory::SupportedLanguages() {
  std::vector<String> tags;
  for (const TDictionaryFiles& d : ListDictionaries()) tags.push_back(d.Tag);
  const String lang = UTF8ToString(LocaleLanguage());
  // Compares the whole part before the hyphen, so "en" matches "en-GB" but not a three-letter
  // language that begins with it. With the locale language "de", the order is de-AT, de-DE, en-US.
  auto own = [&](const String& Tag) { return !lang.empty() && Tag.compare(0, Tag.find(u'-'), lang) == 0; };
  std::sort(tags.begin(), tags.end(), [&](const String& A, const String& B) {
    const bool oa = own(A), ob = own(B);
    if (oa != ob) return oa;
    return A < B;
  });
  return tags;
}

std::unique_ptr<TSpellChecker> TSpellCheckerFactory::CreateSpellChecker(const String& Tag) {
  for (const TDictionaryFiles& d : ListDictionaries())
    if (d.Tag == Tag) return std::make_unique<THunspellChecker>(d);
  RaiseErrno(ENOENT);
}

}  // namespace ht
