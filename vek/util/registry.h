// One open key of the configuration store, with its string, number and binary values.
#pragma once

#include "vek/api.h"
#include "vek/util/text.h"

namespace vekutil {

// Owns one open key under one of three roots: 1 HKEY_LOCAL_MACHINE, 2 HKEY_CURRENT_USER,
// 3 HKEY_CLASSES_ROOT; any other selector means HKEY_LOCAL_MACHINE. Key paths separate key
// names with "\"; names compare without regard to ASCII case. Every value operation reads the
// store afresh, and every change is applied to the store as it stands at that moment, so
// several objects and processes may use one key at once without losing each other's values.
// A store that cannot be read or parsed makes every operation on it fail and is never
// overwritten. Value operations on an object without a key fail (sizes give 0).
//
// On Windows the store is the registry (vek/platform/configkeys.h). Elsewhere each root is one
// text file in the registry export format, which may be read and edited by hand: "user.reg" in
// $XDG_CONFIG_HOME/vek (by default ~/.config/vek), "machine.reg" and "classes.reg" in /etc/vek;
// the environment variable VEK_REGISTRY names one folder that holds all three instead (on
// Windows it gives the three roots keys of their own). An open key whose store cannot be
// written still reads; its changes then fail.
class VEK_API registry {
  public:
    registry();
    ~registry();
    // An object owns its key alone: it is neither copied nor assigned.
    registry(registry const&) = delete;
    registry& operator=(registry const&) = delete;

    // Opens an existing key for reading and setting values. Any key already open is closed
    // first, so after a failure no key is open.
    bool open(unsigned short root, text const& keypath);
    // Opens the key path a\b\c\d.
    bool open(unsigned short root, text const& a, text const& b, text const& c, text const& d);
    // Opens the key, making it and any missing keys above it. Closes an open key first.
    bool create(unsigned short root, text const& keypath);
    bool create(unsigned short root, text const& a, text const& b, text const& c, text const& d);
    void close();

    // Stores the text's characters and the terminating zero: length + 1 bytes.
    bool setstring(text const& name, text const& value);
    // Stores the low 32 bits of value as a 4-byte number.
    bool setnumber(text const& name, long value);
    bool setbinary(text const& name, void const* data, unsigned long size);

    // The stored size minus one: the characters of a string without its terminator. 0 for a
    // missing value, an empty string and an empty value alike.
    unsigned long getstringsize(text const& name);
    // out becomes getstringsize(name) characters read from the value, always terminated;
    // false, with out empty, for a missing value. None of the reads checks the value's type.
    bool getstring(text const& name, text& out);
    // Reads a value of at most 4 bytes into the low bytes of out, sign-extended from 32 bits;
    // a value that cannot be read (missing, or longer than 4 bytes) leaves out as it was.
    bool getnumber(text const& name, long& out);
    // The stored size in bytes; 0 when the value cannot be read.
    unsigned long getbinarysize(text const& name);
    // Copies the whole value, getbinarysize(name) bytes, into buffer, which must hold them.
    bool getbinary(text const& name, void* buffer);

  private:
    struct record;
    record* m;
};

} // namespace vekutil
