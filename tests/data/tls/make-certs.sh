#!/usr/bin/env bash
# Makes the TLS fixtures of the HTTP client tests (run once; the results are
# checked in). Every certificate is valid for 100 years.
#   ca          the test CA the tests trust
#   server      127.0.0.1, 127.0.0.2 and localhost, from ca
#   wrongname   wrong.invalid only, from ca
#   untrusted   127.0.0.1, from a CA no test trusts
#   expired     127.0.0.1, from ca, expired the day before it was made
#   clientca1/2 two CAs for client certificates; the server accepts clientca1
#   client1     "Test Client One" from clientca1 (accepted)
#   client2     "Test Client Two" from clientca2 (not accepted)
# Each *.pem of a leaf holds its certificate followed by its key.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
days=36500
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null; }
ca() {  # name subject
  key "$1"
  openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days $days -out "$1.crt" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
}
leaf() {  # name subject ca san usage [days]
  key "$1"
  openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr"
  printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=%s\n%s\n' "$5" "$4" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$3.crt" -CAkey "$3.key" -CAcreateserial -days "${6:-$days}" \
    -extfile "$1.ext" -out "$1.crt" 2>/dev/null
  cat "$1.crt" "$1.key" >"$1.pem"
  rm -f "$1.csr" "$1.ext" "$1.crt" "$1.key"
}
ca ca "HtEngine Test CA"
ca otherca "HtEngine Untrusted CA"
ca clientca1 "HtEngine Client CA One"
ca clientca2 "HtEngine Client CA Two"
leaf server "127.0.0.1" ca "subjectAltName=IP:127.0.0.1,IP:127.0.0.2,DNS:localhost" serverAuth
leaf wrongname "wrong.invalid" ca "subjectAltName=DNS:wrong.invalid" serverAuth
leaf expired "127.0.0.1" ca "subjectAltName=IP:127.0.0.1,DNS:localhost" serverAuth -1
leaf untrusted "127.0.0.1" otherca "subjectAltName=IP:127.0.0.1,DNS:localhost" serverAuth
leaf client1 "Test Client One" clientca1 "" clientAuth
leaf client2 "Test Client Two" clientca2 "" clientAuth
# Only the CA certificates are kept; no CA key is needed again.
rm -f ./*.key ./*.srl
