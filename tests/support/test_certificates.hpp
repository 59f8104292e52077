#pragma once
// A throw-away certificate authority and a server certificate for 127.0.0.1, made with
// OpenSSL for the HTTPS fake service: fresh P-256 keys, valid from an hour ago for ten years.

#include <filesystem>

namespace velto::test {

struct TestCertificateFiles {
  std::filesystem::path ca_cert;      // PEM of the authority (what a client trusts)
  std::filesystem::path server_cert;  // PEM of the server certificate, signed by the authority
  std::filesystem::path server_key;   // PEM of the server's private key
};

// Writes the three files into `folder`; false when OpenSSL fails.
bool make_test_certificates(const std::filesystem::path& folder, TestCertificateFiles& out);

}  // namespace velto::test
