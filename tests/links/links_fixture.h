#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/app_state.h"
#include "support/fake_platform.h"
#include "web/url.h"

namespace cpt::links {

// A running shell as deep links find it: the app URL in the shared state and a main window.
class LinksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state = std::make_shared<config::SharedAppState>(
            config::AppState{"https://counselport.com/app", false});
        ASSERT_TRUE(app.state().manage(state).ok());
        main = app.add_window("main");
        main->visible = false;
    }

    static std::vector<web::Url> urls(std::initializer_list<const char*> texts) {
        std::vector<web::Url> parsed;
        for (const char* text : texts) {
            auto url = web::parse_url(text);
            EXPECT_TRUE(url.ok()) << text;
            if (url) parsed.push_back(std::move(*url));
        }
        return parsed;
    }

    testing::FakeApp app;
    std::shared_ptr<config::SharedAppState> state;
    std::shared_ptr<testing::FakeWindow> main;
};

}  // namespace cpt::links
