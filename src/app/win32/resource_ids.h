// Identifiers shared by the resource script and the window's code.
#pragma once

// The program's icon (the first icon resource is what Explorer shows).
#define ZET_IDI_APP 1
