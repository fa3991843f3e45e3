// The arguments of `vek render`.
#include "tools/vek/renderjob.h"

#include <charconv>

namespace vektool {

namespace {

bool parsenumber(std::string_view digits, unsigned long low, unsigned long high,
                 unsigned long& value) {
    if (digits.empty()) {
        return false;
    }
    unsigned long parsed = 0;
    auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (error != std::errc() || end != digits.data() + digits.size() || parsed < low ||
        parsed > high) {
        return false;
    }
    value = parsed;
    return true;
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
    if (!parsesize(value, job.width, job.height)) {
        problem = "bad frame size '" + value + "': give WIDTHxHEIGHT, each from 1 to " +
                  std::to_string(maxside) + " pixels (for example 720x576)";
        return false;
    }
    return true;
}

bool takesvalue(std::string const& name) {
    return name == "--from" || name == "--to" || name == "--frames" || name == "--size" ||
           name == "--out" || name == "--antialias";
}

} // namespace

bool parsesize(std::string const& size, std::uint32_t& width, std::uint32_t& height) {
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

bool parserenderjob(std::vector<std::string> const& args, renderjob& job, std::string& problem) {
    bool haveeffect = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string const& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            job.help = true;
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::size_t const equals = arg.find('=');
            std::string const name = arg.substr(0, equals);
            if (!takesvalue(name)) {
                problem = "unknown option '" + name + "'";
                return false;
            }
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                problem = "option " + name + " needs a value";
                return false;
            }
            if (!takeoption(name, value, job, problem)) {
                return false;
            }
            continue;
        }
        if (haveeffect) {
            problem = "more than one effect given ('" + job.effect + "' and '" + arg + "')";
            return false;
        }
        job.effect = arg;
        haveeffect = true;
    }
    return true;
}

} // namespace vektool
