#include "Quillon/OY_Logger.h"
