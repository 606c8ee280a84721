/*
 * caproiftcp.h: the TCP/IP protocol interface plug-in for database-server
 * instances, as a host program sees it.
 *
 * A host loads libcaproiftcp.so, calls caProIfTcpInit to have its entry
 * table filled, and then calls the operations through that table, one call
 * at a time, each with a request record that the host owns:
 *
 *     proIfTable table;
 *     caProIfTcpInit(NULL, &table);
 *     tcpipRecord rec;
 *     memset(&rec, 0, sizeof rec);
 *     strcpy(rec.serviceName, "qelcdb1");
 *     int32_t result = table.query(&rec);   // canonical name, address, port
 *
 * Every operation returns a 32-bit result: the sum of the condition values
 * that the call met, 0 when none arose. The lookup operations (query, gen,
 * verify) use 1, 2, 4 and 8; the editing operations (add, change, delete) add
 * a finding that is a multiple of 256 to the services-file reader's or
 * writer's code, which is always below 256. `qeltcp explain OPERATION RESULT`
 * says what any result means.
 *
 * Layouts: the offsets written beside each field are those of the 32-bit x86
 * target, the shipped plug-in. An x86-64 build uses the same declarations
 * with natural alignment; its offsets are the second column and are checked
 * below, like the first. Bytes marked "host's" belong to the host: the
 * plug-in never reads or writes them, and the host may keep anything there.
 * A host may allocate either record larger than declared here; the plug-in
 * touches nothing beyond the fields below.
 *
 * Languages: C99 and every later C standard, C++98 and every later C++
 * standard. On i386 and x86-64 the layouts are checked as the header is
 * compiled (by static assertions where the language has them, by arrays of
 * negative size where it does not). Of its macros only the include guard
 * and the CAPROIFTCP_ constants below stay defined after it.
 */
#ifndef CAPROIFTCP_H
#define CAPROIFTCP_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The plug-in's own build exports the entry points declared here. */
#if defined(CAPROIFTCP_BUILDING)
#define CAPROIFTCP_API __attribute__((visibility("default")))
#else
#define CAPROIFTCP_API
#endif

/* Widths of the text fields, terminating NUL included. */
#define CAPROIFTCP_INSTANCE_NAME_FIELD 1132 /* offsets 8 to 1139 (i386) */
#define CAPROIFTCP_HOST_NAME_FIELD 256
#define CAPROIFTCP_HOST_ADDRESS_FIELD 40
#define CAPROIFTCP_SERVICE_NAME_FIELD 15 /* at most 14 characters */

/* The longest instance name whose generated service names all fit. */
#define CAPROIFTCP_INSTANCE_NAME_MAX 8

/* Highest port that verify, add and change accept. */
#define CAPROIFTCP_PORT_MAX 65534u

/* protocol selector of the host lookup */
#define CAPROIFTCP_PROTOCOL_IPV4 9
#define CAPROIFTCP_PROTOCOL_IPV6 10

/*
 * svceRangeRecord: one node of the host's list of service names and port
 * ranges that count as taken, besides those in the services database.
 *
 *   i386  x86-64  field
 *      0       0  host's (177 bytes)
 *    177     177  serviceName   name in use; empty: the node is a range only
 *    192     192  portLow       first port of the range
 *    196     196  portHigh      last port; 0 means the single port portLow.
 *                               gen and verify store portLow here when they
 *                               find 0, and the change stays in the list.
 *    200     200  next          next node; NULL ends the list
 *    204     208  end of the declared part (host's from here on)
 */
typedef struct svceRangeRecord {
    unsigned char hostReserved[177];
    char serviceName[CAPROIFTCP_SERVICE_NAME_FIELD];
    uint32_t portLow;
    uint32_t portHigh;
    struct svceRangeRecord *next;
} svceRangeRecord;

/*
 * tcpipRecord: the request record, one database-server instance's TCP/IP
 * settings. Who writes what:
 *
 *   i386  x86-64  field
 *      0       0  protocol        read by query: 9 IPv4 only, 10 IPv6 only,
 *                                 anything else either family
 *      1       1  host's (3 bytes; 7 on x86-64 with the padding)
 *      4       8  rangeList       read by gen and verify; NULL: empty list
 *      8      16  instanceName    read by gen, add and change (new record):
 *                                 text up to its NUL, at most 8 characters;
 *                                 the bytes after the NUL are host's
 *   1140    1148  hostName        read and written by query: the host to look
 *                                 up (empty: the local host), then its
 *                                 canonical name
 *   1396    1404  hostAddress     written by query: cleared, then the
 *                                 numeric address
 *   1436    1444  serviceName     written by gen; read by query, verify, add,
 *                                 change and delete
 *   1451    1459  host's (1 byte)
 *   1452    1460  port            host byte order; written by query and gen,
 *                                 read by verify, add and change
 *   1456    1464  suppressComment read by add and change (new record):
 *                                 0 ends a written line with the instance
 *                                 comment, nonzero ends it after "/tcp"
 *   1460    1468  end of the declared part (host's from here on; the x86-64
 *                 struct is padded to 1472)
 */
typedef struct tcpipRecord {
    uint8_t protocol;
    unsigned char hostReserved1[3];
    svceRangeRecord *rangeList;
    char instanceName[CAPROIFTCP_INSTANCE_NAME_FIELD];
    char hostName[CAPROIFTCP_HOST_NAME_FIELD];
    char hostAddress[CAPROIFTCP_HOST_ADDRESS_FIELD];
    char serviceName[CAPROIFTCP_SERVICE_NAME_FIELD];
    unsigned char hostReserved2[1];
    uint32_t port;
    int32_t suppressComment;
} tcpipRecord;

/*
 * proIfTable: the host's entry table, filled by caProIfTcpInit in this slot
 * order. Offsets are 4 bytes apart on i386 and 8 on x86-64.
 */
typedef struct proIfTable proIfTable;
struct proIfTable {
    int32_t (*init)(void *ignored, proIfTable *table); /* slot 0 */
    int32_t (*query)(tcpipRecord *record);             /* slot 1 */
    int32_t (*gen)(tcpipRecord *record);               /* slot 2 */
    int32_t (*verify)(tcpipRecord *record);            /* slot 3 */
    int32_t (*add)(tcpipRecord *record);               /* slot 4 */
    int32_t (*change)(tcpipRecord *oldRecord,
                      tcpipRecord *newRecord); /* slot 5 */
    int32_t (*del)(tcpipRecord *record);       /* slot 6 */
    int32_t (*term)(void);                     /* slot 7 */
};

/*
 * caProIfTcpInit: stores the addresses of the eight entry points into the
 * table's slots. The first argument is ignored and may be NULL. Always 0.
 * Calling it again fills the table with the same values.
 */
CAPROIFTCP_API int32_t caProIfTcpInit(void *ignored, proIfTable *table);

/*
 * caProIfTcpQuery: the host's canonical name and numeric address, and the
 * TCP port of serviceName. Results 0, 1, 2, 3, 4, 6, 8, 10:
 *   1 the local host name could not be fetched
 *   2 serviceName names no TCP service (added to the host part's value)
 *   4 the host did not resolve, or came back without a canonical name
 *   8 the address did not fit hostAddress as numeric text
 */
CAPROIFTCP_API int32_t caProIfTcpQuery(tcpipRecord *record);

/*
 * caProIfTcpGen: proposes a free service name ("qelc" + instanceName, then
 * with 0 to 98 appended) and a free port (50000 to 65533) into serviceName
 * and port. Results: 0 found, 1 no free name, 2 no free port.
 */
CAPROIFTCP_API int32_t caProIfTcpGen(tcpipRecord *record);

/*
 * caProIfTcpVerify: judges serviceName and port. Results 0, 1, 2, 4, 6, 8, 10:
 *   1 the name is already defined with this port (the port is not checked)
 *   2 the name is in use otherwise
 *   4 the port is in use
 *   8 the port is above 65534
 */
CAPROIFTCP_API int32_t caProIfTcpVerify(tcpipRecord *record);

/*
 * caProIfTcpAdd: appends the instance's line to /etc/services, commenting
 * out the name's line on another port. Findings 512 (already registered with
 * this port), 1024 (moved from another port), 4096 (port above 65534), plus
 * the services-file reader's or writer's code.
 */
CAPROIFTCP_API int32_t caProIfTcpAdd(tcpipRecord *record);

/*
 * caProIfTcpChange: moves the instance's line from the old record's name and
 * port to the new record's. Findings 256, 1024, 4096, 8192, 16384, 32768,
 * plus the reader's or writer's code.
 */
CAPROIFTCP_API int32_t caProIfTcpChange(tcpipRecord *oldRecord,
                                        tcpipRecord *newRecord);

/*
 * caProIfTcpDelete: comments out the instance's line. Findings 2048 and
 * 4096, plus the reader's or writer's code.
 */
CAPROIFTCP_API int32_t caProIfTcpDelete(tcpipRecord *record);

/* caProIfTcpTerm: the end of use. There is nothing to release. Always 0. */
CAPROIFTCP_API int32_t caProIfTcpTerm(void);

/* End of public API. Layout checks follow. */

#if defined(__cplusplus) && __cplusplus >= 201103L
#define CAPROIFTCP_STATIC_ASSERT(condition, what) static_assert(condition, what)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && \
    __STDC_VERSION__ >= 201112L
#define CAPROIFTCP_STATIC_ASSERT(condition, what) \
    _Static_assert(condition, what)
#else
/* C99 and C++98: a typedef of an array whose size is negative when the
 * condition fails, named after the line so that each is a name of its own. */
#define CAPROIFTCP_CHECK_NAME2(line) caproiftcp_layout_check_##line
#define CAPROIFTCP_CHECK_NAME(line) CAPROIFTCP_CHECK_NAME2(line)
#define CAPROIFTCP_STATIC_ASSERT(condition, what) \
    typedef char CAPROIFTCP_CHECK_NAME(__LINE__)[(condition) ? 1 : -1]
#endif

#define CAPROIFTCP_CHECK(type, field, i386, x86_64)                         \
    CAPROIFTCP_STATIC_ASSERT(                                               \
        offsetof(type, field) == (sizeof(void *) == 4 ? (i386) : (x86_64)), \
        #type "." #field " is at its agreed offset")

#if defined(__i386__) || defined(__x86_64__)
CAPROIFTCP_CHECK(svceRangeRecord, serviceName, 177, 177);
CAPROIFTCP_CHECK(svceRangeRecord, portLow, 192, 192);
CAPROIFTCP_CHECK(svceRangeRecord, portHigh, 196, 196);
CAPROIFTCP_CHECK(svceRangeRecord, next, 200, 200);
CAPROIFTCP_STATIC_ASSERT(sizeof(svceRangeRecord) ==
                             (sizeof(void *) == 4 ? 204 : 208),
                         "svceRangeRecord has its agreed size");

CAPROIFTCP_CHECK(tcpipRecord, protocol, 0, 0);
CAPROIFTCP_CHECK(tcpipRecord, rangeList, 4, 8);
CAPROIFTCP_CHECK(tcpipRecord, instanceName, 8, 16);
CAPROIFTCP_CHECK(tcpipRecord, hostName, 1140, 1148);
CAPROIFTCP_CHECK(tcpipRecord, hostAddress, 1396, 1404);
CAPROIFTCP_CHECK(tcpipRecord, serviceName, 1436, 1444);
CAPROIFTCP_CHECK(tcpipRecord, port, 1452, 1460);
CAPROIFTCP_CHECK(tcpipRecord, suppressComment, 1456, 1464);
CAPROIFTCP_STATIC_ASSERT(sizeof(tcpipRecord) ==
                             (sizeof(void *) == 4 ? 1460 : 1472),
                         "tcpipRecord has its agreed size");

CAPROIFTCP_CHECK(proIfTable, init, 0, 0);
CAPROIFTCP_CHECK(proIfTable, query, 4, 8);
CAPROIFTCP_CHECK(proIfTable, gen, 8, 16);
CAPROIFTCP_CHECK(proIfTable, verify, 12, 24);
CAPROIFTCP_CHECK(proIfTable, add, 16, 32);
CAPROIFTCP_CHECK(proIfTable, change, 20, 40);
CAPROIFTCP_CHECK(proIfTable, del, 24, 48);
CAPROIFTCP_CHECK(proIfTable, term, 28, 56);
CAPROIFTCP_STATIC_ASSERT(sizeof(proIfTable) == 8 * sizeof(void *),
                         "proIfTable has eight slots");
#endif

#undef CAPROIFTCP_CHECK
#undef CAPROIFTCP_STATIC_ASSERT
#undef CAPROIFTCP_CHECK_NAME
#undef CAPROIFTCP_CHECK_NAME2
#undef CAPROIFTCP_API

#ifdef __cplusplus
}
#endif

#endif /* CAPROIFTCP_H */
