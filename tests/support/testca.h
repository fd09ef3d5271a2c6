#pragma once
// A throw-away certificate authority for TLS tests, made with the openssl
// command in a temporary folder (removed with the object):
//
//   root CA  ->  intermediate CA  ->  server certificate for 127.0.0.1 and localhost
//   another root CA, that signed nothing of the above
//
// Every certificate is valid for two days; keys are P-256.

#include <QTemporaryDir>

#include <string>

namespace tarsel::test {

class TestCa {
public:
    // Throws std::runtime_error when the openssl command fails.
    TestCa();

    std::string caFile() const { return path("ca.pem"); }            // the root to trust
    std::string otherCaFile() const { return path("other-ca.pem"); }  // a root that signed nothing here
    std::string intermediateFile() const { return path("int.pem"); }
    std::string serverCertFile() const { return path("server.pem"); }         // the leaf alone
    std::string serverChainCertFile() const { return path("server-full.pem"); }  // leaf + intermediate
    std::string serverKeyFile() const { return path("server.key"); }
    std::string otherKeyFile() const { return path("other-ca.key"); }  // belongs to no server certificate
    std::string folder() const { return dir_.path().toStdString(); }

    // A file of the folder, written with text (for broken inputs).
    std::string write(const std::string &name, const std::string &text) const;

private:
    std::string path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }
    QTemporaryDir dir_;
};

} // namespace tarsel::test
