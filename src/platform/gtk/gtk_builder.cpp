/*
 * Builds the GTK platform: a builder that records the requested services, sends later launches
 * through the single-instance claim into GtkApp's hand-over queue, and runs the app. When a run
 * ends with a restart request, it releases the claim, marks the environment and replaces the
 * process with the requested executable, repeating this process's arguments.
 */
#include "platform/gtk/gtk_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "config/process_arguments.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/single_instance.h"
#include "platform/gtk/start_deep_links.h"

namespace cpt::platform::gtk {

namespace {

class GtkBuilder : public Builder {
  public:
    Result<void> add_service(Service service) override {
        services_.push_back(service);
        return success();
    }

    InstanceRole claim_single_instance(const std::string& identifier,
                                       const std::vector<std::string>& args,
                                       SecondInstanceHandler handler) override {
        app_.set_second_instance_handler(std::move(handler));
        // Later launches reach this process through the callback, and hand_over queues them until
        // set-up has finished.
        return instance_.claim(identifier, args,
                               [this](std::vector<std::string> args, std::string cwd) {
                                   app_.hand_over(std::move(args), std::move(cwd));
                               });
    }

    StateRegistry& state() override { return app_.state(); }

    Result<int> run(AppDescription description, RunEventHandler on_run_event) override {
        // Deep links on this launch's own command line are collected only when the DeepLink
        // service was added.
        if (std::ranges::find(services_, Service::DeepLink) != services_.end())
            app_.start_deep_links().set_start_links(
                deep_link_arguments(arguments_, description.deep_link_schemes));
        deep_link_schemes_ = description.deep_link_schemes;
        Result<int> status = app_.run(std::move(description), std::move(on_run_event));
        // A restart follows only a successful run; a failed run's error is returned as it is.
        if (status && app_.restart_executable()) return restart(*app_.restart_executable());
        return status;
    }

  private:
    Result<int> restart(const std::string& executable) {
        // The claim is given up explicitly because execv keeps the process but runs none of this
        // object's destructors.
        instance_.release();
        g_setenv(SingleInstance::kRestartMarker, "1", TRUE);
        std::vector<std::string> arguments = restart_arguments(arguments_, deep_link_schemes_);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        // argv[0] becomes the executable's path, so the loop starts at index 1 and skips the old
        // first argument; the array ends with the null that execv requires.
        for (std::size_t i = 1; i < arguments.size(); ++i) argv.push_back(arguments[i].data());
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
        // execv returns only on failure, with errno set.
        return fail("cannot restart " + executable + ": " + std::strerror(errno));
    }

    GtkApp app_;
    SingleInstance instance_;
    std::vector<Service> services_;
    // The arguments this process was started with, as a restart repeats them (without links).
    std::vector<std::string> arguments_ = config::process_arguments();
    std::vector<std::string> deep_link_schemes_;
};

}  // namespace

std::unique_ptr<platform::Builder> make_builder() {
    return std::make_unique<GtkBuilder>();
}

}  // namespace cpt::platform::gtk
