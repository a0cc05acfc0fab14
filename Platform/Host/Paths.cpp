#include "Host/Paths.h"
