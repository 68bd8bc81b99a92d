/*
 * services.h -- optional services a host may offer the plug-ins beyond the
 * host interface of zureru.h and rizodova.h.
 *
 * A host that offers them exports one C entry, "HostGetServices", from one of
 * its libraries; it returns a table of services, or null when it offers none
 * for the moment.  A plug-in never links the entry: it looks it up by name at
 * run time, on every use, through filtershell/host_services.h (a host may
 * load and unload its libraries between commands), and does without any
 * service that is missing.
 *
 * The table only grows: a service is added at its end, and a plug-in reads
 * a service only when `size` (the bytes of the table as the host knows it)
 * reaches past it.  A null member is a service the host does not offer.
 */
#ifndef HOST_SERVICES_H
#define HOST_SERVICES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The name of the entry and its type. */
#define HOST_SERVICES_ENTRY "HostGetServices"

typedef struct HostServices {
    uint32_t size; /* sizeof the table as the host built it */

    /*
     * diagnostic: one line of text (no line end) saying what went wrong or
     * was left out in the command being run -- why an import stopped, an
     * image texture that did not come across, a Cinema 4D file whose walk
     * ended before its end marker.  A line that begins with "warning: "
     * tells of something left out while the command went on (an image
     * texture without pixels); any other line says why the command stopped
     * short.  The host copies the text; the plug-in may free or reuse it on
     * return.
     * Without it: nothing is said anywhere (a plug-in prints nothing to the
     * console).
     */
    void (*diagnostic)(const char *text);

    /*
     * salvageRequested: non-zero when the host asks the import of the
     * command being run to keep what it read before a fault in the file
     * (the shapes decoded before a damaged compressed stream).
     * Without it, or when it gives 0: a compressed stream whose last read
     * reports an error adds nothing to the scene.
     */
    int32_t (*salvageRequested)(void);
} HostServices;

typedef const HostServices *(*HostServicesFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* HOST_SERVICES_H */
