// The name-service cache, told about a new services file.
#ifndef QELCACPY_CACHE_H
#define QELCACPY_CACHE_H

namespace qelcacpy {

// Asks a running name-service cache daemon to drop its services cache, so
// that the next lookup reads the new file. No daemon installed or none
// running is nothing to do; any other trouble is reported as a warning.
// The install stands whatever happens here, so there is no result.
void flushServicesCache();

}  // namespace qelcacpy

#endif
