#include "Host/UserDefaults.h"
