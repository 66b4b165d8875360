#pragma once
// The version window "SoftVersion": downloads the server's version description and
// compares it with the installed version, starts the second updater "Upgrade", tests
// the connection, downloads the installer and opens the document. Network requests
// run on the window's own worker threads and their results are shown on the UI
// thread, so the window never freezes; each kind of request runs once at a time.

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/language_file.h"
#include "ui/toolkit/ui_thread_queue.h"
#include "ui/toolkit/window.h"
#include "update/download.h"
#include "update/http_get.h"
#include "update/update_request.h"

namespace qel::ui {

struct SoftVersionContext {
  // Holds "Version/LocalVersion.json", the downloaded "SeverVersion.json" and the
  // installer folder "123/". In the program this is also the working folder.
  std::filesystem::path programFolder;
  // The installed program's own folder: holds the program "Upgrade". Never the
  // user's writable copy, where anything of the user's could place a program.
  std::filesystem::path installFolder;
  std::filesystem::path settingsFile;  // "res/Set.ini": the "Update" addresses
  update::HttpOptions http;
  update::HttpOptions installerHttp = update::installerHttpOptions();
  LanguageTexts texts;  // the download's messages
  // Hand-overs to the desktop; empty members take the defaults named here.
  std::function<bool(const std::filesystem::path&)> startProgram;  // update::startDetached
  std::function<bool(const std::string&)> openDocument;            // xdg-open, detached
  std::function<void()> quit;                                      // QCoreApplication::exit(0)
};

class SoftVersionWindow : public Window {
 public:
  static inline const QString kLayoutName = QStringLiteral("SoftVersion.xml");

  explicit SoftVersionWindow(SoftVersionContext context, QtMessageHub* hub = nullptr, QWidget* parent = nullptr);
  // Cancels an installer download and waits for running requests (the others are
  // bounded by their HTTP time-outs).
  ~SoftVersionWindow() override;

  // Builds the window from its layout; false (the error names the file) when that fails.
  bool build(const LayoutLoader& loader, QString* error = nullptr);
  // Puts the language's texts on the controls and keeps them for the messages to come.
  void retranslate(const LanguageTexts& texts);
  void notify(const Notification& notification) override;

  // Whether a network request has not yet had its result shown.
  bool requestsPending() const { return pending_ > 0; }
  // Bytes of the installer received so far, as last shown (UI thread).
  std::uint64_t downloadShown() const { return downloadShown_; }
  const std::string& currentVersion() const { return currentVersion_; }
  const std::string& serverCenterUrl() const { return serverCenterUrl_; }
  const std::string& newestVersion() const { return newestVersion_; }

 private:
  enum Request { ServerVersion, Online, Installer, RequestCount };
  // What a request leaves for the UI thread.
  using Completion = std::function<void()>;

  // Runs job on the request's worker; the completion it returns runs on the UI thread.
  void startRequest(Request request, std::function<Completion()> job);
  // A box whose text (the id's, then the detail on a line of its own) follows the language.
  void showMessageBox(const char* textId, const QString& detail = {});
  QString messageText(const QString& textId, const QString& detail) const;

  void downloadServerVersion();
  void showVersionComparison();
  void showComparisonText();
  void startUpgrade();
  void testOnline();
  void downloadInstaller();
  void showDownloadProgress(std::uint64_t received, std::uint64_t announced);
  void downloadFinished(const update::DownloadResult& result);
  void showDownloadControls(bool running);
  void cancelDownload();
  void openDocument();
  QString text(const char* id) const;

  SoftVersionContext context_;
  std::string currentVersion_;
  std::string serverCenterUrl_;
  std::string newestVersion_;
  QString downloadStateId_;  // the last download's result, re-worded with the language
  QString downloadStateDetail_;
  bool comparisonShown_ = false;                             // re-worded with the language
  int pending_ = 0;                                          // UI thread
  std::uint64_t downloadShown_ = 0;                          // UI thread
  std::atomic<bool> cancelDownload_{false};                  // set on the UI thread, read by the worker
  std::array<bool, RequestCount> running_{};                 // UI thread
  UiThreadQueue completions_;                                // before the workers: they post to it
  std::array<update::RequestWorker, RequestCount> workers_;  // last: joined first
};

}  // namespace qel::ui
