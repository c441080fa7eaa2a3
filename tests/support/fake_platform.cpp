/*
 * Implements the recording fakes. Most calls append to a log first (calls, urls, attempted,
 * services, created_windows) and only then check their optional failure text, so refused calls are
 * still seen by tests. State changes only on success. FakeApp keeps windows in a map keyed by
 * label and shares them with tests through FakeWindow pointers. FakeBuilder::run runs the set-up
 * hook against its FakeApp, then replays the queued run events until one lets the app exit.
 */
#include "support/fake_platform.h"

namespace cpt::testing {

namespace {
// Turns an optional failure text into a failure carrying that text, or success when it is empty.
// Used by both FakeOpener methods.
Result<void> outcome(const std::optional<std::string>& failure) {
    if (failure) return fail(*failure);
    return success();
}
}  // namespace

FakeWindow::FakeWindow(platform::WindowOptions window_options)
    : options(std::move(window_options)), current_url(options.url) {}

Result<void> FakeWindow::show() {
    calls.push_back("show");
    if (fail_show) return fail(*fail_show);
    visible = true;
    return success();
}

Result<void> FakeWindow::hide() {
    calls.push_back("hide");
    if (fail_hide) return fail(*fail_hide);
    visible = false;
    // Hiding also drops focus, so after a later show the window stays unfocused until set_focus
    // succeeds.
    focused = false;
    return success();
}

Result<void> FakeWindow::set_focus() {
    calls.push_back("focus");
    if (fail_focus) return fail(*fail_focus);
    focused = true;
    return success();
}

Result<void> FakeWindow::navigate(const std::string& url) {
    calls.push_back("navigate " + url);
    if (fail_navigate) return fail(*fail_navigate);
    current_url = url;
    return success();
}

Result<void> FakeWindow::eval(const std::string& script) {
    calls.push_back("eval");
    if (fail_eval) return fail(*fail_eval);
    scripts.push_back(script);
    return success();
}

// Not added to calls, so tests that compare the call log see only actions, not queries.
Result<bool> FakeWindow::is_devtools_open() {
    if (fail_is_devtools_open) return fail(*fail_is_devtools_open);
    return devtools_open;
}

void FakeWindow::open_devtools() {
    calls.push_back("open_devtools");
    devtools_open = true;
}

void FakeWindow::close_devtools() {
    calls.push_back("close_devtools");
    devtools_open = false;
}

Result<void> FakeOpener::open_url(const std::string& url) {
    urls.push_back(url);
    // The URL is recorded even when the call is made to fail.
    return outcome(fail);
}

Result<void> FakeOpener::open_path(const std::string& path) {
    paths.push_back(path);
    return outcome(fail);
}

Result<void> FakeTrayIcon::set_menu(const std::vector<platform::MenuItem>& new_menu) {
    ++set_menu_calls;
    if (fail_set_menu) return fail(*fail_set_menu);
    menu = new_menu;
    return success();
}

Result<std::shared_ptr<platform::TrayIcon>> FakeTrayService::create(
    platform::TrayOptions tray_options) {
    // Unlike most fakes, a failed create records nothing, and icon and options keep any earlier
    // values.
    if (fail) return cpt::fail(*fail);
    // Each successful create replaces any earlier icon. Its menu is seeded from the options before
    // they are moved, so set_menu_calls counts only later changes.
    icon = std::make_shared<FakeTrayIcon>();
    icon->menu = tray_options.menu;
    options = std::move(tray_options);
    return std::shared_ptr<platform::TrayIcon>(icon);
}

void FakeNotifier::notify(platform::Notification notification) {
    shown.push_back(std::move(notification));
}

Result<void> FakeShortcutService::register_shortcut(
    const platform::Shortcut& shortcut, std::function<void(platform::ShortcutState)> handler) {
    // The code is recorded before the refusal check. A refused shortcut gets no registered entry
    // and no handler.
    attempted.push_back(shortcut.code);
    if (auto refusal = refuse.find(shortcut.code); refusal != refuse.end())
        return fail(refusal->second);
    registered.push_back(shortcut);
    // Registering the same code again replaces its handler, while registered gains a second entry.
    handlers[shortcut.code] = std::move(handler);
    return success();
}

void FakeShortcutService::deliver(const std::string& code, platform::ShortcutState state) {
    // Codes with no handler, including refused ones, are ignored.
    if (auto handler = handlers.find(code); handler != handlers.end()) handler->second(state);
}

std::shared_ptr<platform::Window> FakeApp::get_window(std::string_view label) {
    auto it = windows.find(std::string(label));
    if (it == windows.end()) return nullptr;
    return it->second;
}

Result<std::shared_ptr<platform::Window>> FakeApp::create_window(platform::WindowOptions options) {
    created_windows.push_back(options);
    if (fail_create_window) return fail(*fail_create_window);
    auto window = std::make_shared<FakeWindow>(std::move(options));
    // Stored under the label from the options, so a second window with the same label replaces the
    // first in the map.
    windows[window->label()] = window;
    return std::shared_ptr<platform::Window>(window);
}

void FakeApp::listen(const std::string& event,
                     std::function<void(const std::string& payload)> handler) {
    // A multimap keeps every listener for an event. emit calls them in the order they were added,
    // since equal keys keep insertion order.
    listeners.emplace(event, std::move(handler));
}

std::shared_ptr<FakeWindow> FakeApp::main_window() {
    auto it = windows.find("main");
    return it == windows.end() ? nullptr : it->second;
}

std::shared_ptr<FakeWindow> FakeApp::add_window(const std::string& label) {
    platform::WindowOptions options;
    options.label = label;
    auto window = std::make_shared<FakeWindow>(std::move(options));
    // An existing window with this label is replaced.
    windows[label] = window;
    return window;
}

void FakeApp::remove_window(const std::string& label) {
    windows.erase(label);
}

void FakeApp::emit(const std::string& event, const std::string& payload) {
    auto [first, last] = listeners.equal_range(event);
    for (auto it = first; it != last; ++it) it->second(payload);
}

Result<void> FakeBuilder::add_service(platform::Service service) {
    // Recorded before the refusal check, so services lists refused services too.
    services.push_back(service);
    if (auto refusal = refuse_service.find(service); refusal != refuse_service.end())
        return fail(refusal->second);
    return success();
}

platform::InstanceRole FakeBuilder::claim_single_instance(const std::string&,
                                                          const std::vector<std::string>& args,
                                                          platform::SecondInstanceHandler handler) {
    // The identifier is ignored. The arguments and handler are kept so a test can play a second
    // launch, and the configured role is returned as is.
    claimed_args = args;
    second_instance_handler = std::move(handler);
    return role;
}

Result<int> FakeBuilder::run(platform::AppDescription app_description,
                             platform::RunEventHandler on_run_event) {
    ran = true;
    description = std::move(app_description);
    if (description->setup) {
        if (auto set_up = description->setup(app); !set_up)
            return fail("Failed to setup app: " + set_up.error());
    }
    for (auto event : events) {
        on_run_event(app, event);
        delivered.push_back(event);
        // The check runs after the handler saw the event and after it was added to delivered. An
        // ExitRequested event with an exit code always ends the run, even with prevent_exit set.
        // Without a code it ends the run only when not prevented. For example, code 3 with
        // prevent_exit returns 3, no code and not prevented returns 0, and no code with
        // prevent_exit carries on to the next event.
        bool exit_goes_through = event.kind == platform::RunEvent::Kind::ExitRequested &&
                                 (event.exit_code || !event.prevent_exit);
        if (exit_goes_through) return event.exit_code.value_or(0);
    }
    // Reached when the queue runs out without an exit getting through.
    return exit_code_when_events_end;
}

}  // namespace cpt::testing
