/* embed.c: a host of the TCP/IP interface plug-in in one page of C.
 *
 * It loads libcaproiftcp.so with dlopen, has caProIfTcpInit fill the entry
 * table, and then calls the plug-in only through the table: a query of this
 * host and of a service's port, and a proposal of a service name and port
 * for a new instance. The host owns every record it passes.
 *
 *   cc -std=c11 $(pkg-config --cflags caproiftcp) embed.c $(pkg-config --libs
 * caproiftcp) -o embed
 *   ./embed "$(pkg-config --variable=plugindir caproiftcp)/libcaproiftcp.so"
 * SERVICE INSTANCE
 */
#include <dlfcn.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "caproiftcp.h"

/* Copies text into a record's field, cut to the field and terminated. */
static void set_field(char *field, size_t width, const char *text) {
    memset(field, 0, width);
    strncpy(field, text, width - 1);
}

static void query(const proIfTable *table, const char *service) {
    if (table->query == NULL) {
        printf("query: not in this plug-in\n");
        return;
    }
    tcpipRecord record;
    memset(&record, 0, sizeof record); /* empty hostName: this host */
    set_field(record.serviceName, sizeof record.serviceName, service);
    int32_t result = table->query(&record);
    printf("query: result %" PRId32 ", host %s, address %s, port %" PRIu32 "\n",
           result, record.hostName, record.hostAddress, record.port);
}

static void propose(const proIfTable *table, const char *instance) {
    if (table->gen == NULL) { /* an older plug-in */
        printf("gen: not in this plug-in\n");
        return;
    }
    tcpipRecord record;
    memset(&record, 0, sizeof record); /* no range list of our own */
    set_field(record.instanceName, sizeof record.instanceName, instance);
    int32_t result = table->gen(&record);
    printf("gen: result %" PRId32 ", service %s, port %" PRIu32 "\n", result,
           record.serviceName, record.port);
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s PLUGIN SERVICE INSTANCE\n", argv[0]);
        return 2;
    }
    void *plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == NULL) {
        fprintf(stderr, "cannot load the plug-in: %s\n", dlerror());
        return 1;
    }
    int32_t (*init)(void *, proIfTable *);
    *(void **)&init = dlsym(plugin, "caProIfTcpInit");
    proIfTable table;
    memset(&table, 0, sizeof table); /* slots the plug-in lacks stay NULL */
    if (init == NULL || init(NULL, &table) != 0) {
        fprintf(stderr, "%s is not the plug-in\n", argv[1]);
        dlclose(plugin);
        return 1;
    }
    query(&table, argv[2]);
    propose(&table, argv[3]);
    if (table.term != NULL) table.term();
    dlclose(plugin);
    return 0;
}
