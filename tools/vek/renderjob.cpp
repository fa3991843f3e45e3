// The arguments of `vek render`.
#include "tools/vek/renderjob.h"

#include <charconv>
#include <cmath>

#include "tools/vek/videonames.h"

namespace vektool {

namespace {

// Turns the words after a command into a renderjob, or into a sentence saying what is wrong. Both
// parserenderjob and parsejoinjob run parsewords, which separates options from plain words and
// passes each option but --effect to takeoption; the number parsers below check the values. The
// two callers then judge the plain words: an effect for a render, two clips for a join. On failure
// job keeps whatever was read before the bad argument, so it is to be used only after true. Ranges
// include both ends.
bool parsenumber(std::string_view digits, unsigned long low, unsigned long high,
                 unsigned long& value) {
    if (digits.empty()) {
        return false;
    }
    unsigned long parsed = 0;
    auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // from_chars takes no sign or leading space for an unsigned type and reports overflow as an
    // error. It stops at the first other character, so "2x" parses as 2 but is refused by the end
    // test. value is written only on success.
    if (error != std::errc() || end != digits.data() + digits.size() || parsed < low ||
        parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

bool parsedecimal(std::string const& text, double& value) {
    // The filter keeps out signs, exponents, "inf" and "nan", which from_chars would accept.
    // "1.2.3" passes it, but parsing ends at the second point and the end test refuses it. By then
    // value has been written, so callers pass a local variable.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return false;
    }
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Applies option `name` with its value; false with problem set for a bad value.
bool takeoption(std::string const& name, std::string const& value, renderjob& job,
                std::string& problem) {
    if (name == "--from" || name == "--to" || name == "--out") {
        if (value.empty()) {
            problem = "option " + name + " needs a path";
            return false;
        }
        (name == "--from" ? job.from : name == "--to" ? job.to : job.out) = value;
        return true;
    }
    if (name == "--frames") {
        if (!parsenumber(value, 1, maxframes, job.frames)) {
            problem = "bad frame count '" + value + "': give a whole number from 1 to " +
                      std::to_string(maxframes);
            return false;
        }
        // The default of 25 looks like any other count, so only this flag tells parsewords that
        // --frames was given.
        job.framesgiven = true;
        return true;
    }
    if (name == "--duration") {
        if (!parseseconds(value, job.duration)) {
            problem = "bad duration '" + value + "': give seconds above 0, such as 2 or 1.5";
            return false;
        }
        return true;
    }
    if (name == "--fps") {
        if (!parserate(value, job.fps)) {
            problem = "bad frame rate '" + value +
                      "': give frames per second from 1 to 1000, such as 25, 29.97 or 30000/1001";
            return false;
        }
        return true;
    }
    if (name == "--fit") {
        if (!parsefitmode(value, job.fit)) {
            problem = "bad fit '" + value + "': give fit, fill or stretch";
            return false;
        }
        return true;
    }
    if (name == "--codec") {
        if (!isvideocodec(value)) {
            problem = "unknown codec '" + value + "': give h264, hevc, vp9, prores, ffv1 or png";
            return false;
        }
        job.codec = value;
        return true;
    }
    if (name == "--threads") {
        unsigned long threads = 0;
        if (!parsenumber(value, 0, maxthreads, threads)) {
            problem = "bad thread count '" + value + "': give 0 (one per core) to " +
                      std::to_string(maxthreads);
            return false;
        }
        job.threads = unsigned(threads);
        return true;
    }
    if (name == "--crf") {
        unsigned long crf = 0;
        if (!parsenumber(value, 0, maxcrf, crf)) {
            problem = "bad quality '" + value + "': give --crf a whole number from 0 to " +
                      std::to_string(maxcrf);
            return false;
        }
        // Any value from 0 up means the option was given; the default of -1 means it was not.
        job.crf = int(crf);
        return true;
    }
    if (name == "--antialias") {
        if (!parsenumber(value, 1, maxantialias, job.antialias)) {
            problem = "bad antialiasing '" + value +
                      "': give the samples per pixel side, 1 (none) to " +
                      std::to_string(maxantialias);
            return false;
        }
        return true;
    }
    // Only --size is left here, because parsewords lets through no other name. A new option added
    // to takesvalue needs its own branch above, or its value is read as a frame size.
    if (!parsesize(value, job.width, job.height)) {
        problem = "bad frame size '" + value + "': give WIDTHxHEIGHT, each from 1 to " +
                  std::to_string(maxside) + " pixels (for example 720x576)";
        return false;
    }
    job.sizegiven = true;
    return true;
}

bool takesvalue(std::string const& name) {
    for (char const* known : {"--from", "--to", "--frames", "--duration", "--fps", "--size",
                              "--fit", "--codec", "--crf", "--threads", "--out", "--antialias"}) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

} // namespace

bool parsesize(std::string const& size, std::uint32_t& width, std::uint32_t& height) {
    // Splits at the first cross, so in "640x480x2" the height text is "480x2", which parsenumber
    // refuses, as it does an empty side. Width and height change only when both are good.
    std::size_t const cross = size.find_first_of("xX");
    if (cross == std::string::npos) {
        return false;
    }
    unsigned long w = 0;
    unsigned long h = 0;
    std::string_view const text(size);
    if (!parsenumber(text.substr(0, cross), 1, maxside, w) ||
        !parsenumber(text.substr(cross + 1), 1, maxside, h)) {
        return false;
    }
    width = std::uint32_t(w);
    height = std::uint32_t(h);
    return true;
}

bool parserate(std::string const& text, vekvideo::rational& rate) {
    std::size_t const slash = text.find('/');
    if (slash != std::string::npos) {
        unsigned long num = 0;
        unsigned long den = 0;
        std::string_view const view(text);
        // Comparing num with den and 1000 * den holds the rate to 1 to 1000 without dividing; the
        // product is at most 1000000000, which fits 32 bits. The fraction is kept as written, so
        // 50/2 is not reduced.
        if (!parsenumber(view.substr(0, slash), 1, 1000000, num) ||
            !parsenumber(view.substr(slash + 1), 1, 1000000, den) || num > 1000 * den ||
            num < den) {
            return false;
        }
        rate = vekvideo::rational{std::int64_t(num), std::int64_t(den)};
        return true;
    }
    double value = 0.0;
    if (!parsedecimal(text, value) || value < 1.0 || value > 1000.0) {
        return false;
    }
    // 29.97 and the like are the NTSC rates: 30000/1001.
    for (long base : {24L, 30L, 60L, 120L}) {
        // The margin takes in rounded forms: 23.98 is about 0.004 from 24000/1001. Whole rates
        // stay out, as 24 is about 0.024 away.
        if (std::fabs(value - double(base) * 1000.0 / 1001.0) < 0.006) {
            rate = vekvideo::rational{base * 1000, 1001};
            return true;
        }
    }
    // Keeps three decimals, then reduces: 12.5 becomes 12500/1000, then 125/10 by 100 and 25/2 by
    // 5. As 1000 has no prime factors but 2 and 5, the result is in lowest terms.
    rate = vekvideo::rational{std::llround(value * 1000.0), 1000};
    for (std::int64_t factor : {1000, 100, 10, 5, 2}) {
        while (rate.num % factor == 0 && rate.den % factor == 0) {
            rate.num /= factor;
            rate.den /= factor;
        }
    }
    return true;
}

bool parseseconds(std::string const& text, double& seconds) {
    double value = 0.0;
    // Refusing 0 lets parsewords take a duration above 0 as a sign that one was set.
    if (!parsedecimal(text, value) || !(value > 0.0) || value > 86400.0) {
        return false;
    }
    seconds = value;
    return true;
}

namespace {

// Join takes its clips as plain words, so --from and --to are absent; --effect is here because no
// plain word is left to name it.
char const* const joinoptions[] = {"--effect", "--duration", "--size",    "--fit",
                                   "--codec",  "--crf",      "--threads", "--out"};

bool allowed(std::string const& name, bool join) {
    if (!join) {
        return takesvalue(name);
    }
    for (char const* known : joinoptions) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

// Reads options into job and the other words into words; false with problem set.
bool parsewords(std::vector<std::string> const& args, bool join, renderjob& job,
                std::vector<std::string>& words, std::string& problem) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string const& arg = args[i];
        // Reading goes on after a help request, so a bad argument elsewhere still gives false.
        if (arg == "--help" || arg == "-h") {
            job.help = true;
            continue;
        }
        if (join && (arg == "--smart" || arg == "--whole")) {
            joinmethod const method = arg == "--smart" ? joinmethod::smart : joinmethod::whole;
            // Repeating the same flag is accepted; only the opposite one is refused. The value
            // automatic means neither has been seen.
            if (job.method != joinmethod::automatic && job.method != method) {
                problem = "give --smart or --whole, not both";
                return false;
            }
            job.method = method;
            continue;
        }
        // A lone "-" counts as a plain word. The name ends at the first equals sign, so
        // "--out=a=b" gives the value "a=b"; without one, substr takes the whole argument.
        if (arg.size() > 1 && arg[0] == '-') {
            std::size_t const equals = arg.find('=');
            std::string const name = arg.substr(0, equals);
            if (!allowed(name, join)) {
                problem = "unknown option '" + name + "'";
                return false;
            }
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // Moves i on, so the value is not read again as an option or a word. It is taken
                // as it stands, even with a leading dash.
                value = args[++i];
            } else {
                problem = "option " + name + " needs a value";
                return false;
            }
            if (name == "--effect") {
                job.effect = value;
            } else if (!takeoption(name, value, job, problem)) {
                return false;
            }
            continue;
        }
        words.push_back(arg);
    }
    // Checked after the loop so that the order of the options does not matter. The default
    // duration of a join cannot trip it, because join does not accept --frames.
    if (job.framesgiven && job.duration > 0.0) {
        problem = "give --frames or --duration, not both";
        return false;
    }
    if ((!job.codec.empty() || job.crf >= 0) && !isvideoname(job.out)) {
        problem = "--codec and --crf are for video output: give --out a .mp4, .mkv, .mov, .webm "
                  "or .avi file";
        return false;
    }
    return true;
}

} // namespace

bool parserenderjob(std::vector<std::string> const& args, renderjob& job, std::string& problem) {
    std::vector<std::string> words;
    if (!parsewords(args, false, job, words, problem)) {
        return false;
    }
    if (words.size() > 1) {
        problem = "more than one effect given ('" + words[0] + "' and '" + words[1] + "')";
        return false;
    }
    if (!words.empty()) {
        job.effect = words[0];
    }
    return true;
}

bool parsejoinjob(std::vector<std::string> const& args, renderjob& job, std::string& problem) {
    // Removes the default "out", so that the check at the end can tell a missing --out from a name
    // that is no video file. Both settings come before parsewords, which may replace them.
    job.out.clear();
    job.duration = 1.0;
    std::vector<std::string> words;
    if (!parsewords(args, true, job, words, problem)) {
        return false;
    }
    // Help needs no clips or output, so it returns before they are checked.
    if (job.help) {
        return true;
    }
    if (words.size() != 2) {
        problem = words.size() < 2 ? "give two video clips, A and B"
                                   : "more than two clips given ('" + words[2] + "')";
        return false;
    }
    job.from = words[0];
    job.to = words[1];
    if (!isvideoname(job.out)) {
        problem = job.out.empty() ? "give --out FILE, a .mp4, .mkv, .mov, .webm or .avi file"
                                  : "the output '" + job.out +
                                        "' is no video file: give a .mp4, .mkv, .mov, .webm or "
                                        ".avi file";
        return false;
    }
    return true;
}

} // namespace vektool
