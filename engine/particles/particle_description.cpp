// Reading particle-designer plists into a ParticleDescription, tolerating anything a file may hold.
#include <cmath>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

#include "engine/particles/particle_effect.h"
#include "engine/base/float_chars.h"

namespace eng {

namespace {

// No value in a sane effect comes near this; larger ones are clamped so the simulation stays finite.
constexpr double kLimit = 1e6;
// Longest texture name taken from a file.
constexpr size_t kMaxNameLength = 255;
// How many problems one log line spells out before it only counts the rest.
constexpr int kProblemsShown = 4;

// Collects what was wrong with a file into one line.
class Problems {
public:
    // Spells out the first four problems and just counts the rest, so a badly broken file still
    // gives one short log line. The key is cut to 64 bytes because it comes from the file and may
    // be of any length.
    void add(std::string_view key, const char* what) {
        if (shown_ < kProblemsShown) {
            if (!text_.empty()) text_ += "; ";
            text_.append(key.substr(0, 64));
            text_ += ": ";
            text_ += what;
            ++shown_;
        } else {
            ++more_;
        }
    }
    std::string line() const {
        if (more_ == 0) return text_;
        return text_ + " (and " + std::to_string(more_) + " more)";
    }

private:
    std::string text_;
    int shown_ = 0;
    int more_ = 0;
};

// The result is a view into `s`, so it lives no longer than the text behind it.
std::string_view trim(std::string_view s) {
    const char* space = " \t\r\n";
    size_t b = s.find_first_not_of(space);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(space);
    return s.substr(b, e - b + 1);
}

// How readNumber judged a text. Huge and Tiny still leave a value that real() can use, while
// choice() takes nothing but Ok. After Bad, v must be ignored.
enum class Number { Ok, Huge, Tiny, Bad };

// The number an element holds; infinities and values beyond a double are Huge (with their sign in v).
Number readNumber(pugi::xml_node value, double& v) {
    std::string_view type = value.name();
    if (type != "real" && type != "integer") return Number::Bad;
    std::string_view text = trim(value.child_value());
    // from_chars takes a minus sign but no plus.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return Number::Bad;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Catches text that is no number as well as trailing characters: "12px" stops at the p, with
    // 12 already written to v.
    if (end != text.data() + text.size()) return Number::Bad;
    bool negative = text[0] == '-';
    // from_chars leaves v alone in this case and does not say which end of the range was passed,
    // so the text itself has to tell.
    if (ec == std::errc::result_out_of_range) {
        // Beyond a double: tiny when its exponent is negative or it has no whole part.
        size_t e = text.find_first_of("eE");
        std::string_view whole = text.substr(negative ? 1 : 0, text.find('.') - (negative ? 1 : 0));
        bool tiny = e != std::string_view::npos ? (e + 1 < text.size() && text[e + 1] == '-')
                                                : whole.find_first_not_of('0') == std::string_view::npos;
        if (tiny) {
            v = 0;
            return Number::Tiny;
        }
        v = negative ? -HUGE_VAL : HUGE_VAL;
        return Number::Huge;
    }
    // from_chars also accepts the words "nan" and "inf". NaN is turned away because it would slip
    // through the comparisons in real(); infinity passes as Huge and gets clamped there.
    if (ec != std::errc() || std::isnan(v)) return Number::Bad;
    return std::isinf(v) ? Number::Huge : Number::Ok;
}

// Indexes the dict once by key, then hands out values on request, checked against the caller's
// limits. What is missing or unusable leaves the caller's variable as it was, so the defaults of
// ParticleDescription stand. The keys are views into the XML document, which must outlive the
// reader, as must `problems`.
class Reader {
public:
    Reader(pugi::xml_node dict, Problems& problems) : problems_(problems) {
        // Each <key> is followed by its value element; later duplicates win.
        for (pugi::xml_node n = dict.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element || std::string_view(n.name()) != "key") continue;
            pugi::xml_node value = n.next_sibling();
            while (value && value.type() != pugi::node_element)
                value = value.next_sibling();
            // With two keys in a row the first has no value. `n` stays on it, so the loop reaches
            // the second key next and can still pair that with its own value.
            if (!value || std::string_view(value.name()) == "key") {
                problems_.add(n.child_value(), "no value");
                continue;
            }
            values_[n.child_value()] = value;
            n = value;
        }
    }

    bool has(const char* key) const { return values_.count(key) != 0; }

    // A number within [lo, hi]; a missing or unreadable value keeps `out` (missing is reported when
    // `required`), one out of range is clamped.
    void real(const char* key, double& out, double lo, double hi, bool required = false) {
        auto it = values_.find(key);
        if (it == values_.end()) {
            if (required) problems_.add(key, "missing");
            return;
        }
        double v = 0;
        Number n = readNumber(it->second, v);
        if (n == Number::Bad) {
            problems_.add(key, "not a number");
            return;
        }
        if (n == Number::Tiny) problems_.add(key, "too small");
        // An infinity from readNumber is clamped here like any other number: 1e400 with a limit of
        // 1e6 becomes 1e6. In the same way a lifespan of -3 becomes 0.
        if (v < lo || v > hi) {
            problems_.add(key, "out of range");
            v = v < lo ? lo : hi;
        }
        out = v;
    }

    // Goes through real() with the present value, so an absent key gives `out` back unchanged. The
    // clamp comes before the cast, which keeps the result within int; fractions round down, 2.7 to
    // 2.
    void integer(const char* key, int& out, int lo, int hi, bool required = false) {
        double v = out;
        real(key, v, lo, hi, required);
        out = static_cast<int>(std::floor(v));
    }

    // One of the values 0..count-1; anything else keeps `out`.
    template <class E>
    void choice(const char* key, E& out, int count) {
        auto it = values_.find(key);
        if (it == values_.end()) return;
        double v = 0;
        // Clamping would turn an unknown kind into a wrong one, so 1.5, -1 or `count` itself is
        // refused, and the cast below gets a whole number in range.
        if (readNumber(it->second, v) != Number::Ok || v != std::floor(v) || v < 0 || v >= count) {
            problems_.add(key, "unknown kind");
            return;
        }
        out = static_cast<E>(static_cast<int>(v));
    }

    void string(const char* key, std::string& out) {
        auto it = values_.find(key);
        if (it == values_.end()) return;
        if (std::string_view(it->second.name()) != "string") {
            problems_.add(key, "not a string");
            return;
        }
        out = it->second.child_value();
    }

private:
    Problems& problems_;
    std::unordered_map<std::string_view, pugi::xml_node> values_;
};

// `lo` is 0 for a colour and -1 for a variance, which may be negative.
void readColor(Reader& r, const char* prefix, ColourF& c, double lo) {
    std::string k(prefix);
    r.real((k + "Red").c_str(), c.r, lo, 1);
    r.real((k + "Green").c_str(), c.g, lo, 1);
    r.real((k + "Blue").c_str(), c.b, lo, 1);
    r.real((k + "Alpha").c_str(), c.a, lo, 1);
}

// A picture name stays inside the asset folders: no absolute paths, no "..".
bool safePictureName(const std::string& name) {
    // front() needs a name that is not empty; the caller checks that first.
    if (name.size() > kMaxNameLength || name.front() == '/' || name.front() == '\\') return false;
    if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    // Compares each part between slashes as a whole: "a/../b" is refused at its second part, while
    // "a..b" passes. After a trailing slash, start equals the size and the last part is empty.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        if (name.compare(start, slash - start, "..") == 0) return false;
        start = slash + 1;
    }
    return true;
}

}  // namespace

// Returns false just when there is no dict to read. Problems with single values still give true,
// with `error` holding the report, so a caller must look at both. `out` is reset first and keeps
// nothing from an earlier call.
bool parseParticleDescription(const char* data, size_t size, ParticleDescription& out, std::string* error) {
    out = ParticleDescription{};
    if (error) error->clear();
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        if (error) *error = std::string("not XML: ") + parsed.description();
        return false;
    }
    pugi::xml_node root = doc.document_element();
    pugi::xml_node dict;
    if (std::string_view(root.name()) == "dict") {
        dict = root;
    } else if (std::string_view(root.name()) == "plist") {
        dict = root.child("dict");
    }
    if (!dict) {
        if (error) *error = "no top-level dict";
        return false;
    }

    Problems problems;
    Reader r(dict, problems);
    ParticleDescription& d = out;

    r.choice("emitterType", d.emitterType, 2);
    r.choice("positionType", d.positionType, 3);
    r.real("duration", d.duration, -kLimit, kLimit, true);
    // Negative durations all become -1; tick() sets no time limit for a duration below 0.
    if (d.duration < 0) d.duration = -1;
    r.integer("maxParticles", d.maxParticles, 0, kMaxParticlesLimit, true);
    r.real("particleLifespan", d.life, 0, kLimit, true);
    r.real("particleLifespanVariance", d.lifeVar, -kLimit, kLimit);
    r.real("angle", d.angle, -kLimit, kLimit);
    r.real("angleVariance", d.angleVar, -kLimit, kLimit);
    r.real("sourcePositionVariancex", d.sourcePositionVar.x, -kLimit, kLimit);
    r.real("sourcePositionVariancey", d.sourcePositionVar.y, -kLimit, kLimit);
    r.real("startParticleSize", d.startSize, 0, kLimit);
    r.real("startParticleSizeVariance", d.startSizeVar, -kLimit, kLimit);
    // -1 must get through as it stands: emitOne() takes it to mean that the particle keeps its
    // starting size.
    r.real("finishParticleSize", d.endSize, -1, kLimit);
    r.real("finishParticleSizeVariance", d.endSizeVar, -kLimit, kLimit);
    r.real("rotationStart", d.startSpin, -kLimit, kLimit);
    r.real("rotationStartVariance", d.startSpinVar, -kLimit, kLimit);
    r.real("rotationEnd", d.endSpin, -kLimit, kLimit);
    r.real("rotationEndVariance", d.endSpinVar, -kLimit, kLimit);
    readColor(r, "startColor", d.startColor, 0);
    readColor(r, "startColorVariance", d.startColorVar, -1);
    readColor(r, "finishColor", d.endColor, 0);
    readColor(r, "finishColorVariance", d.endColorVar, -1);
    r.real("gravityx", d.gravity.x, -kLimit, kLimit);
    r.real("gravityy", d.gravity.y, -kLimit, kLimit);
    r.real("speed", d.speed, -kLimit, kLimit);
    r.real("speedVariance", d.speedVar, -kLimit, kLimit);
    r.real("radialAcceleration", d.radialAccel, -kLimit, kLimit);
    r.real("radialAccelVariance", d.radialAccelVar, -kLimit, kLimit);
    r.real("tangentialAcceleration", d.tangentialAccel, -kLimit, kLimit);
    r.real("tangentialAccelVariance", d.tangentialAccelVar, -kLimit, kLimit);
    r.real("maxRadius", d.maxRadius, -kLimit, kLimit);
    r.real("maxRadiusVariance", d.maxRadiusVar, -kLimit, kLimit);
    r.real("minRadius", d.minRadius, -kLimit, kLimit);
    r.real("minRadiusVariance", d.minRadiusVar, -kLimit, kLimit);
    r.real("rotatePerSecond", d.rotatePerSecond, -kLimit, kLimit);
    r.real("rotatePerSecondVariance", d.rotatePerSecondVar, -kLimit, kLimit);
    r.integer("blendFuncSource", d.blendSource, 0, 0xFFFF);
    r.integer("blendFuncDestination", d.blendDestination, 0, 0xFFFF);

    std::string texture;
    r.string("textureFileName", texture);
    texture = std::string(trim(texture));
    if (!texture.empty() && !safePictureName(texture)) {
        problems.add("textureFileName", "not a picture name");
        texture.clear();
    }
    d.textureFileName = texture;

    if (d.life > 0) {
        // The rate that fills the effect in one mean lifespan: 100 particles living 2 seconds give
        // 50 a second. It needs the checked values of both, so it comes after the reads.
        d.emissionRate = d.maxParticles / d.life;
    } else if (d.maxParticles > 0 && r.has("particleLifespan")) {
        problems.add("particleLifespan", "must be above 0");
    }

    if (error) *error = problems.line();
    return true;
}

}  // namespace eng
