// The manual page, as configured for installing: every option --help lists
// and every key the scene reader takes is in it, with the sections an
// installed user looks for and the exit codes the program returns.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <sstream>

#include "tools/vexa_draw_fixture.h"
#include "vexa_draw/run.h"
#include "vexa_draw/scene_keys.h"

namespace {

using tarnwick_test::Program_Result;

class VexaDrawManual : public tarnwick_test::Vexa_Draw_Test {
protected:
    void SetUp() override {
        Vexa_Draw_Test::SetUp();
        // Configured beside the program in the build tree.
        source_ = contents(VEXA_DRAW_PATH ".1");
        ASSERT_FALSE(source_.empty()) << "no manual page at " VEXA_DRAW_PATH ".1";
        // The text as a reader sees it, without font changes and escapes.
        text_ = std::regex_replace(source_, std::regex(R"(\\f[BIRP])"), "");
        text_ = std::regex_replace(text_, std::regex(R"(\\-)"), "-");
        text_ = std::regex_replace(text_, std::regex(R"(\\\(dq)"), "\"");
    }

    // Whether `word` stands alone in the page: not as part of a longer
    // option or name.
    bool has_word(const std::string& word) const {
        const auto part_of_a_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
        for (std::size_t at = text_.find(word); at != std::string::npos; at = text_.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            if ((at == 0 || !part_of_a_word(text_[at - 1])) && (end == text_.size() || !part_of_a_word(text_[end])))
                return true;
        }
        return false;
    }

    // The lines of section `name`, up to the next one.
    std::string section(const std::string& name) const {
        const std::size_t start = source_.find("\n.SH " + name + "\n");
        if (start == std::string::npos) return {};
        const std::size_t end = source_.find("\n.SH ", start + 1);
        return source_.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    std::string source_;
    std::string text_;
};

TEST_F(VexaDrawManual, NamesEveryOptionThatHelpLists) {
    const Program_Result help = vexa_draw({"--help"});
    ASSERT_EQ(help.exit_code, 0);
    std::vector<std::string> options;
    std::istringstream lines(help.standard_output);
    // "  -o,--output TEXT ..." lists an option, "  SCENE TEXT ..." the scene.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
        std::string names = line.substr(2, line.find(' ', 2) - 2);
        for (std::size_t comma; (comma = names.find(',')) != std::string::npos; names.erase(0, comma + 1))
            options.push_back(names.substr(0, comma));
        options.push_back(names);
    }
    ASSERT_GE(options.size(), 9u) << help.standard_output;
    for (const std::string& option : options)
        EXPECT_TRUE(has_word(option == "SCENE" ? "SCENE.json" : option)) << option;
}

TEST_F(VexaDrawManual, NamesEveryKeyASceneMayHold) {
    for (const auto& keys :
         {std::vector<std::string_view>(vexa_draw::scene_keys.begin(), vexa_draw::scene_keys.end()),
          std::vector<std::string_view>(vexa_draw::option_keys.begin(), vexa_draw::option_keys.end()),
          std::vector<std::string_view>(vexa_draw::draw_keys.begin(), vexa_draw::draw_keys.end())})
        for (const std::string_view key : keys) {
            // Built by appending: g++ 12 at -O3 warns falsely of "literal" + string.
            std::string quoted(1, '"');
            quoted.append(key).push_back('"');
            EXPECT_NE(text_.find(quoted), std::string::npos) << key;
        }
}

TEST_F(VexaDrawManual, HasTheSectionsAndExitCodesAnInstalledUserReads) {
    for (const char* name : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "OUTPUTS", "SCENE FORMAT", "EXIT STATUS",
                             "ENVIRONMENT", "FILES", "SEE ALSO"})
        EXPECT_FALSE(section(name).empty()) << name;
    const std::string exit_status = section("EXIT STATUS");
    for (const int code : {vexa_draw::exit_success, vexa_draw::exit_module_failure, vexa_draw::exit_bad_scene,
                           vexa_draw::exit_output_failure, vexa_draw::exit_usage})
        EXPECT_NE(exit_status.find("\n.B " + std::to_string(code) + "\n"), std::string::npos) << code;
    // Configured: no placeholder is left, and the module's path is a real one.
    EXPECT_EQ(source_.find('@'), std::string::npos);
    EXPECT_TRUE(std::regex_search(section("FILES"), std::regex(R"(\n\.I /\S*/vexa10/modules/tarnwick10\.vxm\n)")))
        << section("FILES");
}

}  // namespace
