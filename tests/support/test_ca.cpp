/*
 * Builds a small certificate chain with OpenSSL: a self-signed root made in the constructor, and
 * server certificates that issue() signs with it. The root is kept as PEM text and parsed again
 * for each issue, and its certificate, without the key, is also written to a file for clients to
 * trust. Both kinds go through newCertificate(), then addExtension(), then signing, in that order,
 * because a signature covers only what is already in the certificate. A failed check() throws, and
 * the owning pointers release the OpenSSL objects.
 */
#include "tests/support/test_ca.h"

#include "platform/https.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace zantest {
namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Cert = std::unique_ptr<X509, X509Free>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test CA: ") + what);
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

std::string toPem(int (*write)(BIO*, void*), void* object) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(bio && write(bio.get(), object) == 1, "PEM writing");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The data still belongs to the BIO, so it is copied before the BIO is freed.
    return std::string(data, static_cast<std::size_t>(size));
}

std::string certPem(X509* cert) {
    return toPem([](BIO* b, void* x) { return PEM_write_bio_X509(b, static_cast<X509*>(x)); }, cert);
}

std::string keyPem(EVP_PKEY* key) {
    return toPem(
        [](BIO* b, void* k) {
            // No cipher and no password: the key is written unencrypted, so readKey() needs no
            // passphrase.
            return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr, nullptr);
        },
        key);
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Values such as "hash" and "keyid:always" are worked out from the certificates given here, so
    // the subject must already have its public key.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "certificate extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `commonName`, not yet signed; issued by
// `issuer` (itself when null).
Cert newCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer) {
    Cert cert(X509_new());
    check(cert != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clears the top bit, so the number stays below 2^63; a first byte of 0xff becomes 0x7f.
    serial[0] &= 0x7f;
    std::uint64_t number = 0;
    for (unsigned char byte : serial) number = number << 8 | byte;
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), number);
    // Starting an hour ago tolerates a small difference between clocks.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // The name is copied, so for a self-signed certificate the CN must have been added before
    // this.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

template <typename T, typename Read>
T fromPem(const std::string& pem, Read read) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    T object(read(bio.get()));
    check(object != nullptr, "PEM reading");
    return object;
}

Cert readCert(const std::string& pem) {
    return fromPem<Cert>(pem, [](BIO* b) { return PEM_read_bio_X509(b, nullptr, nullptr, nullptr); });
}

Key readKey(const std::string& pem) {
    return fromPem<Key>(pem, [](BIO* b) { return PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr); });
}

}  // namespace

TestCa::TestCa(const std::string& commonName) {
    Key key = newKey();
    Cert cert = newCertificate(key.get(), commonName, nullptr);
    addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // issue() relies on this identifier: "keyid:always" copies it from the CA certificate and
    // fails if it is absent.
    addExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");
    ca_ = {certPem(cert.get()), keyPem(key.get())};

    const std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string pattern = tmp + "/zan-test-ca-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
    check(mkdtemp(pattern.data()) != nullptr, "temporary folder");
    folder_ = pattern;
    certificateFile_ = folder_ + "/ca.pem";
    std::ofstream(certificateFile_, std::ios::binary) << ca_.certificatePem;
}

TestCa::~TestCa() {
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

TlsIdentity TestCa::issue(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ipAddresses) const {
    Cert caCert = readCert(ca_.certificatePem);
    Key caKey = readKey(ca_.keyPem);
    Key key = newKey();
    // With both lists empty, at(0) throws std::out_of_range.
    const std::string commonName = dnsNames.empty() ? ipAddresses.at(0) : dnsNames.front();
    Cert cert = newCertificate(key.get(), commonName, caCert.get());
    std::string altNames;
    for (const auto& name : dnsNames) altNames += (altNames.empty() ? "DNS:" : ",DNS:") + name;
    for (const auto& ip : ipAddresses) altNames += (altNames.empty() ? "IP:" : ",IP:") + ip;
    addExtension(cert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), caCert.get(), NID_subject_alt_name, altNames);
    addExtension(cert.get(), caCert.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(cert.get(), caKey.get(), EVP_sha256()) > 0, "signing");
    return {certPem(cert.get()), keyPem(key.get())};
}

const TlsIdentity& trustedLocalhostIdentity() {
    // Static, so the CA file stays on disk until the program exits.
    static const TestCa ca("Zan Test CA");
    static const TlsIdentity identity = [] {
        // Trust is added inside this first call, so a test must make it before the request that
        // depends on it.
        platform::addTrustedCaFile(ca.certificateFile());
        return ca.issue({"localhost"}, {});
    }();
    return identity;
}

}  // namespace zantest
