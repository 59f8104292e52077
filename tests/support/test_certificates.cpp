/*
 * Builds a throw-away certificate authority and a server certificate it signs, then writes both
 * certificates and the server's private key as PEM files. make_test_certificates makes two P-256
 * keys and calls make_certificate twice: first with no issuer, so the authority signs itself, then
 * with the authority's certificate and key as issuer. make_certificate fills in the fields and
 * uses add_extension for each X.509v3 extension; write_cert and write_key write the files. Key and
 * Cert are unique_ptr aliases whose deleters free the OpenSSL objects, so each early false return
 * releases whatever was already made.
 */
#include "support/test_certificates.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace velto::test {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Parses one extension from OpenSSL's configuration text. The context names the issuer and the
// subject so that values such as "hash" and "keyid:always" can be worked out from their keys. ext
// is freed whether or not adding it succeeded.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A null issuer and issuer_key make a self-signed certificate: the subject name doubles as the
// issuer name, and `key` signs. Version 2 is X.509 v3, counted from zero. notBefore lies one hour
// back. notAfter is 10*365*24*3600 = 315,360,000 seconds ahead.
Cert make_certificate(EVP_PKEY* key, const char* common_name, long serial, X509* issuer, EVP_PKEY* issuer_key,
                      bool authority) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Velto Tests"),
                             -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                             -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  bool ok = true;
  if (authority) {
    ok = add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    ok = add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
         add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
         add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1") &&
         add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  // Any extension that fails to parse or add discards the whole certificate.
  if (!ok) return nullptr;
  // X509_sign returns 0 on failure. The certificate is signed by the issuer's key when there is
  // one, else by its own key.
  if (X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

// The result of fclose is checked as well, so a write that fails only when the buffer is flushed
// still returns false.
bool write_cert(const std::filesystem::path& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = PEM_write_X509(f, cert) == 1;
  return std::fclose(f) == 0 && ok;
}

bool write_key(const std::filesystem::path& path, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  // The key is written unencrypted (no cipher, no passphrase), so the fake server can load it
  // without a prompt.
  const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

// The authority is made first because the server certificate needs its certificate and key. The
// out paths are filled before anything is written, so on failure they may name files that are
// missing or partly written. && stops at the first failed write.
bool make_test_certificates(const std::filesystem::path& folder, TestCertificateFiles& out) {
  Key ca_key(EVP_EC_gen("P-256"));
  Key server_key(EVP_EC_gen("P-256"));
  if (!ca_key || !server_key) return false;
  Cert ca = make_certificate(ca_key.get(), "Velto Test Authority", 1, nullptr, nullptr, true);
  if (!ca) return false;
  Cert server = make_certificate(server_key.get(), "127.0.0.1", 2, ca.get(), ca_key.get(), false);
  if (!server) return false;
  out.ca_cert = folder / "ca.pem";
  out.server_cert = folder / "server.pem";
  out.server_key = folder / "server.key";
  return write_cert(out.ca_cert, ca.get()) && write_cert(out.server_cert, server.get()) &&
         write_key(out.server_key, server_key.get());
}

}  // namespace velto::test
