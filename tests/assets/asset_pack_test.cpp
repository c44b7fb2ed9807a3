// The asset pack: every picture of the manifest is built at its size, the particle descriptions are in
// place and readable (the sounds: sound_files_test.cpp), every asset file the game's sources name is in the
// pack, and the pictures' sizes keep the screens' close-together targets apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/picture_header.h"
#include "engine/assets/pictures.h"
#include "engine/particles/particle_effect.h"
#include "tools/asset_manifest.h"

namespace fs = std::filesystem;

namespace {

// Both paths come from the build as macros, so the tests need the source tree and the built pack
// on the machine that runs them.
const fs::path kSource = PANIPURI_SOURCE_DIR;
const fs::path kPack = PANIPURI_ASSETS_DIR;

// Binary mode keeps the bytes exact, which the signature and copy checks rely on. A file that
// cannot be opened gives an empty string and no error, so a caller that cares must test for the
// file first.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The manifest is parsed once, at the first call, and shared by all tests. A parse error is
// therefore reported in whichever test asks first and not repeated later. The references handed
// out stay valid because the vector is not changed afterwards.
const std::vector<assets::PictureSpec>& manifest() {
    static const std::vector<assets::PictureSpec> pictures = [] {
        std::ifstream in(kSource / "assets" / "manifest.txt");
        std::vector<assets::PictureSpec> out;
        std::string error;
        // This has to be EXPECT: an ASSERT returns without a value, which does not compile in a
        // lambda that returns a vector.
        EXPECT_TRUE(assets::parseManifest(in, out, error)) << error;
        return out;
    }();
    return pictures;
}

// An unknown name fails the running test but still returns a spec, so the caller can go on and
// report its other targets. That spec is static so that the reference outlives the call.
const assets::PictureSpec& picture(const std::string& name) {
    static const assets::PictureSpec none;
    for (const assets::PictureSpec& p : manifest())
        if (p.name == name) return p;
    ADD_FAILURE() << "\"" << name << "\" is not in the manifest";
    return none;
}

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    // With an error code a folder that does not exist gives an empty list instead of an exception,
    // so callers check for emptiness where it matters.
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) out.push_back(e.path());
    // Directory order is unspecified; sorting makes the failures appear in the same order on every
    // machine.
    std::sort(out.begin(), out.end());
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// (a) The built pack matches its sources.

TEST(AssetPack, EveryManifestPictureIsBuiltAtItsSizeAndKind) {
    // Without this an empty manifest would pass, because the loop below would check nothing.
    ASSERT_FALSE(manifest().empty());
    for (const assets::PictureSpec& p : manifest()) {
        SCOPED_TRACE(p.name);
        const fs::path path = kPack / p.name;
        eng::Size size;
        // ASSERT ends the whole test at the first picture that cannot be read, since there is no
        // size to compare; pictures after it are not checked in that run.
        ASSERT_TRUE(eng::readPictureSize(path.string(), size)) << "missing or unreadable: " << path;
        EXPECT_EQ(size.width, p.width);
        EXPECT_EQ(size.height, p.height);
        // The loaders go by content: a ".jpg" must hold JPEG data, a ".png" PNG data.
        const std::string head = readAll(path).substr(0, 4);
        if (assets::isJpegName(p.name)) {
            // Every JPEG stream begins with these two bytes.
            EXPECT_EQ(head.substr(0, 2), std::string("\xFF\xD8"));
        } else {
            // The hex escape ends before the P because P is not a hex digit; a letter from A to F
            // there would be taken into the escape.
            EXPECT_EQ(head, std::string("\x89PNG"));
        }
    }
}

TEST(AssetPack, ParticleDescriptionsAreCopiedUnchanged) {
    for (const char* folder : {"particles"}) {
        const std::vector<fs::path> files = filesIn(kSource / "assets" / folder);
        EXPECT_FALSE(files.empty()) << folder;
        for (const fs::path& f : files) {
            SCOPED_TRACE(f.filename().string());
            // The pack is flat: a file from assets/particles lies directly in the pack folder
            // under its own name. Existence is asserted first because readAll would turn an absent
            // copy into an empty string.
            ASSERT_TRUE(fs::exists(kPack / f.filename()));
            EXPECT_EQ(readAll(kPack / f.filename()), readAll(f));
        }
    }
}

TEST(AssetPack, ParticleDescriptionsReadCleanlyWithPackTextures) {
    // Celebrations burst and end by themselves; the hot oil bubbles for as long as it is shown.
    const std::map<std::string, bool> endsByItself = {
        {"ToolComParti.plist", true},
        {"LevelComplete.plist", true},
        {"complition.plist", true},
        {"boiling.plist", false},
    };
    // The table above doubles as the list of permitted descriptions: a new file in this folder
    // needs an entry there, or the lookup below fails.
    for (const fs::path& f : filesIn(kSource / "assets" / "particles")) {
        SCOPED_TRACE(f.filename().string());
        const std::string bytes = readAll(f);
        eng::ParticleDescription d;
        std::string problems;
        ASSERT_TRUE(eng::parseParticleDescription(bytes.data(), bytes.size(), d, &problems));
        // Parsing can succeed and still report problems, so the text is checked apart from the
        // return value.
        EXPECT_EQ(problems, "");
        EXPECT_GT(d.maxParticles, 0);
        EXPECT_GT(d.emissionRate, 0);
        EXPECT_GT(d.startSize, 0);
        EXPECT_GT(d.startColor.a, 0);
        ASSERT_FALSE(d.textureFileName.empty());
        // The texture must be a manifest picture; picture() records its own failure when the name
        // is unknown.
        EXPECT_GT(picture(d.textureFileName).width, 0);
        auto known = endsByItself.find(f.filename().string());
        // ASSERT is needed because known is dereferenced next, and dereferencing end() is
        // undefined.
        ASSERT_NE(known, endsByItself.end()) << "a description no screen plays";
        if (known->second) {
            EXPECT_GT(d.duration, 0);
            // A particle emitted at the very end of the duration can live for life plus lifeVar
            // more. With a duration of 1, a life of 1.5 and a variance of 0.5 the effect is gone
            // after 3 seconds, within the limit.
            EXPECT_LE(d.duration + d.life + d.lifeVar, 3.5) << "outlasts the moment it celebrates";
        } else {
            // A negative duration stands for emission without an end, the "false" case of the
            // table.
            EXPECT_LT(d.duration, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// (b) Every asset the game's sources name is in the pack.

struct Literal {
    // Escapes are already resolved here, while the text of a raw literal is kept as written.
    // Adjacent literals are not joined; each gets its own entry.
    std::string text;
    // The line on which the literal opens, counted from 1.
    int line = 0;
};

// The string literals of a C++ source, outside comments and character literals.
std::vector<Literal> stringLiterals(const std::string& src) {
    std::vector<Literal> out;
    int line = 1;
    size_t i = 0;
    const size_t n = src.size();
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // Each branch consumes one token and leaves i behind it. The order matters: comments come
    // before quotes, so a quote inside a comment opens nothing, and raw literals come before plain
    // ones, whose escape rules do not apply to them.
    while (i < n) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            // Stops at the newline without consuming it, so that the branch above counts the line.
            while (i < n && src[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            i += 2;
            // Adds one for each newline passed, so line numbers stay right after a block comment.
            while (i + 1 < n && !(src[i] == '*' && src[i + 1] == '/'))
                line += src[i++] == '\n';
            i += 2;
        } else if (c == 'R' && i + 1 < n && src[i + 1] == '"' &&
                   (i == 0 || !isWord(src[i - 1]) || src[i - 1] == '8' || src[i - 1] == 'L' ||
                    src[i - 1] == 'u' || src[i - 1] == 'U')) {
            // An R that ends a longer identifier is not a raw prefix, but encoding prefixes such
            // as u8R or LR are let through. The delimiter lies between the quote and this
            // parenthesis.
            const size_t open = src.find('(', i + 2);
            if (open == std::string::npos) break;
            // Builds the exact closing sequence: for R"x(...)x" the delimiter is x and the end is
            // )x", so a lone quote inside the text does not close the literal.
            const std::string end = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t close = src.find(end, open + 1);
            // An unterminated raw literal runs to the end of the source.
            const size_t stop = close == std::string::npos ? n : close;
            out.push_back({src.substr(open + 1, stop - open - 1), line});
            // Counted after the literal is stored, so it keeps its opening line, and before i
            // moves, because the range starts at i.
            line += static_cast<int>(std::count(src.begin() + i, src.begin() + stop, '\n'));
            i = stop == n ? n : stop + end.size();
        } else if (c == '"') {
            Literal lit{"", line};
            for (++i; i < n && src[i] != '"' && src[i] != '\n'; ++i) {
                // Taking the escaped character here keeps \" from closing the literal. Apart from
                // \n and \t the character after the backslash is kept as it is, so \" gives a
                // plain quote.
                if (src[i] == '\\' && i + 1 < n) {
                    const char e = src[++i];
                    lit.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    lit.text += src[i];
                }
            }
            ++i;
            out.push_back(lit);
        } else if (c == '\'' && (i == 0 || !isWord(src[i - 1]))) {  // a character literal, not 1'000
            // The body is skipped so that '"' does not open a string; stepping over a backslash
            // pair does the same for '\''.
            for (++i; i < n && src[i] != '\'' && src[i] != '\n'; ++i)
                if (src[i] == '\\') ++i;
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

bool namesAsset(const std::string& s) {
    for (const char* kind : {".png", ".jpg", ".mp3", ".plist", ".wav", ".ogg"}) {
        const std::string k = kind;
        // The size test leaves out a bare extension: ".png", as used when a name is put together
        // from parts, is not an asset, but "a.png" is.
        if (s.size() > k.size() && assets::endsWith(s, k)) return true;
    }
    return false;
}

// Replaces every "%d" by the number.
std::string expand(std::string s, int value) {
    // The search goes on from the place just replaced. The loop ends because the digits put in
    // cannot form another "%d".
    for (size_t at = s.find("%d"); at != std::string::npos; at = s.find("%d", at))
        s.replace(at, 2, std::to_string(value));
    return s;
}

TEST(AssetPack, SourceScanFindsLiteralsOutsideCommentsOnly) {
    // Each line holds a trap. If 1'000 opened a character literal, the rest of that line would be
    // skipped and "say \"hi\"" lost; if '"' opened a string, the code after it would be read as
    // text.
    const std::string src =
        "// \"commented.png\"\n"
        "auto a = make(\"first.png\"); /* \"block.jpg\"\n still \"block2.mp3\" */\n"
        "char q = '\"'; int big = 1'000; auto b = \"say \\\"hi\\\"\";\n"
        "auto c = eng::format(\"item_%d.png\", k);\n"
        "auto d = R\"x(raw \"one.plist)x\"; auto e = \"finel imaeg.png\";\n";
    std::vector<std::string> found;
    std::vector<int> lines;
    for (const Literal& l : stringLiterals(src)) {
        found.push_back(l.text);
        lines.push_back(l.line);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"first.png", "say \"hi\"", "item_%d.png", "raw \"one.plist",
                                               "finel imaeg.png"}));
    EXPECT_EQ(lines, (std::vector<int>{2, 4, 5, 6, 6}));
    EXPECT_EQ(expand("Language_title_%d.png", 11), "Language_title_11.png");
}

TEST(AssetPack, EveryAssetTheSourcesNameIsInThePack) {
    // Holds bare file names from the top of the pack folder, so a literal with a folder in front
    // of its name does not match.
    std::set<std::string> pack;
    for (const fs::path& f : filesIn(kPack))
        pack.insert(f.filename().string());
    ASSERT_FALSE(pack.empty()) << "no pack at " << kPack;

    std::vector<std::string> missing;
    // Counts every literal that is looked up, repeats included; it serves the failure message
    // alone.
    int checked = 0;
    for (const char* folder : {"app", "screens", "levels", "stages"}) {
        const fs::path root = kSource / folder;
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root, ec)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc"))
                continue;
            for (const Literal& lit : stringLiterals(readAll(e.path()))) {
                if (!namesAsset(lit.text)) continue;
                const std::string where =
                    fs::relative(e.path(), kSource).string() + ":" + std::to_string(lit.line);
                const bool pattern = lit.text.find("%d") != std::string::npos;
                // A percent sign left after "%d" is filled in means another format: "a_%02d.png"
                // keeps its % and is skipped.
                if (expand(lit.text, 1).find('%') != std::string::npos)
                    continue;  // other formats: not a name
                ++checked;
                bool found = false;
                if (pattern) {
                    // A pattern passes when one number from 1 to 20 gives a file in the pack, so a
                    // gap in a numbered series is not noticed here.
                    for (int k = 1; k <= 20 && !found; ++k)
                        found = pack.count(expand(lit.text, k)) != 0;
                } else {
                    found = pack.count(lit.text) != 0;
                }
                // Misses are collected rather than failed on the spot, so one run lists them all
                // with file and line.
                if (!found) missing.push_back(where + " \"" + lit.text + "\"");
            }
        }
    }
    std::string list;
    for (const std::string& m : missing)
        list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "named in the sources but not in the pack (of " << checked
                                 << " names):" << list;
}

// ---------------------------------------------------------------------------------------------------------
// (c) Layout: the pictures' sizes at the places and scales the screens give them.

struct Point {
    double x = 0, y = 0;
};

// The members expect x0 <= x1 and y0 <= y1, which boxOf ensures by using absolute half sizes.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Edges count as inside, so a background that ends exactly at 1024 still covers the corner.
    bool contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    // The boxes meet when their ranges overlap on both axes. Touching is enough: 0 to 10 and 10 to
    // 20 meet.
    bool meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

// The tests fill this by position, so the order of the fields must stay. An empty {} for the place
// means the origin, used where size alone matters.
struct Placed {
    std::string name;
    Point at;
    double scale = 1;
    double rotation = 0;  // degrees
};

// The axis-aligned box of a centre-anchored picture, scaled and turned about its centre.
Box boxOf(const Placed& p) {
    const assets::PictureSpec& entry = picture(p.name);
    const double a = p.rotation * 3.14159265358979323846 / 180;
    const double w = entry.width * p.scale, h = entry.height * p.scale;
    // The half width of the turned rectangle is the sum of what both sides cast on the x axis. A
    // 100 by 50 picture at 90 degrees gets hw 25 and hh 50. The absolute values are needed because
    // sine and cosine turn negative, as at -145 degrees.
    const double hw = (std::abs(w * std::cos(a)) + std::abs(h * std::sin(a))) / 2;
    const double hh = (std::abs(w * std::sin(a)) + std::abs(h * std::cos(a))) / 2;
    return {p.at.x - hw, p.at.y - hh, p.at.x + hw, p.at.y + hh};
}

// A child's finger fits on every target, and no target's centre lies in another one's box.
void expectApart(const std::string& group, const std::vector<Placed>& targets) {
    SCOPED_TRACE(group);
    for (const Placed& t : targets) {
        const Box b = boxOf(t);
        EXPECT_GE(std::min(b.width(), b.height()), 60.0) << t.name << " is too small to tap";
        for (const Placed& other : targets) {
            // Compared by address, not by name, because a plate holds the same picture several
            // times; both loops must therefore run over references.
            if (&other == &t) continue;
            // Boxes may overlap as long as the centres stay clear. Two 100-wide pictures at the
            // same height pass when 60 apart, but fail at 50, where the centre lies on the other's
            // edge. Both directions are checked because the sizes may differ.
            EXPECT_FALSE(boxOf(other).contains(t.at))
                << t.name << " at (" << t.at.x << ", " << t.at.y << ") lies in the box of " << other.name
                << " at (" << other.at.x << ", " << other.at.y << ")";
        }
    }
}

TEST(AssetLayout, BackgroundsCoverTheWindow) {
    const std::vector<Placed> backgrounds = {
        {"Loading_Background.png", {512, 384}}, {"Main_screen_bg.jpg", {512, 384}},
        {"Level_Screen_bg.jpg", {512, 384}},    {"shopping_bg.jpg", {512, 384}, 1.3},
        {"Cutting_bg.jpg", {512, 384}},         {"cooking_bg.jpg", {512, 384}},
        {"Dress_up_bg.jpg", {512, 384}},        {"black_bg.png", {512, 384}},
    };
    for (const Placed& p : backgrounds) {
        const Box b = boxOf(p);
        // Two opposite corners are enough, since the box is axis-aligned. At scale 1 the picture
        // must be at least 1024 by 768; at 1.3 about 788 by 591 will do.
        EXPECT_TRUE(b.contains({0, 0}) && b.contains({1024, 768})) << p.name;
    }
}

TEST(AssetLayout, SingleTapTargetsFitAFingerAtTheirSmallestScale) {
    // Targets that stand alone, at the smallest scale they pulse or shrink to while they can be tapped.
    const std::vector<Placed> targets = {
        {"Main_scren_Play_1.png", {}},
        {"Language_title_3.png", {}, 0.68},
        {"Multi_Button.png", {}},
        {"Setting_Home.png", {}},
        {"Level_1.png", {}},
        {"Level_4.png", {}},
        {"list_btn.png", {}, 0.8},
        {"Setting_close.png", {}, 0.5},
        {"ata_boul_anim_1.png", {}, 0.9},
        {"salt.png", {}, 0.7, -145},
        {"water_anim_1.png", {}, 0.7},
        {"machine_anim_1.png", {}, 0.9},
        {"velan.png", {}, 0.7},
        {"stove_button.png", {}},
        {"oli_anim_1.png", {}, 0.7},
        {"turning_spatula.png", {}},
        {"dress_up_mix.png", {}},
        {"sav.png", {}},
        {"spatula.png", {}},
        {"rateus_button.png", {}, 0.7},
        {"PopUp_Close.png", {}, 0.7},
    };
    for (const Placed& t : targets) {
        // The shorter side is measured after scaling, so a picture shown at 0.5 needs at least 120
        // pixels there.
        const Box b = boxOf(t);
        EXPECT_GE(std::min(b.width(), b.height()), 60.0) << t.name;
    }
}

TEST(AssetLayout, ShelfGoodsStandApart) {
    // Entry k - 1 is the place of item_k.png. Items 3 and 4 are the closest pair, 68 points apart
    // across and 1 up, so each must be narrower than 136.
    const Point home[] = {{245, 362}, {150, 367}, {419, 364}, {351, 365}, {518, 365}, {167, 478},
                          {327, 483}, {507, 479}, {512, 220}, {334, 223}, {164, 212}};
    std::vector<Placed> goods;
    for (int k = 1; k <= 11; ++k)
        goods.push_back({"item_" + std::to_string(k) + ".png", home[k - 1]});
    expectApart("shelf", goods);
}

TEST(AssetLayout, PlatesOfDoughBallsRolledAndServedPurisStandApart) {
    // The rows are tighter than the columns: the first and third ball are 49 points apart in
    // height and 18 across, so puri.png must be less than 98 high.
    const Point dough[] = {{100, 222}, {185, 223}, {82, 173}, {178, 174}};
    const Point rolled[] = {{829, 231}, {917, 231}, {814, 183}, {910, 184}};
    const Point served[] = {{423, 283}, {533, 288}, {427, 228}, {533, 225}};
    struct Plate {
        const char* group;
        const char* picture;
        // Points to the first of four places; the loop below reads four, so a shorter array would
        // be read past its end.
        const Point* places;
    };
    for (const Plate& plate :
         {Plate{"dough balls", "puri.png", dough}, Plate{"rolled puris", "rolled_puri.png", rolled},
          Plate{"empty puris", "empty_puri.png", served}, Plate{"filled puris", "water_puri.png", served}}) {
        std::vector<Placed> items;
        for (int k = 0; k < 4; ++k)
            items.push_back({plate.picture, plate.places[k]});
        expectApart(plate.group, items);
    }
}

TEST(AssetLayout, FannedOutSettingsButtonsStandApart) {
    struct Panel {
        const char* screen;
        Point settings;
        Point step;  // the fan-out direction, 100 points a button
        const char* second;
    };
    const Panel panels[] = {
        {"main", {70, 60}, {100, 0}, "Setting_Rate-Us.png"},
        {"shopping", {894, 100}, {-100, 0}, "Setting_Menu.png"},
        {"cutting", {50, 720}, {100, 0}, "Setting_Menu.png"},
        {"cooking", {50, 720}, {100, 0}, "Setting_Menu.png"},
        {"serving", {951, 680}, {0, -100}, "Setting_Menu.png"},
    };
    for (const Panel& p : panels) {
        // Both pictures of the sound button are tried in the same slot, because their sizes may
        // differ.
        for (const char* sound : {"Setting_Sound-On.png", "Setting_Sound-Off.png"}) {
            const char* pictures[] = {"Setting_Setting.png", p.second, sound, "Setting_More.png",
                                      "Setting_Share.png"};
            std::vector<Placed> buttons;
            // Button k stands k steps from the settings button: on the serving screen they are at
            // y 680, 580, 480, 380 and 280.
            for (int k = 0; k < 5; ++k)
                buttons.push_back({pictures[k], {p.settings.x + k * p.step.x, p.settings.y + k * p.step.y}});
            expectApart(std::string(p.screen) + " settings, " + sound, buttons);
        }
    }
}

TEST(AssetLayout, PopupAndLevelScreenButtonsStandApart) {
    expectApart("level screen bottom row", {{"Previous-Button.png", {350, 75}},
                                            {"Game_1.png", {470, 90}},
                                            {"Game_2.png", {590, 90}},
                                            {"Game_3.png", {710, 90}},
                                            {"Game_4.png", {830, 90}},
                                            {"Next-Button.png", {956, 75}}});
    // The language buttons pulse between scale 0.5 and 0.6.
    const double columns[] = {310, 510, 710}, rows[] = {650, 510, 340, 180};
    // The two ends cover the whole pulse: the small scale is the hard case for the finger size,
    // the large one for crowding.
    for (double scale : {0.5, 0.6}) {
        std::vector<Placed> popup = {{"PopUp_Close.png", {815, 725}}};
        // Filled row by row, three to a row: i = 10 gives column 1 and row 3, so Language_11.png
        // stands at (510, 180).
        for (int i = 0; i < 11; ++i)
            popup.push_back(
                {"Language_" + std::to_string(i + 1) + ".png", {columns[i % 3], rows[i / 3]}, scale});
        expectApart("language popup at scale " + std::to_string(scale), popup);
    }
    // The rate button pulses between 0.7 and 0.9.
    for (double scale : {0.7, 0.9})
        expectApart("rate-us popup", {{"rateus_button.png", {390.86, 293.40}, scale},
                                      {"PopUp_Close.png", {642.45, 293.40}, 0.7}});
    expectApart(
        "cutting bowls",
        {{"Boul_item_1.png", {140, 350}}, {"Boul_item_2.png", {450, 350}}, {"Boul_item_3.png", {887, 350}}});
}

TEST(AssetLayout, DropZonesAreReachedByADragButNotTouchedAtRest) {
    struct Drag {
        // The largest scale is the strictest case for the check that a resting item does not touch
        // the zone.
        Placed item;   // at its resting place, at the largest scale it pulses to
        Point target;  // where a child drags it: the bowl or the trolley
    };
    // The cooking bowl's zone; the dough items rest at the left (the machine at the right) and are dragged
    // onto the bowl at (570, 149).
    const Placed bowlZone{"green_btn.png", {621, 300}, 1.5};
    // The items are dragged to a point 151 below the centre of the zone, so the half heights of
    // item and zone must add up to at least 151 for them to meet.
    const std::vector<Drag> dough = {
        {{"ata_boul_anim_1.png", {177, 129}}, {570, 149}},
        {{"salt.png", {177, 129}, 0.8, -145}, {570, 149}},
        {{"water_anim_1.png", {177, 129}}, {570, 149}},
        {{"machine_anim_1.png", {900, 139}}, {570, 149}},
    };
    // The trolley's zone, turned by 15 degrees; goods are dragged from the shelf onto the trolley.
    const Placed trolleyZone{"shopping_list_btn.png", {787, 297}, 0.4, 345};
    // The same resting places as in ShelfGoodsStandApart; the two lists must be changed together.
    const Point home[] = {{245, 362}, {150, 367}, {419, 364}, {351, 365}, {518, 365}, {167, 478},
                          {327, 483}, {507, 479}, {512, 220}, {334, 223}, {164, 212}};
    std::vector<Drag> goods;
    for (int k = 1; k <= 11; ++k)
        goods.push_back({{"item_" + std::to_string(k) + ".png", home[k - 1]}, {802, 320}});

    // Both pairs must deduce to the same type, a Placed with a vector of Drag, or the braced list
    // does not compile.
    for (const auto& [zone, drags] : {std::pair{bowlZone, dough}, std::pair{trolleyZone, goods}}) {
        const Box z = boxOf(zone);
        for (const Drag& d : drags) {
            SCOPED_TRACE(d.item.name);
            // Any overlap counts as a drop, even a shared edge, so a resting item needs a real gap
            // to the zone.
            EXPECT_FALSE(boxOf(d.item).meets(z)) << "dropped before it is moved";
            // A copy keeps the item's scale and rotation, so the place is all that differs between
            // the two checks.
            Placed dragged = d.item;
            dragged.at = d.target;
            EXPECT_TRUE(boxOf(dragged).meets(z)) << "not dropped on the " << zone.name;
        }
    }
}

}  // namespace
