/*
 * FakeApp owns one fake of each service as a public member and hands it out by reference through
 * the platform accessors, so tests inspect and set up the very objects the code under test uses.
 * FakeBuilder owns a FakeApp and forwards state() to it, so state registered before run() lands in
 * the registry the set-up hook later sees. Recorded fields and failure switches are public and
 * have plain defaults, so a test configures a fake by assigning to them before the call it is
 * checking.
 */
#pragma once

// A recording fake of the platform interface: every decision of the core runs against it
// without a display. Each fake records what it was asked in order and can be told to fail.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/builder.h"

namespace cpt::testing {

class FakeWindow : public platform::Window {
  public:
    // The label comes from options.label, and the starting URL from options.url.
    explicit FakeWindow(platform::WindowOptions options);

    const std::string& label() const override { return options.label; }
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> set_focus() override;
    Result<void> navigate(const std::string& url) override;
    Result<void> eval(const std::string& script) override;
    Result<bool> is_devtools_open() override;
    void open_devtools() override;
    void close_devtools() override;

    platform::WindowOptions options;
    std::vector<std::string> calls;  // "show", "hide", "focus", "navigate <url>", ...
    // A fresh window counts as visible before any show call.
    bool visible = true;
    bool focused = false;
    bool devtools_open = false;
    // Changed only by a successful navigate.
    std::string current_url;
    // Holds only scripts whose eval succeeded, while calls logs every attempt.
    std::vector<std::string> scripts;

    // Failure texts to give instead of succeeding.
    std::optional<std::string> fail_show, fail_hide, fail_focus, fail_navigate, fail_eval,
        fail_is_devtools_open;
};

class FakeOpener : public platform::Opener {
  public:
    Result<void> open_url(const std::string& url) override;
    Result<void> open_path(const std::string& path) override;
    // Every requested URL and path, whether or not the call failed.
    std::vector<std::string> urls;
    std::vector<std::string> paths;
    // A single switch that makes both open_url and open_path fail.
    std::optional<std::string> fail;
};

class FakeTrayIcon : public platform::TrayIcon {
  public:
    Result<void> set_menu(const std::vector<platform::MenuItem>& menu) override;
    std::vector<platform::MenuItem> menu;
    // Counts every set_menu attempt, failed ones included. The menu seeded at creation is not
    // counted.
    int set_menu_calls = 0;
    std::optional<std::string> fail_set_menu;
};

class FakeTrayService : public platform::TrayService {
  public:
    Result<std::shared_ptr<platform::TrayIcon>> create(platform::TrayOptions options) override;
    std::optional<platform::TrayOptions> options;  // of the icon created
    // Null until a create succeeds. The code under test holds the same object through its TrayIcon
    // pointer, so menu changes show up here.
    std::shared_ptr<FakeTrayIcon> icon;
    std::optional<std::string> fail;
};

class FakeNotifier : public platform::Notifier {
  public:
    void notify(platform::Notification notification) override;
    // Every notification in the order given. notify cannot fail.
    std::vector<platform::Notification> shown;
};

class FakeShortcutService : public platform::ShortcutService {
  public:
    Result<void> register_shortcut(const platform::Shortcut& shortcut,
                                   std::function<void(platform::ShortcutState)> handler) override;
    // Delivers a key event to the shortcut registered for `code`.
    void deliver(const std::string& code, platform::ShortcutState state);

    std::vector<platform::Shortcut> registered;
    std::vector<std::string> attempted;         // codes, in order, refused ones included
    std::map<std::string, std::string> refuse;  // code -> refusal message
    // The latest handler for each accepted code. deliver calls it.
    std::map<std::string, std::function<void(platform::ShortcutState)>> handlers;
};

class FakeDeepLinkService : public platform::DeepLinkService {
  public:
    std::optional<std::vector<std::string>> current() override { return urls; }
    // current() returns this as is, so it is empty until a test sets it.
    std::optional<std::vector<std::string>> urls;
};

class FakeApp : public platform::App {
  public:
    std::shared_ptr<platform::Window> get_window(std::string_view label) override;
    Result<std::shared_ptr<platform::Window>> create_window(
        platform::WindowOptions options) override;
    platform::StateRegistry& state() override { return state_; }
    platform::Opener& opener() override { return opener_; }
    platform::TrayService& tray() override { return tray_; }
    platform::Notifier& notifier() override { return notifier_; }
    platform::ShortcutService& shortcuts() override { return shortcuts_; }
    platform::DeepLinkService& deep_links() override { return deep_links_; }
    void listen(const std::string& event,
                std::function<void(const std::string& payload)> handler) override;
    // exit and restart only record their arguments and do not stop anything.
    void exit(int code) override { exit_codes.push_back(code); }
    void restart(const std::string& executable) override { restarts.push_back(executable); }
    // Runs the task at once on the calling thread, so work posted to the main thread finishes
    // before this returns.
    void run_on_main_thread(std::function<void()> task) override { task(); }

    // Test controls.
    std::shared_ptr<FakeWindow> main_window();  // the window labelled "main", or null
    std::shared_ptr<FakeWindow> add_window(const std::string& label);
    void remove_window(const std::string& label);
    void emit(const std::string& event, const std::string& payload);

    // Windows made by create_window or add_window, keyed by label.
    std::map<std::string, std::shared_ptr<FakeWindow>> windows;
    // Every create_window request, including those made to fail.
    std::vector<platform::WindowOptions> created_windows;
    std::optional<std::string> fail_create_window;
    std::vector<int> exit_codes;
    std::vector<std::string> restarts;
    std::multimap<std::string, std::function<void(const std::string&)>> listeners;

    FakeOpener opener_;
    FakeTrayService tray_;
    FakeNotifier notifier_;
    FakeShortcutService shortcuts_;
    FakeDeepLinkService deep_links_;

  private:
    // Private, and reached through state(), which FakeBuilder also forwards to.
    platform::StateRegistry state_;
};

// Records the launch sequence's registrations; run() executes the set-up hook against a FakeApp
// and then delivers the run events queued in `events`.
class FakeBuilder : public platform::Builder {
  public:
    Result<void> add_service(platform::Service service) override;
    platform::InstanceRole claim_single_instance(const std::string& identifier,
                                                 const std::vector<std::string>& args,
                                                 platform::SecondInstanceHandler handler) override;
    // Shares the app's registry, so state added before run() is visible during set-up.
    platform::StateRegistry& state() override { return app.state(); }
    Result<int> run(platform::AppDescription description,
                    platform::RunEventHandler on_run_event) override;

    FakeApp app;
    std::vector<platform::Service> services;
    // Services listed here are recorded and then refused with the given text.
    std::map<platform::Service, std::string> refuse_service;  // service -> failure text
    // Returned by claim_single_instance. It defaults to Primary so launches proceed unless a test
    // says otherwise.
    platform::InstanceRole role = platform::InstanceRole::Primary;
    std::vector<std::string> claimed_args;
    // Kept so a test can play a second launch by calling it.
    platform::SecondInstanceHandler second_instance_handler;
    // Set by run(). Empty until run() is called.
    std::optional<platform::AppDescription> description;
    std::vector<platform::RunEvent> events;  // delivered after set-up, in order
    std::vector<platform::RunEvent> delivered;
    bool ran = false;
    // Returned when the queued events run out without an exit getting through.
    int exit_code_when_events_end = 0;
};

}  // namespace cpt::testing
