/*
 * Builds a throwaway authority and server certificate in a TempFolder by running openssl three
 * times. The first run makes a self-signed P-256 authority. The second makes a key and a request
 * for the server. The third has the authority sign that request with the extensions written to
 * server.ext. TrustedAuthority also sets SSL_CERT_FILE to the authority's certificate for as long
 * as it lives.
 */
#include "support/test_authority.hpp"

#include <stdlib.h>

#include <fstream>
#include <string>

#include "support/run_program.hpp"

namespace zub::test_support {

TestAuthority::TestAuthority() {
  const auto path = [&](const char* name) { return (folder_.path() / name).string(); };
  const auto server = this->server();
  // CA:TRUE with keyCertSign lets this certificate sign the server's; it is valid for two days.
  run_program({"openssl",
               "req",
               "-x509",
               "-newkey",
               "ec",
               "-pkeyopt",
               "ec_paramgen_curve:P-256",
               "-nodes",
               "-keyout",
               path("authority.key"),
               "-out",
               certificate().string(),
               "-days",
               "2",
               "-subj",
               "/CN=Zub test authority",
               "-addext",
               "basicConstraints=critical,CA:TRUE",
               "-addext",
               "keyUsage=critical,keyCertSign,cRLSign"});
  run_program({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
               "-keyout", server.private_key.string(), "-out", path("server.csr"), "-subj",
               "/CN=localhost"});
  std::ofstream(path("server.ext"))
      << "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:*.zubs.localhost\n"
         "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
         "extendedKeyUsage=serverAuth\n";
  // -CAcreateserial writes a serial file next to the authority's certificate in the folder.
  run_program({"openssl", "x509", "-req", "-in", path("server.csr"), "-CA", certificate().string(),
               "-CAkey", path("authority.key"), "-CAcreateserial", "-out",
               server.certificate.string(), "-days", "2", "-extfile", path("server.ext")});
}

TrustedAuthority::TrustedAuthority() {
  // An existing value is overwritten, and the destructor unsets the variable rather than restoring
  // it.
  setenv("SSL_CERT_FILE", certificate().c_str(), 1);
}

TrustedAuthority::~TrustedAuthority() {
  unsetenv("SSL_CERT_FILE");
}

}  // namespace zub::test_support
