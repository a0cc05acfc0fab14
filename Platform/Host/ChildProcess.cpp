#include "Host/ChildProcess.h"
