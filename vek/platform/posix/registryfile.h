// The configuration store's file format on POSIX systems: the keys of one root as registry
// export text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/platform/configkeys.h"

namespace vek::platform {

// One value of a key: its name ("" is the key's default value), its type code as the
// registry numbers them, and its bytes as stored.
struct registryvalue {
    std::string name;
    std::uint32_t type = 0;
    std::string data;
};

// The keys and values of one root, read from and written to a store file:
//
//     Windows Registry Editor Version 5.00
//
//     [HKEY_CURRENT_USER\Software\Product]
//     "Name"="C:\\Apps\\a \"b\""
//     @="default value"
//     "Count"=dword:0000000a
//     "Block"=hex:01,02,ff
//
// Key and value names compare without regard to ASCII case and keep the case they were first
// written with; other bytes of the code page are kept and compared as they are. A string is
// written in quotes with " and \ escaped by a \; a string holding a control character (a byte
// below 0x20, or 0x7f), a zero byte inside, or no terminating zero is written as its bytes,
// terminator included, in the form hex(1):41,0a,00. Other types are written as hex(n): with
// their type number. Long byte lists are wrapped as the export format does (",\" and an
// indented continuation line). Lines starting with ";" are comments; they are kept with the
// key they stand in. The parser accepts "\r\n" line ends, blanks around "=", a section of a key
// given twice (merged) and the header "REGEDIT4"; it refuses anything else, including the
// import-only forms that delete keys or values.
class registryfile {
  public:
    static constexpr std::uint32_t stringtype = 1;
    static constexpr std::uint32_t binarytype = 3;
    static constexpr std::uint32_t numbertype = 4;

    using keypath = configkeypath;

    // An empty store of the root named rootname ("HKEY_CURRENT_USER").
    explicit registryfile(std::string rootname);

    // Replaces the content with that of a store file. False, with the content unspecified,
    // when bytes are not a store file of this root.
    bool parse(std::string_view bytes);
    std::string format() const;

    // The root always exists; a key exists when it or a key below it has a section.
    bool haskey(keypath const& key) const;
    // Makes key and the missing keys above it.
    void createkey(keypath const& key);
    // The value, or null when the key or the value does not exist.
    registryvalue const* findvalue(keypath const& key, std::string_view name) const;
    // Stores a value of an existing key, replacing a value of that name. False when the key
    // does not exist or the name holds a control character.
    bool setvalue(keypath const& key, registryvalue const& value);

  private:
    // A value, or a comment line kept as written.
    struct entry {
        bool comment = false;
        std::string line;
        registryvalue value;
    };
    struct section {
        keypath key;
        std::vector<entry> entries;

        registryvalue const* find(std::string_view name) const;
        void store(registryvalue const& value);
    };

    std::string root;
    std::vector<std::string> preamble;
    std::vector<section> sections;

    section* findsection(keypath const& key);
    section const* findsection(keypath const& key) const;
    section& addsection(keypath const& key);
    keypath spelled(keypath const& key) const;
    bool parsesection(std::string_view line, std::size_t& current);
    static bool parsevalue(std::string_view line, std::vector<std::string_view> const& lines,
                           std::size_t& next, section& current);
};

} // namespace vek::platform
