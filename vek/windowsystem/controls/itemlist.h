// Inside the window system: the items of a list or combo box, with their selection.
#pragma once

#include <string>
#include <vector>

#include "vek/longptr.h"

namespace vek::platform {

struct listitem {
    std::string text;
    longptr data = 0;
    bool selected = false;
};

// Items in order. Sorted lists keep their items in the order of the user's locale, case
// ignored; an equal item goes after those already there. Searches compare case ignored.
class itemlist {
  public:
    std::vector<listitem> items;

    long count() const { return static_cast<long>(items.size()); }
    bool has(long index) const { return index >= 0 && index < count(); }
    // Inserts at `index` (-1: the end) or, when sorted, where the text belongs; returns the
    // index taken, -1 when index lies beyond the end.
    long insert(long index, std::string const& text, bool sorted);
    bool erase(long index);
    // The first item after `start` (-1: from the first) whose text begins with `prefix` (or is
    // `prefix` when exact), going round to the beginning; -1 when none.
    long find(long start, std::string const& prefix, bool exact) const;
    long selectedcount() const;
};

} // namespace vek::platform
