#include "platform/gtk/gtk_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/gtk/gtk_app.h"
#include "platform/gtk/single_instance.h"

namespace cpt::platform::gtk {

namespace {

// The arguments this process was started with, as a restart must repeat them.
std::vector<std::string> process_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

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
        return instance_.claim(identifier, args,
                               [this](std::vector<std::string> args, std::string cwd) {
                                   app_.hand_over(std::move(args), std::move(cwd));
                               });
    }

    StateRegistry& state() override { return app_.state(); }

    Result<int> run(AppDescription description, RunEventHandler on_run_event) override {
        if (std::ranges::find(services_, Service::DeepLink) != services_.end())
            app_.start_deep_links().set_start_links(
                deep_link_arguments(arguments_, description.deep_link_schemes));
        Result<int> status = app_.run(std::move(description), std::move(on_run_event));
        if (status && app_.restart_executable()) return restart(*app_.restart_executable());
        return status;
    }

  private:
    Result<int> restart(const std::string& executable) {
        instance_.release();
        g_setenv(SingleInstance::kRestartMarker, "1", TRUE);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (std::size_t i = 1; i < arguments_.size(); ++i) argv.push_back(arguments_[i].data());
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
        return fail("cannot restart " + executable + ": " + std::strerror(errno));
    }

    GtkApp app_;
    SingleInstance instance_;
    std::vector<Service> services_;
    std::vector<std::string> arguments_ = process_arguments();
};

}  // namespace

std::unique_ptr<platform::Builder> make_builder() {
    return std::make_unique<GtkBuilder>();
}

}  // namespace cpt::platform::gtk
