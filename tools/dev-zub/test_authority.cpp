/*
 * Makes a throwaway certificate authority and a server certificate by running the openssl program
 * three times. The first run makes the self-signed authority certificate and key, the second makes
 * the server key and signing request, and the third has the authority sign that request with an
 * extension file. Each step reads files that earlier steps wrote into the folder, so the order is
 * fixed. The first failing step returns an error that names it.
 */
#include "dev-zub/test_authority.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <vector>

extern char** environ;

namespace zub::dev_zub {
namespace {

// Runs openssl with the arguments, its output thrown away; true when it succeeded.
bool openssl(std::vector<std::string> arguments) {
  // The name becomes argv[0], and posix_spawnp looks "openssl" up on PATH.
  arguments.insert(arguments.begin(), "openssl");
  std::vector<char*> argv;
  // These pointers point into the strings of `arguments`, so that vector must not change until the
  // spawn is done.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error go to /dev/null, while standard input is inherited.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // The wait lasts until the child ends. A child killed by a signal fails WIFEXITED and counts as
  // failure.
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::expected<TestAuthority, std::string> make_test_authority(const std::filesystem::path& folder) {
  const auto path = [&](const char* name) { return (folder / name).string(); };
  // All output paths are fixed before openssl runs, so the returned struct names the files the
  // steps write.
  TestAuthority authority{folder / "authority.pem", {folder / "server.pem", folder / "server.key"}};

  // -nodes leaves the authority key unencrypted, so the signing step can read it without a
  // passphrase. The certificate is valid for two days.
  if (!openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-keyout", path("authority.key"), "-out", authority.certificate.string(), "-days",
                "2", "-subj", "/CN=Zub test authority", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"})) {
    return std::unexpected("openssl could not make the test authority");
  }
  if (!openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                authority.server.private_key.string(), "-out", path("server.csr"), "-subj",
                "/CN=127.0.0.1"})) {
    return std::unexpected("openssl could not make the server's key");
  }
  // The temporary stream is closed at the end of this statement, so the extension file is complete
  // before the signing step reads it.
  std::ofstream(path("server.ext"))
      << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
         "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
  if (!openssl({"x509", "-req", "-in", path("server.csr"), "-CA", authority.certificate.string(),
                "-CAkey", path("authority.key"), "-CAcreateserial", "-out",
                authority.server.certificate.string(), "-days", "2", "-extfile",
                path("server.ext")})) {
    return std::unexpected("openssl could not sign the server's certificate");
  }
  return authority;
}

}  // namespace zub::dev_zub
