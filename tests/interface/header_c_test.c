/* The public header compiled as C, as a C host includes it, and a C host
 * loading the plug-in and calling through its table. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "caproiftcp.h"

/* Usage: header_c_test [PLUGIN]; the plug-in of this build by default. */
int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : CAPROIFTCP_PLUGIN_PATH;
    void* plugin = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (plugin == NULL) {
        fprintf(stderr, "cannot load the plug-in: %s\n", dlerror());
        return 1;
    }
    int32_t (*init)(void*, proIfTable*);
    *(void**)&init = dlsym(plugin, "caProIfTcpInit");
    proIfTable table;
    memset(&table, 0, sizeof table);
    if (init == NULL || init(NULL, &table) != 0 || table.init != init || table.term == NULL) {
        fprintf(stderr, "caProIfTcpInit did not fill the table\n");
        return 1;
    }
    if (table.term() != 0) return 1;
    return dlclose(plugin);
}
