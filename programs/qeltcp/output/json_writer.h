// A small writer of compact JSON text: objects, arrays, strings, numbers
// and booleans, with commas and escapes taken care of.
#ifndef QELTCP_JSON_WRITER_H
#define QELTCP_JSON_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace qeltcp {

class JsonWriter {
public:
    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }
    JsonWriter& key(const std::string& name);
    JsonWriter& string(const std::string& text);
    JsonWriter& number(int64_t value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    const std::string& text() const { return text_; }

private:
    void beforeValue();
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);

    std::string text_;
    std::vector<bool> first_;  // per open object or array: nothing in it yet
    bool afterKey_ = false;
};

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 are
// taken as Latin-1, so that any services file line comes through.
std::string jsonString(const std::string& text);

}  // namespace qeltcp

#endif
