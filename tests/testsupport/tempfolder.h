// Test fixtures: a fresh temporary folder per test, and environment variables set for one test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace vektest {

// Makes a unique folder under the system's temporary folder and removes it with everything in it.
class tempfolder {
  public:
    tempfolder();
    ~tempfolder();
    tempfolder(tempfolder const&) = delete;
    tempfolder& operator=(tempfolder const&) = delete;

    std::filesystem::path const& path() const { return root; }
    // Writes bytes to a file below the folder, making the folders on the way.
    std::filesystem::path writefile(std::string const& relative, std::string const& bytes) const;
    std::string readfile(std::string const& relative) const;

  private:
    std::filesystem::path root;
};

// Links `to` to the existing file `from`: a symbolic link, or a copy where the system has none.
void linkfile(std::filesystem::path const& from, std::filesystem::path const& to);

// Sets an environment variable for its lifetime and restores the previous value afterwards.
class scopedenv {
  public:
    scopedenv(char const* name, std::string const& value);
    ~scopedenv();
    scopedenv(scopedenv const&) = delete;
    scopedenv& operator=(scopedenv const&) = delete;

  private:
    std::string name;
    std::optional<std::string> previous;
};

// A fixture for tests that touch files: each test gets its own folder in `temp`.
class tempfoldertest : public ::testing::Test {
  protected:
    tempfolder temp;
};

} // namespace vektest
