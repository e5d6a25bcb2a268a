/*
 * Sends HTTP requests through libcurl and turns the answers into text or bytes. Each client keeps
 * one curl handle: Send checks the header values, lets Prepare keep or replace the handle, sets
 * every option afresh, runs the transfer on the calling thread and converts failures into
 * exceptions. The text requests then pass the body to ReadText, which decodes it and reads the
 * status from the same handle. The CA file and certificate folder are shared by the process and
 * copied under a lock for each request. Cancel works from another thread through a flag that the
 * progress callback polls.
 */
#include "htinet/inetclient.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "htutils/codepages.h"
#include "htutils/textfile.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtInetClient, TObject)

namespace {

// --- process-wide session and settings ---------------------------------------

struct TInetSession {
  // The flag is spent even when initialisation fails, so InitResult is kept for reporting the same
  // error to every later caller.
  std::once_flag Once;
  CURLcode InitResult = CURLE_OK;
  bool Initialised = false;
  // Guards CAFile and CertStore; the initialisation fields are covered by Once.
  std::mutex Lock;
  std::string CAFile;
  std::string CertStore;
  ~TInetSession() {
    // Cleanup must pair with a successful curl_global_init, so a failed one is not undone.
    if (Initialised) curl_global_cleanup();
  }
};

TInetSession& Session() {
  static TInetSession S;
  return S;
}

void OpenSession() {
  TInetSession& S = Session();
  std::call_once(S.Once, [&S] {
    S.InitResult = curl_global_init(CURL_GLOBAL_DEFAULT);
    S.Initialised = S.InitResult == CURLE_OK;
  });
  // Checked outside call_once, so that each caller gets the exception and not just the first.
  if (!S.Initialised)
    RaiseOSError(S.InitResult, Latin1ToString(curl_easy_strerror(S.InitResult)));
}

}  // namespace

// Lets a program initialise libcurl at a moment of its choosing, such as before it starts threads;
// otherwise the first client does it.
void InetSessionStartup() { OpenSession(); }

namespace {

// --- client certificates -------------------------------------------------------

// What the certificate callback of the running transfer saw. The transfer
// runs on the calling thread, so a thread-local pointer reaches it.
struct TCertState {
  std::string Store;
  bool Asked = false;
  bool Offered = false;
};
// Set only while Send is inside curl_easy_perform; null at other times, which the callback takes
// as having no certificate to give.
thread_local TCertState* CurrentCertState = nullptr;

// Compares only the direct issuer. A certificate issued by an intermediate authority matches when
// the server names that intermediate, not when it names just the root.
bool IssuerAccepted(X509* Cert, const STACK_OF(X509_NAME) * Accepted) {
  X509_NAME* Issuer = X509_get_issuer_name(Cert);
  for (int i = 0; i < sk_X509_NAME_num(Accepted); i++)
    if (X509_NAME_cmp(Issuer, sk_X509_NAME_value(Accepted, i)) == 0) return true;
  return false;
}

// The first certificate of the store, in file-name order, whose issuer the
// server named; a server that names no issuer gets none.
int ClientCertCallback(SSL* Ssl, X509** Cert, EVP_PKEY** Key) {
  TCertState* State = CurrentCertState;
  if (!State) return 0;
  // Noted before any early return, so Send can tell a server that asked in vain from one that
  // never asked. Returning 0 continues the handshake without a certificate.
  State->Asked = true;
  const STACK_OF(X509_NAME)* Accepted = SSL_get0_peer_CA_list(Ssl);
  if (!Accepted || sk_X509_NAME_num(Accepted) == 0 || State->Store.empty()) return 0;
  std::vector<std::filesystem::path> Files;
  std::error_code Ec;
  // With the error code argument, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& E : std::filesystem::directory_iterator(State->Store, Ec))
    if (E.is_regular_file(Ec)) Files.push_back(E.path());
  // Directory order is unspecified; sorting makes the choice repeatable.
  std::sort(Files.begin(), Files.end());
  for (const auto& F : Files) {
    BIO* Bio = BIO_new_file(F.c_str(), "r");
    if (!Bio) continue;
    X509* C = PEM_read_bio_X509(Bio, nullptr, nullptr, nullptr);
    BIO_free(Bio);
    if (!C) continue;
    if (!IssuerAccepted(C, Accepted)) {
      X509_free(C);
      continue;
    }
    // Opened again to read from the start: the search for the certificate skips other PEM blocks,
    // so a key standing before it would already have been passed.
    Bio = BIO_new_file(F.c_str(), "r");
    EVP_PKEY* K = Bio ? PEM_read_bio_PrivateKey(Bio, nullptr, nullptr, nullptr) : nullptr;
    if (Bio) BIO_free(Bio);
    if (!K) {
      X509_free(C);
      continue;
    }
    // The TLS library takes both and frees them.
    *Cert = C;
    *Key = K;
    State->Offered = true;
    return 1;
  }
  return 0;
}

// libcurl calls this before the handshake with the OpenSSL context, hence the cast.
CURLcode SslContextHook(CURL*, void* Ctx, void*) {
  SSL_CTX_set_client_cert_cb(static_cast<SSL_CTX*>(Ctx), ClientCertCallback);
  return CURLE_OK;
}

// --- transfer callbacks --------------------------------------------------------

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
  static_cast<RawByteString*>(User)->append(Data, Size * Count);
  // Any other count would make libcurl stop the transfer with a write error.
  return Size * Count;
}

int Progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero result makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which Send
  // looks for.
  return static_cast<std::atomic<bool>*>(User)->load() ? 1 : 0;
}

bool HoldsLineBreak(StringView S) {
  return S.find(u'\r') != StringView::npos || S.find(u'\n') != StringView::npos;
}

struct TSlistDeleter {
  void operator()(curl_slist* L) const { curl_slist_free_all(L); }
};
struct TUrlDeleter {
  void operator()(CURLU* U) const { curl_url_cleanup(U); }
};

// libcurl allocates the part, so it is copied and then freed. A part the URL lacks, such as a
// query, comes back as an empty string.
std::string UrlPart(CURLU* U, CURLUPart Part) {
  char* P = nullptr;
  std::string R;
  if (curl_url_get(U, Part, &P, 0) == CURLUE_OK && P) R = P;
  curl_free(P);
  return R;
}

}  // namespace

// Send copies the setting under the same lock, so a change reaches later requests but not one
// already under way. An empty name leaves libcurl's default in force.
void SetInetTrustedCAFile(const String& FileName) {
  std::lock_guard<std::mutex> G(Session().Lock);
  Session().CAFile = StringToUTF8(FileName);
}

void SetInetCertificateStore(const String& Folder) {
  std::lock_guard<std::mutex> G(Session().Lock);
  Session().CertStore = StringToUTF8(Folder);
}

// --- decoding ------------------------------------------------------------------

String InetCharset(std::string_view ContentType) {
  // Pos counts from 1 and gives 0 for no match. In "text/html; charset=UTF-8" the key is found at
  // 12, so the value starts at 12 + 8 = 20 and yields "utf-8", in the lower case that
  // InetDecodeText compares with.
  String S = LowerCase(Latin1ToString(ContentType));
  int P = Pos(u"charset=", S);
  if (P == 0) return String();
  S = Copy(S, P + 8);
  int E = Pos(u';', S);
  if (E > 0) S = Copy(S, 1, E - 1);
  return Trim(S);
}

String InetDecodeText(std::string_view Body, const String& Charset) {
  if (Charset == u"utf-8") return UTF8ToString(Body);
  return AnsiToString(Body);
}

std::string InetEncodeURL(const String& AURL) {
  std::string R;
  R.reserve(AURL.size());
  static const char Hex[] = "0123456789ABCDEF";
  for (Char C : AURL)
    if (C < 0x20 || C == 0x7F) throw EHtInetException(SInvalidURL);
  for (unsigned char B : StringToUTF8(AURL)) {
    // A '%' passes unchanged, so escapes already in the URL are not encoded twice. An é becomes
    // the UTF-8 bytes C3 A9 and thus "%C3%A9".
    if (B == ' ' || B >= 0x80) {
      R += '%';
      R += Hex[B >> 4];
      R += Hex[B & 15];
    } else {
      R += static_cast<char>(B);
    }
  }
  return R;
}

// --- the client ------------------------------------------------------------------

THtInetClient::THtInetClient() { OpenSession(); }

THtInetClient::~THtInetClient() { CloseHandle(); }

// Request is the same handle as Connect, so it is cleared but not cleaned up a second time.
void THtInetClient::CloseHandle() {
  if (Connect) curl_easy_cleanup(static_cast<CURL*>(Connect));
  Connect = nullptr;
  Request = nullptr;
}

void THtInetClient::Cancel() {
  std::lock_guard<std::mutex> G(FCancelLock);
  // Without a running transfer the call has no effect, so a late Cancel cannot stop the next
  // request.
  if (FRunning) FCancelled = true;
}

void THtInetClient::Prepare(const String& AURL) {
  if (AURL == LastURL && Request) return;
  std::unique_ptr<CURLU, TUrlDeleter> U(curl_url());
  if (!U) OutOfMemoryError();
  CURLUcode Uc = curl_url_set(U.get(), CURLUPART_URL, InetEncodeURL(AURL).c_str(), 0);
  if (Uc != CURLUE_OK) RaiseOSError(Uc, Latin1ToString(curl_url_strerror(Uc)));
  String Host = UTF8ToString(UrlPart(U.get(), CURLUPART_HOST));
  String Path = UTF8ToString(UrlPart(U.get(), CURLUPART_PATH));
  std::string Query = UrlPart(U.get(), CURLUPART_QUERY);
  if (!Query.empty()) Path += u"?" + UTF8ToString(Query);
  // A new host or scheme closes the connection; the first five characters
  // tell "https" from "http:".
  if (!Connect || Host != LastHost || Copy(AURL, 1, 5) != Copy(LastURL, 1, 5)) {
    CloseHandle();
    Connect = curl_easy_init();
    if (!Connect) OutOfMemoryError();
    LastHost = Host;
    LastPath.clear();
  }
  if (!Request || Path != LastPath) {
    Request = Connect;
    LastPath = Path;
  }
  // Stored last: if parsing or handle creation throws, the failed URL is not remembered as
  // prepared.
  LastURL = AURL;
}

RawByteString THtInetClient::Send(const char* Verb, const String& AURL, const RawByteString* Body) {
  // Header values go into the header block as they are: a line break would
  // start a header line of the value's choosing.
  if (HoldsLineBreak(Referer) || HoldsLineBreak(ContentType) || HoldsLineBreak(User) ||
      HoldsLineBreak(Password))
    throw EHtInetException(SInvalidHeaderValue);
  std::string Url = InetEncodeURL(AURL);
  Prepare(AURL);
  CURL* H = static_cast<CURL*>(Connect);
  // Reset drops the options of the previous request and keeps the live
  // connection, so keep-alive still reuses it.
  curl_easy_reset(H);

  std::string CAFile, Store;
  {
    std::lock_guard<std::mutex> G(Session().Lock);
    CAFile = Session().CAFile;
    Store = Session().CertStore;
  }
  bool Secure = SameText(Copy(AURL, 1, 6), u"https:");

  std::unique_ptr<curl_slist, TSlistDeleter> Headers;
  auto Add = [&Headers](const std::string& Line) {
    // The append returns the list's head, or null with the old list untouched, which Headers then
    // still frees. On success Headers must let go first, or reset would free the very list N
    // points to.
    curl_slist* N = curl_slist_append(Headers.get(), Line.c_str());
    if (!N) OutOfMemoryError();
    (void)Headers.release();
    Headers.reset(N);
  };
  // libcurl's own Accept and Expect lines are left out; Host stays first.
  Add("Accept:");
  Add("Expect:");
  if (!Password.empty())
    Add("Authorization: Basic " +
        StringToUTF8(FastBase64Encode(StringToUTF8(User + u":" + Password))));
  if (!Referer.empty()) Add("Referer: " + StringToUTF8(Referer));
  if (!ContentType.empty()) Add("Content-Type: " + StringToUTF8(ContentType));
  if (Body) Add("Content-Length: " + std::to_string(Body->size()));
  Add("User-Agent: Mozilla/5.0");
  Add("Connection: keep-alive");

  RawByteString Response;
  // Cleared so that an empty buffer later means libcurl wrote no detail and its general text is
  // used.
  FErrorBuffer[0] = 0;
  curl_easy_setopt(H, CURLOPT_URL, Url.c_str());
  curl_easy_setopt(H, CURLOPT_ERRORBUFFER, FErrorBuffer);
  curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(H, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(H, CURLOPT_MAXREDIRS, 10L);
  // A request begun over https may not be redirected to plain http.
  curl_easy_setopt(H, CURLOPT_REDIR_PROTOCOLS_STR, Secure ? "https" : "http,https");
  curl_easy_setopt(H, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(H, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(H, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CAFile.empty()) curl_easy_setopt(H, CURLOPT_CAINFO, CAFile.c_str());
  curl_easy_setopt(H, CURLOPT_SSL_CTX_FUNCTION, SslContextHook);
  curl_easy_setopt(H, CURLOPT_HTTPHEADER, Headers.get());
  curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(H, CURLOPT_WRITEDATA, &Response);
  // Progress is called only when this is 0; without it Cancel would have no effect.
  curl_easy_setopt(H, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(H, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(H, CURLOPT_XFERINFODATA, &FCancelled);
  // Milliseconds are rounded up to whole seconds: 1500 gives 2, and 1 still gives 1, because 0
  // would switch the idle check off. This limits silence, not the total time, so a long download
  // that keeps moving is not cut.
  long IdleSeconds = TimeOut > 0 ? (TimeOut + 999) / 1000 : 30;
  curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS, TimeOut != 0 ? 10000L : 60000L);
  curl_easy_setopt(H, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(H, CURLOPT_LOW_SPEED_TIME, IdleSeconds);
  if (std::string_view(Verb) == "GET") {
    curl_easy_setopt(H, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(H, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so Body must live until the transfer ends. The
    // explicit size lets it contain zero bytes.
    curl_easy_setopt(H, CURLOPT_POSTFIELDS, Body ? Body->data() : "");
    curl_easy_setopt(H, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(Body ? Body->size() : 0));
    // Replaces only the method word; the body is still sent as for a POST.
    if (std::string_view(Verb) != "POST") curl_easy_setopt(H, CURLOPT_CUSTOMREQUEST, Verb);
  }

  TCertState Certs;
  Certs.Store = Store;
  {
    std::lock_guard<std::mutex> G(FCancelLock);
    FRunning = true;
    FCancelled = false;
  }
  CurrentCertState = &Certs;
  CURLcode Rc = curl_easy_perform(H);
  CurrentCertState = nullptr;
  bool Cancelled;
  {
    std::lock_guard<std::mutex> G(FCancelLock);
    FRunning = false;
    // Read together with clearing FRunning, so a Cancel arriving afterwards cannot alter how this
    // result is reported.
    Cancelled = FCancelled;
  }
  if (Rc != CURLE_OK) {
    // Both conditions are needed: a transfer that failed for another reason just as Cancel came
    // reports its own error.
    if (Cancelled && Rc == CURLE_ABORTED_BY_CALLBACK) throw EAbort(u"Operation aborted");
    // The server asked for a certificate, got none and ended the handshake
    // or the connection.
    if (Certs.Asked && !Certs.Offered &&
        (Rc == CURLE_SSL_CONNECT_ERROR || Rc == CURLE_SSL_CLIENTCERT || Rc == CURLE_RECV_ERROR ||
         Rc == CURLE_SEND_ERROR || Rc == CURLE_GOT_NOTHING))
      throw EHtInetException(SNoSSLCertificates);
    const char* Text = FErrorBuffer[0] ? FErrorBuffer : curl_easy_strerror(Rc);
    RaiseOSError(Rc, UTF8ToString(Text));
  }
  return Response;
}

// Must follow Send directly, since the status belongs to the handle's last transfer. ResponseCode
// and ResponseContentType are set before a 401 throws, so the caller can still read them; other
// statuses return their text normally.
String THtInetClient::ReadText(const RawByteString& Body, const String& ContentTypeHeader) {
  ResponseContentType = ContentTypeHeader;
  String Text = InetDecodeText(Body, InetCharset(StringToUTF8(ContentTypeHeader)));
  long Code = 0;
  curl_easy_getinfo(static_cast<CURL*>(Connect), CURLINFO_RESPONSE_CODE, &Code);
  ResponseCode = static_cast<uint32_t>(Code);
  if (ResponseCode == 401) throw EHtInetException(u"401: " + Text);
  return Text;
}

namespace {
// The response's Content-Type; a value over 100 bytes counts as absent.
String ResponseType(void* Handle) {
  char* Type = nullptr;
  curl_easy_getinfo(static_cast<CURL*>(Handle), CURLINFO_CONTENT_TYPE, &Type);
  // The text belongs to the handle, so a copy is returned.
  if (!Type || std::string_view(Type).size() > 100) return String();
  return Latin1ToString(Type);
}
}  // namespace

String THtInetClient::Get(const String& AURL) {
  // If Send throws, no type from an earlier response remains.
  ResponseContentType.clear();
  RawByteString Body = Send("GET", AURL, nullptr);
  return ReadText(Body, ResponseType(Connect));
}

std::vector<uint8_t> THtInetClient::GetBytes(const String& AURL) {
  // A URL of over 4096 characters gives an empty result without any request.
  if (AURL.size() > 4096) return {};
  RawByteString Body = Send("GET", AURL, nullptr);
  return std::vector<uint8_t>(Body.begin(), Body.end());
}

String THtInetClient::Post(const String& AURL, const RawByteString& query,
                           const String& AContentType) {
  // Set before Send, which builds the Content-Type header from this field.
  ContentType = AContentType.empty() ? String(u"text/html; charset=utf-8") : AContentType;
  RawByteString Body = Send("POST", AURL, &query);
  return ReadText(Body, ResponseType(Connect));
}

String THtInetClient::Delete(const String& AURL, const RawByteString& query,
                             const String& AContentType) {
  ContentType = AContentType.empty() ? String(u"text/html; charset=utf-8") : AContentType;
  RawByteString Body = Send("DELETE", AURL, &query);
  return ReadText(Body, ResponseType(Connect));
}

}  // namespace ht
