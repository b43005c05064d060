#pragma once
// A certificate authority made at test time, for HTTPS servers on loopback.
#include <string>
#include <vector>

namespace zantest {

// A server's certificate and private key, both PEM.
struct TlsIdentity {
    std::string certificatePem;
    std::string keyPem;
};

class TestCa {
public:
    // A new P-256 key and a self-signed CA certificate valid for a day.
    explicit TestCa(const std::string& commonName);
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    // The CA certificate as a PEM file (in a private temporary folder that
    // lives as long as this object), e.g. for platform::addTrustedCaFile.
    const std::string& certificateFile() const { return certificateFile_; }

    // A server certificate signed by this CA for the given names
    // ("localhost") and IP addresses ("127.0.0.1").
    TlsIdentity issue(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ipAddresses) const;

private:
    TlsIdentity ca_;
    std::string folder_;
    std::string certificateFile_;
};

// A certificate for "localhost" from a test CA that platform::httpsRequest
// trusts; made and trusted once per process, on first use.
const TlsIdentity& trustedLocalhostIdentity();

}  // namespace zantest
