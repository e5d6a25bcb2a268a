// The ZIP archive class as scripts see it, "TZipFile".
#include "htscriptparse/scriptlib.h"
#include "htscriptparse/scriptzip.h"

namespace ht::scriptlib {

namespace {

// Makes TScriptZipFile usable from scripts, with its constructor, methods, properties and
// constants. The class is registered first, since everything else attaches to the TScriptClass
// that this returns. Handlers take their arguments from the script stack through TArgs, call the
// archive object, and answer in the result Variant or in a variable of the caller. File contents
// cross over as arrays of varByte, and an empty content gives the bounds 0 to -1.
Variant BytesValue(const std::string& B) {
  Variant a = Variant::CreateArray(0, static_cast<int>(B.size()) - 1, varByte);
  for (size_t i = 0; i < B.size(); ++i) a.PutArrayItem(static_cast<int>(i), Variant::FromInt(varByte, static_cast<unsigned char>(B[i])));
  return a;
}

// A value that is no array counts as empty data. The loop follows the array's own bounds, which
// need not start at 0, and keeps the low 8 bits of each item, so 300 becomes 44.
std::string BytesOf(const Variant& V) {
  std::string b;
  if (!V.IsArray()) return b;
  for (int i = V.ArrayLowBound(); i <= V.ArrayHighBound(); ++i) b.push_back(static_cast<char>(V.ArrayItem(i).AsInt64() & 0xFF));
  return b;
}

// Writes V into the variable passed as argument I.
void SetArg(const TArgs& A, int I, const Variant& V) {
  // Argument I, counted from 0, sits at Top - N + 1 + I: with Top 9 and N 2, argument 1 is at 9.
  // An argument that was not passed is skipped.
  if (I < A.N) A.S[static_cast<size_t>(A.Top - A.N + 1 + I)]->SetValue(V);
}

// This and the next two helpers supply the value of an omitted argument, so they must agree with
// the defaults written in the declarations below.
String PathArg(const TArgs& A, int I) { return I < A.N ? A[I].AsString() : String(); }
bool SubDirsArg(const TArgs& A, int I) { return I < A.N ? A[I].AsBoolean() : true; }
int CompressionArg(const TArgs& A, int I) { return I < A.N ? A[I].AsInteger() : zcDeflate; }

}  // namespace

void RegisterZipFile(THtScriptGlobal& G) {
  using Z = TScriptZipFile;
  TScriptClass* c = G.RegisterClass(
      u"Create()", [](TObject*, TScriptStack&, int, int, Variant& Res) { Res = ObjectToVar(NewObject<Z>()); },
      Z::StaticClass());
  // Scripts know it by the runtime's name.
  G.Classes().Rename(c, u"TZipFile");
  Method<Z>(c, u"Open(ZipFileName: string; OpenMode: integer)", [](Z& F, const TArgs& A, Variant&) {
    const int mode = A[1].AsInteger();
    // Checked before the cast, so that Open only receives a mode between zmClosed and zmWrite.
    if (mode < zmClosed || mode > zmWrite) throw EZipException(SZipInvalid);
    F.Open(A[0].AsString(), static_cast<TZipMode>(mode));
  });
  Method<Z>(c, u"Close()", [](Z& F, const TArgs&, Variant&) { F.Close(); });
  Property<Z>(c, u"FileCount", u"integer", [](Z& F, const TArgs&, Variant& R) { R = Variant(int32_t(F.FileCount())); });
  Property<Z>(c, u"FileNames", u"array of string", [](Z& F, const TArgs&, Variant& R) {
    const std::vector<String> names = F.FileNames();
    Variant a = Variant::CreateArray(0, static_cast<int>(names.size()) - 1, varVariant);
    for (size_t i = 0; i < names.size(); ++i) a.PutArrayItem(static_cast<int>(i), Variant(names[i]));
    R = a;
  });
  Method<Z>(c, u"Read(FileName: string; var Bytes: TBytes)",
            [](Z& F, const TArgs& A, Variant&) { SetArg(A, 1, BytesValue(F.Read(A[0].AsString()))); });
  Method<Z>(c, u"Read(Index: integer; var Bytes: TBytes)",
            [](Z& F, const TArgs& A, Variant&) { SetArg(A, 1, BytesValue(F.Read(A[0].AsInteger()))); });
  Method<Z>(c, u"Extract(FileName: string; Path: string = ''; CreateSubDirs: boolean = True)", [](Z& F, const TArgs& A, Variant&) {
    // The name is resolved to an index here, and a missing entry raises before anything is
    // extracted.
    const int i = F.IndexOf(A[0].AsString());
    if (i < 0) throw EZipException(SZipFileNameNotFound);
    F.Extract(i, PathArg(A, 1), SubDirsArg(A, 2));
  });
  Method<Z>(c, u"Extract(Index: integer; Path: string = ''; CreateSubDirs: boolean = True)",
            [](Z& F, const TArgs& A, Variant&) { F.Extract(A[0].AsInteger(), PathArg(A, 1), SubDirsArg(A, 2)); });
  Method<Z>(c, u"ExtractAll(Path: string = '')", [](Z& F, const TArgs& A, Variant&) { F.ExtractAll(PathArg(A, 0)); });
  Method<Z>(c, u"Add(FileName: string; ArchiveFileName: string = ''; Compression: integer = 8)", [](Z& F, const TArgs& A, Variant&) {
    F.AddFile(A[0].AsString(), PathArg(A, 1), CompressionArg(A, 2));
  });
  Method<Z>(c, u"Add(Data: TBytes; ArchiveFileName: string; Compression: integer = 8)",
            [](Z& F, const TArgs& A, Variant&) { F.Add(BytesOf(A[0]), A[1].AsString(), CompressionArg(A, 2)); });
  // A class function: callable on the class.
  c->RegisterMethod(u"IsValid(ZipFileName: string): boolean", [](TObject*, TScriptStack& S, int Top, int N, Variant& Res) {
    // Registered without the Method helper, so TArgs is put together by hand; the object pointer
    // is not used.
    Res = Variant(Z::IsValid(TArgs{S, Top, N}[0].AsString()));
  });
  static const char16_t* const kModes[] = {u"zmClosed", u"zmRead", u"zmReadWrite", u"zmWrite"};
  // Each constant's value is its position in kModes, so the order must match TZipMode, to which
  // Open casts the number.
  for (int i = 0; i < 4; ++i) G.RegisterConst(kModes[i], Variant(int32_t(i)));
  G.RegisterConst(u"zcStored", Variant(int32_t(zcStored)));
  G.RegisterConst(u"zcDeflate", Variant(int32_t(zcDeflate)));
}

}  // namespace ht::scriptlib
