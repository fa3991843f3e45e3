// Command runs on Windows: the shell words split here and the program started by CreateProcess,
// its standard handles on files.
#include "tests/testsupport/commandrun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>

namespace vektest {

namespace {

// An argument quoted so that the C runtime's command-line parser gives it back unchanged.
std::string quotedargument(std::string const& argument) {
    // An empty argument is quoted too, since bare it would leave no trace on the command line.
    if (!argument.empty() && argument.find_first_of(" \t\n\"") == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    // Backslashes are held back until the next character is known, because the parser gives them a
    // special meaning only before a quote. There each is doubled and one more escapes the quote,
    // so a\"b becomes "a\\\"b"; before other characters they go out as they came.
    std::size_t backslashes = 0;
    for (char const c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// NAME=value words before the program's path.
bool isassignment(std::string const& word) {
    // The first character outside the name set must be the equals sign itself. A=b=c passes with
    // the name A, while =x and C:/x=y do not.
    std::size_t const equals = word.find('=');
    return equals != std::string::npos && equals > 0 &&
           word.find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == equals;
}

// The process's environment with the assignments made, as a block for CreateProcess.
std::string environmentblock(std::vector<std::string> const& assignments) {
    std::map<std::string, std::string> variables;
    char* const strings = ::GetEnvironmentStringsA();
    for (char const* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
        std::string const text(entry);
        // The search starts at index 1 because Windows keeps entries whose names begin with an
        // equals sign: =C:=C:\dir splits into =C: and C:\dir.
        std::size_t const equals = text.find('=', 1);
        variables[text.substr(0, equals)] =
            equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    ::FreeEnvironmentStringsA(strings);
    // These come after the inherited variables, so an assignment replaces an inherited value of
    // the same name, and the last of two equal names wins.
    for (std::string const& assignment : assignments) {
        std::size_t const equals = assignment.find('=');
        variables[assignment.substr(0, equals)] = assignment.substr(equals + 1);
    }
    std::string block;
    for (auto const& [name, value] : variables) {
        block += name + "=" + value + '\0';
    }
    // The block ends with a NUL of its own after the one that closes the last entry.
    return block + '\0';
}

HANDLE inheritedfile(std::string const& path, DWORD access, DWORD disposition) {
    // The TRUE makes the handle inheritable; without it the child could not use the handle
    // although CreateProcess is told to pass handles on.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The text with its CRLF line ends, which text written on Windows has, made LF.
std::string unixlines(std::string text) {
    std::size_t at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) {
        // Only the carriage return goes, and the search resumes at the line feed. A lone carriage
        // return stays, and \r\r\n keeps its first one.
        text.erase(at, 1);
    }
    return text;
}

} // namespace

// Problems before the start are recorded as test failures that do not throw, and the caller gets a
// default outcome back. Otherwise the call blocks until the program ends, with no time limit.
commandoutcome runcommand(std::string const& program, std::filesystem::path const& work,
                          std::filesystem::path const& scratch, std::string const& arguments) {
    commandoutcome result;
    std::vector<std::string> words;
    std::vector<std::string> argumentwords;
    if (!splitshellwords(program, words) || !splitshellwords(arguments, argumentwords)) {
        ADD_FAILURE() << "unclosed quote in: " << program << " " << arguments;
        return result;
    }
    std::vector<std::string> assignments;
    while (!words.empty() && isassignment(words.front())) {
        assignments.push_back(words.front());
        words.erase(words.begin());
    }
    if (words.size() != 1) {
        ADD_FAILURE() << "only NAME=value words and a program's path can be run here: " << program;
        return result;
    }
    // The path goes first and quoted, because CreateProcess gets no separate program name and
    // takes it from the command line.
    std::string commandline =
        quotedargument(std::filesystem::path(words[0]).make_preferred().string());
    for (std::string const& word : argumentwords) {
        commandline += " " + quotedargument(word);
    }
    std::filesystem::path const out = scratch / "stdout.txt";
    std::filesystem::path const err = scratch / "stderr.txt";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritedfile("NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritedfile(out.string(), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritedfile(err.string(), GENERIC_WRITE, CREATE_ALWAYS);
    std::string environment = environmentblock(assignments);
    PROCESS_INFORMATION process{};
    bool const started =
        ::CreateProcessA(nullptr, commandline.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                         work.string().c_str(), &startup, &process) != 0;
    // The child has its own copies by now, so these are closed whether or not it started.
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        ::CloseHandle(handle);
    }
    if (!started) {
        ADD_FAILURE() << "cannot start " << commandline << " (error " << ::GetLastError() << ")";
        return result;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Large unsigned codes turn negative here: 0xC0000005 becomes -1073741819.
    result.status = int(status);
    // Both files are read only after the wait, when the program has finished writing them.
    result.out = unixlines(readwholefile(out));
    result.err = unixlines(readwholefile(err));
    return result;
}

} // namespace vektest
