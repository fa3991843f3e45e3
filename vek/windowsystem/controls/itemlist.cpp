// The items of list and combo boxes: insertion in order, searches, the selection count.
#include "vek/windowsystem/controls/itemlist.h"

#include "vek/platform/textservices.h"

namespace vek::platform {

namespace {

// Keeps a list's items in order and finds them by text. Insertion either takes the given position
// or walks to the sorted place through sortsbefore, while searches compare lower-case copies made
// here. Positions handed out are plain indexes, which shift when items before them are inserted or
// erased.
std::string lowered(std::string s) {
    lowerchars(s.data(), s.size());
    return s;
}

bool sortsbefore(std::string const& a, std::string const& b) {
    return comparetext(a.data(), a.size(), b.data(), b.size(), true) == 1;
}

} // namespace

long itemlist::insert(long index, std::string const& text, bool sorted) {
    if (sorted) {
        long at = 0;
        // A sorted insertion ignores `index` and stops at the first item the text sorts before; if
        // there is none, it goes at the end.
        while (at < count() && !sortsbefore(text, items[static_cast<std::size_t>(at)].text)) {
            ++at;
        }
        index = at;
    } else if (index < 0) {
        index = count();
    } else if (index > count()) {
        return -1;
    }
    items.insert(items.begin() + index, listitem{text, 0, false});
    return index;
}

bool itemlist::erase(long index) {
    if (!has(index)) {
        return false;
    }
    items.erase(items.begin() + index);
    return true;
}

long itemlist::find(long start, std::string const& prefix, bool exact) const {
    long n = count();
    if (n == 0) {
        return -1;
    }
    std::string const wanted = lowered(prefix);
    // The search begins after `start` and tests that item last: with five items and start 3 the
    // order is 4, 0, 1, 2, 3.
    long first = has(start) ? start + 1 : 0;
    for (long k = 0; k < n; ++k) {
        long i = (first + k) % n;
        std::string const text = lowered(items[static_cast<std::size_t>(i)].text);
        // An item shorter than the prefix simply compares unequal.
        if (exact ? text == wanted : text.compare(0, wanted.size(), wanted) == 0) {
            return i;
        }
    }
    return -1;
}

long itemlist::selectedcount() const {
    long n = 0;
    for (listitem const& item : items) {
        n += item.selected ? 1 : 0;
    }
    return n;
}

} // namespace vek::platform
