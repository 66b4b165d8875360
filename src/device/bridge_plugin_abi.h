#pragma once
/* The boundary between the program and a Bluetooth bridge plugin: a shared
 * library in the program folder that exports one function, qel_bridge_functions,
 * returning its function table. Plain C so that a bridge may be written in any
 * language. Status codes: 0 is success, anything else a failure. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QEL_BRIDGE_ABI_VERSION 1u
#define QEL_BRIDGE_ENTRY "qel_bridge_functions"
#define QEL_BRIDGE_OK 0
#define QEL_BRIDGE_FAILED (-1)

typedef struct QelBridge QelBridge; /* the plugin's own object */

/* One bridge event (the main window's message 2065): the code and its text, not
 * NUL-terminated. Called on the plugin's own threads, never after destroy returns. */
typedef void (*QelBridgeEventFn)(void* context, int32_t code, const char* text, size_t length);

typedef struct QelBridgeHost {
  uint32_t abiVersion;
  void* context; /* passed back with every event */
  QelBridgeEventFn onEvent;
  const char* busFolder; /* the virtual device bus, NUL-terminated; "" when there is none */
} QelBridgeHost;

typedef struct QelBridgeFunctions {
  uint32_t abiVersion;
  /* Creates the bridge; *status tells whether it works. A bridge returned with a
   * failure status is destroyed by the caller and not used. */
  QelBridge* (*create)(const QelBridgeHost* host, int32_t* status);
  void (*destroy)(QelBridge* bridge);
  /* Operation 1: a text command with two integers. */
  int32_t (*textCommand)(QelBridge* bridge, const char* text, size_t length, int32_t f2, int32_t f3);
  /* Operation 2: the status query. */
  int32_t (*query)(QelBridge* bridge, uint16_t* value);
  /* Operation 3: one report as its 123-character text; *value non-zero when sent. */
  int32_t (*sendReportText)(QelBridge* bridge, const char* text, size_t length, uint16_t* value);
} QelBridgeFunctions;

typedef const QelBridgeFunctions* (*QelBridgeEntryFn)(void);

#ifdef __cplusplus
}
#endif
