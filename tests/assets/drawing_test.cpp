// The pictures' drawings: every manifest entry is made from an SVG drawing whose places its values fill,
// words appear only where the game shows words (the titles and the language buttons), and the picture tool
// stops with a clear message when no installed font can show a text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/asset_manifest.h"
#include "tools/svg_template.h"

namespace fs = std::filesystem;

namespace {

// Comes from the build as a macro, so the tests find the drawings without relying on the working
// directory.
const fs::path kSource = PANIPURI_SOURCE_DIR;
const fs::path kDrawings = kSource / "assets" / "drawings";

// A file that cannot be opened gives an empty string instead of a failure, so a caller that must
// tell missing from empty checks first, as partsFrom does.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The loader keeps its own copy of the directory, so it stays valid after the argument is gone.
// For a missing piece it answers false and leaves the text as it was.
assets::PartLoader partsFrom(const fs::path& dir) {
    return [dir](const std::string& name, std::string& text) {
        const fs::path path = dir / "parts" / (name + ".svg");
        if (!fs::exists(path)) return false;
        text = readAll(path);
        return true;
    };
}

TEST(Drawings, EveryManifestEntryExpandsFromItsDrawingWithAllPlacesFilled) {
    std::ifstream in(kSource / "assets" / "manifest.txt");
    std::vector<assets::PictureSpec> pictures;
    std::string error;
    ASSERT_TRUE(assets::parseManifest(in, pictures, error)) << error;
    const assets::PartLoader load = partsFrom(kDrawings);
    for (const assets::PictureSpec& p : pictures) {
        SCOPED_TRACE(p.name + " (" + p.drawing + ")");
        // The manifest names a drawing without its extension, and several pictures may share one
        // drawing with different values.
        const fs::path source = kDrawings / (p.drawing + ".svg");
        ASSERT_TRUE(fs::exists(source)) << "no drawing " << source;
        std::string svg;
        ASSERT_TRUE(assets::expandTemplate(readAll(source), p.params, load, svg, error)) << error;
        // Success alone does not prove that every place was filled, so the result is also searched
        // for opening braces left behind.
        EXPECT_EQ(svg.find("{{"), std::string::npos);
        EXPECT_NE(svg.find("<svg"), std::string::npos);
        // Frame numbers and labels belong to no picture.
        for (const auto& [key, value] : p.params)
            EXPECT_TRUE(key != "label" || value.empty()) << "a label on " << p.name;
    }
}

// The exit dialog asks its question in the player's language, beside its cross and tick.
TEST(Drawings, OnlyTheTitlesLanguageButtonsAndExitDialogCarryText) {
    const std::vector<std::string> withWords = {"title_banner.svg", "language_button.svg", "exit_dialog.svg"};
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kDrawings)) {
        if (e.path().extension() != ".svg") continue;
        const std::string name = e.path().filename().string();
        const bool allowed = std::find(withWords.begin(), withWords.end(), name) != withWords.end();
        EXPECT_EQ(readAll(e.path()).find("<text") != std::string::npos, allowed) << name;
    }
}

TEST(Drawings, ManifestRefusesTheOldLabelledLinesAndBadValues) {
    struct Case {
        const char* line;
        const char* fault;  // part of the error, or "" when the line is good
    };
    const Case cases[] = {
        {"a.png | 10x10 | rect | #FF0000 | BOWL", "expected 3 fields"},
        {"a.png | 10x10 | bowl fill=#FF0000 dark=#AA0000", ""},
        {"a.png | 10x10 | title text=\"Pani Puri\" lang=en", ""},
        {"a.png | 10x10 | title text=\"Pani Puri", "unclosed quote"},
        {"a.png | 10x10 | bowl fill", "expected key=value"},
        {"a.png | 10x10 | bowl a=1 a=2", "given twice"},
        {"a.png | 10x10 | ", "no drawing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::istringstream in(c.line);
        std::vector<assets::PictureSpec> out;
        std::string error;
        const bool ok = assets::parseManifest(in, out, error);
        EXPECT_EQ(ok, std::string(c.fault).empty()) << error;
        // A good line has an empty fault, and searching for an empty string answers 0, so this
        // check passes for it whatever the error holds. For such rows the check above decides.
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

TEST(Drawings, PlacesAndPiecesAreFilledOrNamedInTheFault) {
    // The first piece has a default for size but none for colour, so colour must come from the
    // caller. The second includes itself and can end only at the expander's depth limit.
    const std::map<std::string, std::string> parts = {
        {"eye", "<circle r='{{size=3}}' fill='{{colour}}'/>"},
        {"loop", "{{>loop}}"},
    };
    const assets::PartLoader load = [&](const std::string& name, std::string& text) {
        auto it = parts.find(name);
        if (it == parts.end()) return false;
        text = it->second;
        return true;
    };
    struct Case {
        const char* text;
        assets::Params params;
        // Compared whole when the row is good, but only searched for within the error when it is
        // not.
        const char* expected;  // the filled text, or the fault's words
        bool ok;
    };
    // Values given on the piece's own place win over its defaults, while the outer values still
    // reach it: size=9 replaces the 3 and colour stays red. With a dollar sign the piece's name is
    // itself looked up, so piece=eye loads the same circle with r='3'.
    const Case cases[] = {
        {"a{{x}}b", {{"x", "1"}}, "a1b", true},
        {"{{x=7}}", {}, "7", true},
        {"{{x=7}}", {{"x", "2"}}, "2", true},
        {"{{>eye}}", {{"colour", "red"}}, "<circle r='3' fill='red'/>", true},
        {"{{>eye size=9}}", {{"colour", "red"}}, "<circle r='9' fill='red'/>", true},
        {"{{>$piece}}", {{"piece", "eye"}, {"colour", "blue"}}, "<circle r='3' fill='blue'/>", true},
        {"{{x}}", {}, "no value for {{x}}", false},
        {"{{>eye}}", {}, "eye: no value for {{colour}}", false},
        {"{{>nose}}", {}, "no piece \"nose\"", false},
        {"{{>loop}}", {}, "too deeply", false},
        {"a{{x", {{"x", "1"}}, "unclosed {{", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out, error;
        // A wrong outcome ends the test here, because the row's expected text would then be
        // compared with the wrong string.
        ASSERT_EQ(assets::expandTemplate(c.text, c.params, load, out, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(out, c.expected);
        } else {
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }
    }
}

// Runs the picture tool on a one-picture manifest; answers its exit status and what it printed.
int runTool(const std::string& drawing, const std::string& line, std::string& output) {
    // The process id keeps test processes running side by side apart. Runs within one process
    // share the folder, so it is emptied before each.
    const fs::path dir = fs::temp_directory_path() / ("panipuri_drawing_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "drawings" / "parts");
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // on disk before the tool starts.
    std::ofstream(dir / "drawings" / "d.svg") << drawing;
    std::ofstream(dir / "manifest.txt") << line << "\n";
    const fs::path tool = fs::path(PANIPURI_BINARY_DIR) / "tools" / "make_assets";
    const std::string command = tool.string() + " " + (dir / "manifest.txt").string() + " " +
                                (dir / "drawings").string() + " " + (dir / "out").string() + " 2>" +
                                (dir / "log").string();
    // This is the raw status from the shell, not the tool's exit code, so it is only compared with
    // zero.
    const int status = std::system(command.c_str());
    // The log and the picture must be looked at before the folder is removed below.
    output = readAll(dir / "log");
    // The name is fixed, so every manifest line handed to this function has to call its picture
    // p.png.
    const bool built = fs::exists(dir / "out" / "p.png");
    fs::remove_all(dir);
    // A tool that reports success without writing the picture counts as failed too.
    return status == 0 && built ? 0 : 1;
}

TEST(Drawings, ToolRendersAPictureAndStopsWhenNoFontShowsItsText) {
    std::string output;
    const std::string words =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect id='f' "
        "width='10' height='10'/><text data-fit='f' font-size='1'>{{t}}</text></svg>";
    EXPECT_EQ(runTool(words, "p.png | 20x10 | d t=Puri", output), 0) << output;
    // U+2FFFE is no character at all, so no font has it.
    EXPECT_EQ(runTool(words, "p.png | 20x10 | d t=a\xF0\xAF\xBF\xBE", output), 1);
    EXPECT_NE(output.find("no installed font has the characters U+2FFFE"), std::string::npos) << output;
    EXPECT_NE(output.find("p.png"), std::string::npos) << output;
    // A drawing that is no SVG is named, not drawn as nothing.
    EXPECT_EQ(runTool("<svg><g></svg>", "p.png | 20x10 | d", output), 1);
    EXPECT_NE(output.find("not well-formed SVG"), std::string::npos) << output;
}

// Words on a 200 x 100 button face (20..180 x 10..90), set in the game's own font: the tool draws the ones
// that keep the margin and sit on the face's centre, and stops with the side and the room for the others.
TEST(Drawings, ToolStopsOnWordsThatLeaveTheirFaceOrItsCentre) {
    const std::string button =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 200 100'>"
        "<rect id='face' x='20' y='10' width='160' height='80' rx='20' fill='#FFCA28'/>"
        "<text {{fit=data-fit='face'}} x='{{x=100}}' y='{{y=62}}' text-anchor='middle' font-family='Noto "
        "Sans' "
        "font-weight='bold' font-size='{{size=30}}'>{{t=Puri}}</text></svg>";
    struct Case {
        const char* values;
        const char* fault;  // part of the tool's message, or "" when the picture is drawn
    };
    const Case cases[] = {
        {"", ""},
        {"t=Português size=40", "room left"},
        {"t=Português size=40", "right"},
        {"size=66", "room top"},
        {"y=90", "room bottom"},
        {"x=108", "off the centre of #face by 8"},
        {"y=55", "across and -6"},
        {"fit=", "names no shape it must fit in"},
        {"fit=data-fit='rim'", "to fit in #rim, which the drawing does not have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        std::string output;
        const int status = runTool(button, std::string("p.png | 200x100 | d ") + c.values, output);
        if (std::string(c.fault).empty()) {
            EXPECT_EQ(status, 0) << output;
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_NE(output.find(c.fault), std::string::npos) << output;
            EXPECT_NE(output.find("p.png"), std::string::npos) << output;
        }
    }
}

}  // namespace

namespace {

// The exit dialog asks the same question in the window (its pictures, drawn from the manifest's words) and
// in the browser (the page's table of words): each language's question and answers are the same in both.
TEST(ExitDialogWords, TheWindowsPicturesAndThePageAskInTheSameWords) {
    std::ifstream manifest(kSource / "assets" / "manifest.txt");
    std::vector<assets::PictureSpec> pictures;
    std::string error;
    ASSERT_TRUE(assets::parseManifest(manifest, pictures, error)) << error;
    const std::string page = readAll(kSource / "web" / "words.js");
    int dialogs = 0;
    for (const assets::PictureSpec& p : pictures) {
        if (p.drawing != "exit_dialog") continue;
        ++dialogs;
        const auto param = [&p](const std::string& key) {
            for (const auto& [k, v] : p.params)
                if (k == key) return v;
            return std::string();
        };
        const std::string words = "  " + param("lang") + ": { quit: '" + param("question") + "', yes: '" +
                                  param("yes") + "', no: '" + param("no") + "'";
        EXPECT_NE(page.find(words), std::string::npos) << p.name << ": the page's words differ: " << words;
    }
    EXPECT_EQ(dialogs, 11);
}

}  // namespace
