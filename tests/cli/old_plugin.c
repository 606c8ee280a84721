/* An older plug-in, as a host may meet one: the same library underneath,
 * but an entry table in which only init, query and term are filled. With
 * QELTEST_OLD_PLUGIN_REFUSES set, its init returns 1 and fills nothing. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "caproiftcp.h"

__attribute__((visibility("default"))) int32_t caProIfTcpInit(void* ignored, proIfTable* table) {
    void* real = dlopen(CAPROIFTCP_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    int32_t (*init)(void*, proIfTable*);
    proIfTable full;
    if (getenv("QELTEST_OLD_PLUGIN_REFUSES") != NULL) return 1;
    if (real == NULL) {
        fprintf(stderr, "old plug-in: %s\n", dlerror());
        abort();
    }
    *(void**)&init = dlsym(real, "caProIfTcpInit");
    memset(&full, 0, sizeof full);
    if (init == NULL || init(ignored, &full) != 0) abort();
    table->init = caProIfTcpInit;
    table->query = full.query;
    table->term = full.term;
    return 0;
}
