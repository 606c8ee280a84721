// Parsing of range-list items.
#include "taken_items.h"

#include "errors.h"
#include "text_file.h"
#include "value_checks.h"

namespace qeltcp {
namespace {

// Digits and dashes alone are a mistyped range, not a name.
bool looksLikePorts(const std::string& text) { return text.find_first_not_of("0123456789-") == std::string::npos; }

// PORT or LOW-HIGH.
void parsePorts(const std::string& ports, TakenItem& taken) {
    // "50000-50099" sets portLow to 50000 and portHigh to 50099. A single port sets portLow alone
    // and leaves portHigh as TakenItem starts it.
    const std::size_t dash = ports.find('-');
    if (dash == std::string::npos) {
        taken.portLow = parsePort("port", ports);
        return;
    }
    taken.portLow = parsePort("port", ports.substr(0, dash));
    taken.portHigh = parsePort("port", ports.substr(dash + 1));
    // Equal ends pass: "50000-50000" is a range of one port.
    if (taken.portHigh < taken.portLow) throw UsageError("the range runs backwards");
}

TakenItem parseItem(const std::string& text) {
    TakenItem taken;
    // Looked for before any dash, since a name may hold dashes itself: "my-app=50000-50009" is
    // split at the "=" into the name my-app and the ports 50000 to 50009.
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) {
        taken.serviceName = checkServiceName("name", text.substr(0, equals));
        parsePorts(text.substr(equals + 1), taken);
        return taken;
    }
    const std::size_t dash = text.find('-');
    // Without "=", an item counts as ports only when it is a number or has numbers on both sides
    // of its first dash. "1-2-3" fails this, as "2-3" is no number, and is refused below for being
    // digits and dashes alone; "50-a" has a letter and goes on to the name check.
    const bool ports = isDecimal(text) || (dash != std::string::npos && isDecimal(text.substr(0, dash)) &&
                                           isDecimal(text.substr(dash + 1)));
    if (ports) {
        parsePorts(text, taken);
    } else if (looksLikePorts(text)) {
        throw UsageError("neither a name nor a port or a port range");
    } else {
        taken.serviceName = checkServiceName("name", text);
    }
    return taken;
}

}  // namespace

TakenItem parseTakenItem(const std::string& text) {
    try {
        return parseItem(text);
    } catch (const UsageError& problem) {
        // Quotes the whole item, as the inner messages may speak of one part of it only.
        throw UsageError("taken '" + text + "': " + problem.what());
    }
}

std::vector<TakenItem> readTakenFile(const std::string& path) {
    std::string error;
    const std::optional<std::string> text = readWholeFile(path, &error);
    if (!text) throw UsageError("cannot read taken-file " + path + ": " + error);
    std::vector<TakenItem> items;
    const std::vector<std::string> lines = splitLines(*text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string item = trimmed(lines[i]);
        // Only a "#" that begins the trimmed line makes a comment; after an item it is part of the
        // text handed to parseTakenItem.
        if (item.empty() || item[0] == '#') continue;
        try {
            items.push_back(parseTakenItem(item));
        } catch (const UsageError& problem) {
            // Goes around the message that already quotes the item. The line number counts blank
            // and comment lines too, so it matches what an editor shows.
            throw UsageError(path + ":" + std::to_string(i + 1) + ": " + problem.what());
        }
    }
    return items;
}

std::vector<TakenItem> collectTaken(const std::vector<std::string>& items, const std::vector<std::string>& files) {
    std::vector<TakenItem> taken;
    // The items of the command line come first, then those of the files in the order given.
    // Nothing is sorted or merged, so an item named twice is in the result twice. The first bad
    // item ends the whole collection.
    for (const std::string& item : items) taken.push_back(parseTakenItem(item));
    for (const std::string& file : files) {
        const std::vector<TakenItem> more = readTakenFile(file);
        taken.insert(taken.end(), more.begin(), more.end());
    }
    return taken;
}

void addToList(RangeList& list, const std::vector<TakenItem>& items) {
    // An item without a name passes its serviceName as parsing left it, and one with a name alone
    // passes its ports likewise.
    for (const TakenItem& item : items) list.add(item.serviceName, item.portLow, item.portHigh);
}

}  // namespace qeltcp
