#include "platform/gtk/downloads.hpp"

#include <stdlib.h>

#include <cerrno>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/gtk/download_files.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/loop.hpp"
#include "runtime/exit_folders.hpp"
#include "runtime/log.hpp"

namespace zub::platform::gtk {
namespace {

// What the user is told.
constexpr std::string_view kSavedTitle = "Download saved";
constexpr std::string_view kSavedIn = " is in ";
constexpr std::string_view kFailedTitle = "Download failed";
constexpr std::string_view kDiskFull = "the disk is full";
constexpr std::string_view kServerBrokeOff = "the server broke off";
constexpr std::string_view kNotSaved = "it could not be saved";

// A download's own folder in the target folder: hidden, and named by mkdtemp so that it never
// exists before.
constexpr std::string_view kWorkFolderPrefix = ".zub-download-";

// The folder WebKit writes a download into, which goes with this object and, while the object
// lives, with the process when it ends.
class WorkFolder {
 public:
  static std::expected<WorkFolder, std::string> create(const std::filesystem::path& parent) {
    std::string name = (parent / (std::string(kWorkFolderPrefix) + "XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
      return std::unexpected("cannot make a folder in " + parent.string() + ": " +
                             std::generic_category().message(errno));
    }
    runtime::remove_at_exit(name);
    return WorkFolder(std::move(name));
  }

  WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  WorkFolder& operator=(WorkFolder&&) = delete;
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    if (path_.empty()) return;
    // Only what WebKit wrote here: a partial file, or the temporary name of one moved away.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    runtime::forget_at_exit(path_);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit WorkFolder(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
};

// WebKit reports a write that failed in the system's words, in the same language as GLib's here;
// it removes the partial file first, so the disk no longer looks full by then.
bool is_disk_full(const GError* error) {
  return error &&
         std::string_view(error->message).find(g_strerror(ENOSPC)) != std::string_view::npos;
}

}  // namespace

class Downloads::Download {
 public:
  Download(Downloads& downloads, WebKitDownload* download, bool asked)
      : downloads_(downloads), download_(retain(download)), asked_(asked) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), this);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), this);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), this);
    // Refused before its response: nothing of it is ever written.
    if (!asked_) webkit_download_cancel(download);
  }
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;
  ~Download() { g_signal_handlers_disconnect_by_data(download_.get(), this); }

 private:
  // Always handled here, so that WebKit never chooses a folder or a name itself.
  static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer data) {
    auto* self = static_cast<Download*>(data);
    if (self->asked_) self->decide_destination(suggested ? suggested : "");
    return TRUE;
  }

  void decide_destination(std::string_view suggested) {
    name_ = plain_file_name(suggested);
    folder_ = download_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir());
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) return fail("cannot make " + folder_.string() + ": " + error.message());
    auto work = WorkFolder::create(folder_);
    if (!work) return fail(work.error());
    work_.emplace(std::move(*work));
    // WebKit deletes a file it would not overwrite; nothing is in a folder made just now.
    const Chars uri(g_filename_to_uri((work_->path() / name_).c_str(), nullptr, nullptr));
    if (!uri) return fail("cannot name " + name_ + " in " + work_->path().string());
    webkit_download_set_destination(download_.get(), uri.get());
  }

  // Ends the download, which then tells of this reason.
  void fail(std::string reason) {
    failure_ = std::move(reason);
    webkit_download_cancel(download_.get());
  }

  static void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto* self = static_cast<Download*>(data);
    // A reason of this object's own comes first.
    if (self->failure_) return;
    if (is_disk_full(error)) {
      self->failure_ = kDiskFull;
    } else if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK)) {
      self->failure_ = kServerBrokeOff;
    } else {
      self->failure_ = std::string(kNotSaved) + ": " + (error ? error->message : "");
    }
  }

  // WebKit's last word on a download, after "failed" where it failed.
  static void on_finished(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<Download*>(data);
    self->finish();
    self->downloads_.drop(download);
  }

  void finish() {
    if (!asked_) {
      runtime::log_line("a download that no click asked for was refused");
      return;
    }
    if (!failure_ && cut_short()) failure_ = kServerBrokeOff;
    std::expected<std::filesystem::path, std::string> saved =
        std::unexpected(failure_.value_or(std::string(kNotSaved)));
    if (!failure_ && work_) saved = move_to_free_name(work_->path() / name_, folder_, name_);
    // The download's own folder goes before the user hears of it, with the partial file if any.
    work_.reset();
    if (saved) {
      const std::string body =
          saved->filename().string() + std::string(kSavedIn) + saved->parent_path().string();
      return downloads_.notify_(kSavedTitle, body);
    }
    downloads_.notify_(kFailedTitle,
                       (name_.empty() ? std::string() : name_ + ": ") + saved.error());
  }

  // A server that hangs up before the length it announced, without a word of error, leaves
  // WebKit thinking the download complete.
  bool cut_short() const {
    WebKitURIResponse* response = webkit_download_get_response(download_.get());
    const guint64 announced = response ? webkit_uri_response_get_content_length(response) : 0;
    return webkit_download_get_received_data_length(download_.get()) < announced;
  }

  Downloads& downloads_;
  Object<WebKitDownload> download_;
  // Whether the download follows the user's gesture.
  bool asked_;
  std::string name_;
  std::filesystem::path folder_;
  std::optional<WorkFolder> work_;
  std::optional<std::string> failure_;
};

Downloads::Downloads(GestureCheck followed_gesture, Notifier notify)
    : followed_gesture_(std::move(followed_gesture)), notify_(std::move(notify)) {}

Downloads::~Downloads() {
  if (context_) g_signal_handlers_disconnect_by_data(context_, this);
}

void Downloads::watch(WebKitWebContext* context) {
  context_ = context;
  g_signal_connect(context, "download-started", G_CALLBACK(on_started), this);
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  WebKitWebView* view = webkit_download_get_web_view(download);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const bool asked = view && uri && self->followed_gesture_(view, uri);
  self->running_.insert_or_assign(download, std::make_unique<Download>(*self, download, asked));
}

void Downloads::drop(WebKitDownload* download) {
  // Not within the download's own signal, whose handler this object still runs; and not at all
  // once this object is gone.
  post([this, alive = std::weak_ptr<void>(alive_), download] {
    if (alive.lock()) running_.erase(download);
  });
}

}  // namespace zub::platform::gtk
