#include "platform/gtk/single_instance.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/loop.hpp"
#include "runtime/log.hpp"
#include "runtime/unique_fd.hpp"

namespace zub::platform::gtk {
namespace {

using Json = nlohmann::json;

// A launch's message is small; anything longer is not one.
constexpr gsize kMessageLimit = 64 * 1024;
// How long a later launch keeps trying while the first one is still starting to listen.
constexpr auto kConnectPatience = std::chrono::seconds(3);

std::string message_of(const Launch& launch) {
  const Json message = {{"arguments", launch.arguments}, {"cwd", launch.working_directory}};
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Launch> launch_of(std::string_view text) {
  const auto message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  const auto arguments = message.find("arguments");
  const auto cwd = message.find("cwd");
  if (arguments == message.end() || !arguments->is_array() || cwd == message.end() ||
      !cwd->is_string()) {
    return std::nullopt;
  }
  Launch launch{{}, cwd->get<std::string>()};
  for (const auto& argument : *arguments) {
    if (!argument.is_string()) return std::nullopt;
    launch.arguments.push_back(argument.get<std::string>());
  }
  return launch;
}

constexpr const char* kSocketName = "instance.socket";
constexpr const char* kLockName = "instance.lock";

std::string system_text(int error) {
  return std::system_category().message(error);
}

// Why the open folder is not this user's alone; none when it is. Anyone else who can reach into
// it could hold the lock and listen on the socket, and so be handed every launch.
std::optional<std::string> not_private(const runtime::UniqueFd& folder,
                                       const std::filesystem::path& path) {
  struct stat status {};
  if (fstat(folder.get(), &status) != 0) {
    return path.string() + " cannot be checked: " + system_text(errno);
  }
  if (status.st_uid != geteuid()) {
    return path.string() + " belongs to user " + std::to_string(status.st_uid);
  }
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8] = {};
    std::to_chars(mode, mode + sizeof mode - 1, status.st_mode & 07777, 8);
    return path.string() + " is open to other users (mode 0" + mode + ")";
  }
  return std::nullopt;
}

// A socket's path may be at most 107 bytes long, and a longer one is cut short without a word.
// Reached through the open folder, the path is short whatever the folder's own length, and the
// socket stays in the private folder.
std::string socket_path(const runtime::UniqueFd& folder) {
  return "/proc/self/fd/" + std::to_string(folder.get()) + "/" + kSocketName;
}

std::expected<void, std::string> hand_over(const std::string& socket, const Launch& launch) {
  const auto address = adopt(g_unix_socket_address_new(socket.c_str()));
  const auto client = adopt(g_socket_client_new());
  const auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
  while (true) {
    ErrorSlot error;
    const auto connection = adopt(g_socket_client_connect(
        client.get(), G_SOCKET_CONNECTABLE(address.get()), nullptr, error.out()));
    if (connection) {
      const std::string message = message_of(launch);
      GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
      ErrorSlot write_error;
      if (!g_output_stream_write_all(out, message.data(), message.size(), nullptr, nullptr,
                                     write_error.out())) {
        return std::unexpected(write_error.message());
      }
      g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
      return {};
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(error.message());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

// Reads each later launch's message on a thread of the service and hands it to the loop.
struct SingleInstance::Listener {
  Object<GSocketService> service;
  LaunchHandler handler;

  static gboolean on_run(GThreadedSocketService*, GSocketConnection* connection, GObject*,
                         gpointer data) {
    auto* listener = static_cast<Listener*>(data);
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    std::string text;
    char buffer[4096];
    while (text.size() <= kMessageLimit) {
      const gssize read = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
      if (read <= 0) break;
      text.append(buffer, static_cast<std::size_t>(read));
    }
    if (text.size() > kMessageLimit) return TRUE;
    if (auto launch = launch_of(text)) {
      post([listener, launch = std::move(*launch)]() mutable {
        listener->handler(std::move(launch));
      });
    }
    return TRUE;
  }
};

SingleInstance::SingleInstance(int lock, runtime::UniqueFd folder, SocketFile socket,
                               std::unique_ptr<Listener> listener)
    : lock_(lock), folder_(std::move(folder)), socket_(socket), listener_(std::move(listener)) {}

SingleInstance::~SingleInstance() {
  g_socket_service_stop(listener_->service.get());
  // Still under the lock, so no later instance has taken the folder over.
  remove_socket();
  close(lock_);
}

void SingleInstance::remove_socket() const {
  struct stat now {};
  if (fstatat(folder_.get(), kSocketName, &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      now.st_dev != socket_.device || now.st_ino != socket_.inode) {
    return;
  }
  if (unlinkat(folder_.get(), kSocketName, 0) != 0 && errno != ENOENT) {
    runtime::log_line("cannot remove the single-instance socket: " + system_text(errno));
  }
}

Launch SingleInstance::this_launch() {
  Launch launch;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  for (std::string argument; std::getline(in, argument, '\0');) {
    launch.arguments.push_back(argument);
  }
  std::error_code error;
  launch.working_directory = std::filesystem::current_path(error).string();
  return launch;
}

std::expected<Claim, std::string> SingleInstance::claim(const std::filesystem::path& folder,
                                                        const Launch& launch,
                                                        LaunchHandler handler) {
  const auto parent = folder.parent_path();
  if (!parent.empty() && g_mkdir_with_parents(parent.c_str(), 0700) != 0) {
    return std::unexpected("cannot make " + parent.string() + ": " + system_text(errno));
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("cannot make " + folder.string() + ": " + system_text(errno));
  }
  // Opened as itself, never through a link, and from here on reached only through this
  // descriptor, so that the folder that was checked is the one used.
  runtime::UniqueFd opened_folder(
      open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (opened_folder.get() < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      return NoSingleInstance{folder.string() + " is not a folder"};
    }
    return std::unexpected("cannot open " + folder.string() + ": " + system_text(errno));
  }
  if (auto reason = not_private(opened_folder, folder)) return NoSingleInstance{std::move(*reason)};

  const auto lock_path = folder / kLockName;
  const auto socket = socket_path(opened_folder);
  const int lock =
      openat(opened_folder.get(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0) {
    return std::unexpected("cannot open " + lock_path.string() + ": " + system_text(errno));
  }
  if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    close(lock);
    if (why != EWOULDBLOCK) {
      return std::unexpected("cannot lock " + lock_path.string() + ": " + system_text(why));
    }
    auto handed = hand_over(socket, launch);
    if (!handed) return std::unexpected("Zub is running but did not answer: " + handed.error());
    return HandedOver{};
  }

  // The lock is ours, so a socket file left there belongs to an instance that has ended.
  unlink(socket.c_str());
  auto listener = std::make_unique<Listener>();
  listener->service = adopt(g_threaded_socket_service_new(1));
  listener->handler = std::move(handler);
  const auto address = adopt(g_unix_socket_address_new(socket.c_str()));
  ErrorSlot error;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(listener->service.get()), address.get(),
                                     G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                     nullptr, error.out())) {
    close(lock);
    return std::unexpected("cannot listen at " + (folder / kSocketName).string() + ": " +
                           error.message());
  }
  struct stat bound {};
  if (fstatat(opened_folder.get(), kSocketName, &bound, AT_SYMLINK_NOFOLLOW) != 0) {
    const int why = errno;
    close(lock);
    return std::unexpected("cannot find the socket made at " + (folder / kSocketName).string() +
                           ": " + system_text(why));
  }
  g_signal_connect(listener->service.get(), "run", G_CALLBACK(Listener::on_run), listener.get());
  g_socket_service_start(listener->service.get());
  return std::unique_ptr<SingleInstance>(new SingleInstance(
      lock, std::move(opened_folder), SocketFile{bound.st_dev, bound.st_ino}, std::move(listener)));
}

}  // namespace zub::platform::gtk
