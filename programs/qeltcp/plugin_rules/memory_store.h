// The services file held in memory, for the plug-in's own editing
// operations to run on without a file: compiled into qeltcp in place of the
// plug-in's reader and writer, they read the file's text from here and put
// the edited text here instead of writing a copy under /tmp and having the
// copy command install it.
//
// This library is built without exceptions, like the plug-in; nothing of
// it throws.
#ifndef QELTCP_MEMORY_STORE_H
#define QELTCP_MEMORY_STORE_H

#include <cstddef>

namespace qeltcp {

struct MemoryFile {
    const char* text = nullptr;  // the services file as the reader is to see it
    std::size_t size = 0;
    bool read = false;  // the operation read it
    // What the writer would have installed, from malloc (the caller frees
    // it); null when the operation wrote nothing.
    char* written = nullptr;
    std::size_t writtenSize = 0;
};

// Makes `file` the one that the reader and the writer use, until the next
// call (nullptr: none; the reader then fails as on a file it cannot open).
void useMemoryFile(MemoryFile* file);

}  // namespace qeltcp

#endif
