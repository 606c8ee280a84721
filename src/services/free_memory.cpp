// caProIfTcpFreeMemory: releases a list from its last node to its first, in
// time linear in its length.
#include <cstdlib>

#include "services/services_file.h"

namespace {

svceRecord* reversed(svceRecord* head) {
    svceRecord* previous = nullptr;
    while (head != nullptr) {
        svceRecord* next = head->next;
        head->next = previous;
        previous = head;
        head = next;
    }
    return previous;
}

}  // namespace

void caProIfTcpFreeMemory(svceRecord** list) {
    if (list == nullptr) return;
    svceRecord* node = reversed(*list);
    while (node != nullptr) {
        svceRecord* next = node->next;
        std::free(node->wholeLine);
        std::free(node);
        node = next;
    }
    *list = nullptr;
}
