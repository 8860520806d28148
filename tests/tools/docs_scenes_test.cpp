// The README's statements about pixels and traces, checked against what the
// built program draws. Each rule of "What the module does to pixels" names
// complete scenes in docs/scenes/ and states pixels as "(x, y) is `[r, g, b,
// a]`" or "(x, y) is index `i`"; each is drawn and every stated pixel
// compared. In "Reading a trace", a scene named in the paragraph before an
// indented block of trace lines must give exactly those lines. A sentence
// that says something else about a pixel than the module draws fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Png_File;

std::string readme() {
    std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the README's section `title`, up to the next heading of its level.
std::vector<std::string> section_lines(const std::string& title) {
    std::istringstream in(readme());
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0) {
            if (inside) break;
            inside = line == "### " + title;
            continue;
        }
        if (inside) lines.push_back(line);
    }
    return lines;
}

// The section's top-level bullets ("- **Rule.** ..."), each as one line of
// text, up to the first table.
std::vector<std::string> rules(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.rfind("|", 0) == 0) break;
        if (line.rfind("- **", 0) == 0) {
            found.push_back(line);
        } else if (!found.empty()) {
            const std::size_t text = line.find_first_not_of(' ');
            if (text != std::string::npos) found.back() += " " + line.substr(text);
        }
    }
    return found;
}

struct Stated_Pixel {
    std::string scene;
    std::int64_t x, y;
    std::vector<std::uint8_t> value;
    std::string text;  // as the README states it
};

// "[1, 2, 3, 4]" or "180".
std::vector<std::uint8_t> bytes_of(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    const std::regex number("[0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(it->str())));
    return bytes;
}

class DocsScenes : public tarnwick_test::Vexa_Draw_Test {
protected:
    static std::string scene_path(const std::string& scene) { return std::string(TARNWICK_SOURCE_DIR) + "/" + scene; }

    // Draws `scene` once, keeping its PNG and trace.
    const Png_File& drawn(const std::string& scene) {
        auto found = pictures_.find(scene);
        if (found != pictures_.end()) return found->second;
        const std::string png = path("drawn.png"), trace = path("calls.jsonl");
        const auto result = vexa_draw({scene_path(scene), "-o", png, "--trace", trace});
        EXPECT_EQ(result.exit_code, 0) << scene << ": " << result.standard_error;
        Png_File picture;
        EXPECT_TRUE(tarnwick_test::read_png_file(png, picture)) << scene;
        traces_[scene] = trace_lines();
        return pictures_.emplace(scene, picture).first->second;
    }
    const std::vector<std::string>& trace_of(const std::string& scene) {
        drawn(scene);
        return traces_[scene];
    }

private:
    std::map<std::string, Png_File> pictures_;
    std::map<std::string, std::vector<std::string>> traces_;
};

TEST_F(DocsScenes, EveryPixelThatThePixelRulesStateIsWhatTheModuleDraws) {
    const std::vector<std::string> stated_rules = rules(section_lines("What the module does to pixels"));
    ASSERT_GE(stated_rules.size(), 5u) << "the README's section \"What the module does to pixels\" has no rules";
    const std::regex token(R"(`(docs/scenes/[A-Za-z0-9_]+\.json)`|\((-?[0-9]+), (-?[0-9]+)\) is (index )?`([^`]+)`)");
    for (const std::string& rule : stated_rules) {
        SCOPED_TRACE(rule.substr(0, 80));
        std::vector<Stated_Pixel> pixels;
        std::string scene;
        for (auto it = std::sregex_iterator(rule.begin(), rule.end(), token); it != std::sregex_iterator(); ++it) {
            const std::smatch& match = *it;
            if (match[1].matched) {
                scene = match[1];
                continue;
            }
            ASSERT_FALSE(scene.empty()) << "a pixel is stated before any scene: " << match.str();
            pixels.push_back({scene, std::stoll(match[2]), std::stoll(match[3]), bytes_of(match[5]), match.str()});
        }
        ASSERT_FALSE(pixels.empty()) << "the rule states no pixel of a scene";
        // Every "(x, y) is" must be a statement read above, not one in another form.
        const std::regex said(R"(\(-?[0-9]+, -?[0-9]+\) is )");
        EXPECT_EQ(static_cast<std::size_t>(
                      std::distance(std::sregex_iterator(rule.begin(), rule.end(), said), std::sregex_iterator())),
                  pixels.size())
            << "a pixel is stated in a form this test does not read";
        for (const Stated_Pixel& stated : pixels) {
            SCOPED_TRACE(stated.scene + ": " + stated.text);
            const Png_File& picture = drawn(stated.scene);
            ASSERT_GE(stated.x, 0);
            ASSERT_GE(stated.y, 0);
            ASSERT_LT(stated.x, picture.width);
            ASSERT_LT(stated.y, picture.height);
            // The PNG shows the highest device row first.
            const auto row = static_cast<std::uint32_t>(picture.height - 1 - stated.y);
            EXPECT_EQ(picture.pixel(static_cast<std::uint32_t>(stated.x), row), stated.value);
        }
    }
}

TEST_F(DocsScenes, EveryTraceShownAfterASceneIsWhatVexaDrawWritesForIt) {
    const std::vector<std::string> lines = section_lines("Reading a trace");
    const std::regex scene_token(R"(`(docs/scenes/[A-Za-z0-9_]+\.json)`)");
    std::string scene;  // named in the text since the last block
    std::map<std::string, std::vector<std::string>> shown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        if (lines[i].rfind("    {", 0) != 0) {
            if (std::regex_search(lines[i], match, scene_token)) scene = match[1];
            continue;
        }
        std::vector<std::string> block;
        for (; i < lines.size() && lines[i].rfind("    ", 0) == 0; ++i) block.push_back(lines[i].substr(4));
        if (!scene.empty()) shown[scene] = block;
        scene.clear();
    }
    ASSERT_GE(shown.size(), 2u) << "\"Reading a trace\" shows no trace of a scene in docs/scenes/";
    for (const auto& [scene_shown, block] : shown) {
        SCOPED_TRACE(scene_shown);
        EXPECT_EQ(trace_of(scene_shown), block);
    }
}

}  // namespace
