// The sandbox of the fuzz targets: a private folder that drives X and Z map onto, the product
// folder "{prodpath}" inside it, and the writing of each input to a file there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vekfuzz {

// Made once per process on first use; removed at exit. Drive X (and Z, so that no stored
// path reaches the real file system) is the folder, "{prodpath}" is "X:product:", the
// configuration store lives in "registry", and no network root is set.
class sandbox {
  public:
    static sandbox& get();

    std::filesystem::path const& folder() const { return root; }
    // Writes the bytes to the native file folder/relative ("/" between items, folders made)
    // and returns its standard name on drive X ("X:" and relative with ":" for "/").
    std::string write(std::string const& relative, std::uint8_t const* data,
                      std::size_t size) const;
    // Removes folder/relative and everything below it.
    void remove(std::string const& relative) const;

    ~sandbox();
    sandbox(sandbox const&) = delete;
    sandbox& operator=(sandbox const&) = delete;

  private:
    sandbox();
    std::filesystem::path root;
};

} // namespace vekfuzz
