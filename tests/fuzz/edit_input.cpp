// The line-editing fuzz target's input layout, both ways.
#include "edit_input.h"

namespace qelfuzz {

// Turns raw fuzz bytes into an EditInput and back. Parsing first pads the bytes to the 20-byte
// header, so the fixed offsets stay in range for short input, then cuts the remainder at newlines.
// Formatting writes the same order, so an instanceName holding a newline would not read back as
// given.
EditInput parseEditInput(const uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() < kHeaderSize) bytes.resize(kHeaderSize, '\0');
    EditInput input;
    for (std::size_t i = 0; i < kPortBytes; ++i) {
        input.port |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    input.suppressComment = static_cast<unsigned char>(bytes[kSuppressOffset]);
    input.serviceName = bytes.substr(kServiceOffset, kServiceBytes);
    const std::size_t instanceEnd = bytes.find('\n', kHeaderSize);
    // Without a newline instanceEnd is npos, and the huge count makes substr take everything to
    // the end.
    input.instanceName = bytes.substr(kHeaderSize, instanceEnd - kHeaderSize);
    if (instanceEnd != std::string::npos) {
        const std::string rest = bytes.substr(instanceEnd + 1);
        // The explicit length 2 keeps the NUL in the search set; a plain literal would end before
        // it.
        input.line = rest.substr(0, rest.find_first_of(std::string("\n\0", 2)));
    }
    return input;
}

std::string formatEditInput(const EditInput& input) {
    std::string bytes;
    for (std::size_t i = 0; i < kPortBytes; ++i) bytes += static_cast<char>((input.port >> (8 * i)) & 0xFF);
    bytes += static_cast<char>(input.suppressComment);
    std::string service = input.serviceName;
    service.resize(kServiceBytes, '\0');
    return bytes + service + input.instanceName + "\n" + input.line;
}

}  // namespace qelfuzz
